/*
 * Picks an encoder by the ending of the file name: JPEG goes to writeJpeg, TGA is assembled here,
 * and any other name, even one without an extension, becomes a PNG.
 */
#include "tools/kelm-assets/data_pack/image_files.h"

#include <cstdio>
#include <vector>

#include "tools/kelm-assets/data_pack/jpeg_file.h"

namespace kelm::assets {

namespace {

// Lower-cases only the file name, so "A.JPG" matches, but the suffix itself must be given in lower
// case.
bool endsWith(const std::string& s, const char* suffix) {
    const std::string t(suffix);
    if (s.size() < t.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = s[s.size() - t.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != t[i]) return false;
    }
    return true;
}

bool writeTga(const std::string& path, const Canvas& canvas, int channels) {
    const int w = canvas.width(), h = canvas.height();
    // The header holds each side in two bytes, so 65535 is the limit; a height of 720 is stored as
    // 0xD0, 0x02. Header bytes not set below stay zero.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
    const int bpp = channels == 4 ? 4 : 3;
    std::vector<std::uint8_t> src = canvas.bytes(bpp);
    std::vector<std::uint8_t> out(18 + std::size_t(w) * h * bpp);
    out[2] = 2;  // uncompressed true colour
    out[12] = std::uint8_t(w & 0xff);
    out[13] = std::uint8_t(w >> 8);
    out[14] = std::uint8_t(h & 0xff);
    out[15] = std::uint8_t(h >> 8);
    out[16] = std::uint8_t(bpp * 8);
    out[17] = bpp == 4 ? 8 : 0;  // alpha bits; origin bottom left
    std::size_t o = 18;
    // Canvas rows start at the top, so they go out in reverse, with blue first in each pixel.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &src[(std::size_t(y) * w + x) * bpp];
            out[o++] = p[2];
            out[o++] = p[1];
            out[o++] = p[0];
            if (bpp == 4) out[o++] = p[3];
        }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool writeImageFile(const std::string& path, const Canvas& canvas, int channels) {
    if (endsWith(path, ".jpg") || endsWith(path, ".jpeg")) {
        // JPEG ignores channels, and its error text is dropped: the caller sees only false.
        std::string error;
        return writeJpeg(path, canvas, 95, error);
    }
    if (endsWith(path, ".tga")) return writeTga(path, canvas, channels);
    return canvas.writePng(path, channels);
}

}  // namespace kelm::assets
