/*
 * Saves a canvas in the format its file extension asks for. JPEG goes through DevIL, TGA is
 * assembled by hand in memory, and any other extension is written as PNG by the canvas itself.
 */
#include "tools/kelm-assets/image_files.h"

#include <IL/il.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace kelm::assets {

namespace {

bool endsWith(const std::string& s, const char* suffix) {
    // Only the path is lowered, so the suffix must be given in lower case.
    const std::string t(suffix);
    if (s.size() < t.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = s[s.size() - t.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != t[i]) return false;
    }
    return true;
}

bool writeJpeg(const std::string& path, const Canvas& canvas) {
    static std::mutex lock;  // the image library keeps one current image
    const std::lock_guard<std::mutex> hold(lock);
    static const bool initialised = [] {
        ilInit();
        return true;
    }();
    (void)initialised;
    std::vector<std::uint8_t> rgb = canvas.bytes(3);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    bool ok = ilTexImage(ILuint(canvas.width()), ILuint(canvas.height()), 1, 3, IL_RGB, IL_UNSIGNED_BYTE,
                         rgb.data()) == IL_TRUE;
    // Rows are top first; saying so keeps the writer from flipping them.
    if (ok) ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    ilSetInteger(IL_JPG_QUALITY, 95);
    // Without this DevIL refuses to save over an existing file.
    ilEnable(IL_FILE_OVERWRITE);
    if (ok) ok = ilSaveImage(path.c_str()) == IL_TRUE;
    ilDeleteImages(1, &image);
    // Errors stay queued in the library; draining them keeps this image's failure out of the next
    // call.
    while (ilGetError() != IL_NO_ERROR) {
    }
    return ok;
}

bool writeTga(const std::string& path, const Canvas& canvas, int channels) {
    const int w = canvas.width(), h = canvas.height();
    // The header holds each side in two bytes, low byte first: a width of 1024 is stored as 0, 4.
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
    // Last canvas row first, to match the bottom-left origin, with the colours in blue, green, red
    // order.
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
    // The close comes first in the test so that it also runs after a short write.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

bool writeImageFile(const std::string& path, const Canvas& canvas, int channels) {
    // JPEG has no alpha, so channels is ignored here.
    if (endsWith(path, ".jpg") || endsWith(path, ".jpeg")) return writeJpeg(path, canvas);
    if (endsWith(path, ".tga")) return writeTga(path, canvas, channels);
    return canvas.writePng(path, channels);
}

}  // namespace kelm::assets
