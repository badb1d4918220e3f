/*
 * Turns a stereo soundtrack of float samples into two files: a WAV assembled byte by byte in
 * memory, and an Ogg Vorbis stream encoded by libsndfile. The Ogg path takes two passes: encode
 * and close the file, then read it back, give its pages a fixed serial with new checksums, and
 * write it over itself. Both writers return false with an error text on failure and share one
 * helper for the final write.
 */
#include "tools/kelm-assets/data_pack/audio_files.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace kelm::assets {

namespace {

void putLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Clamps first, because a value past full scale would not fit in 16 bits once scaled. The scale is
// symmetric: -1 gives -32767.
std::int16_t toPcm16(float v) {
    float c = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return std::int16_t(std::lrint(c * 32767.0f));
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write. Its result counts because
    // buffered bytes may fail to reach the disk only at that point.
    return (std::fclose(f) == 0) && ok;
}

// Ogg's page checksum works from the most significant bit, starts at zero and has no final
// inversion, so a zlib-style CRC-32 cannot replace it.
std::uint32_t oggCrc(const std::uint8_t* p, std::size_t n) {
    static std::uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
            table[i] = r;
        }
        ready = true;
    }
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

}  // namespace

bool writeWav16(const std::string& path, const Soundtrack& s, std::string& error) {
    const std::uint32_t frames = std::uint32_t(s.frameCount());
    // Two channels of 16 bits. The header sizes come from frameCount() while the loop below writes
    // all of samples, so they agree only if it holds two floats per frame.
    const std::uint32_t dataBytes = frames * 4;
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // Counts what follows this field: the 44-byte header less 8, plus the data. 100 frames give
    // 400 data bytes and 436 here.
    putLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(out, 16, 4);                                  // fmt size
    putLe(out, 1, 2);                                   // PCM
    putLe(out, 2, 2);                                   // channels
    putLe(out, std::uint32_t(s.sampleRate), 4);         // rate
    putLe(out, std::uint32_t(s.sampleRate) * 4, 4);     // bytes per second
    putLe(out, 4, 2);                                   // block alignment
    putLe(out, 16, 2);                                  // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLe(out, dataBytes, 4);
    for (float v : s.samples) putLe(out, std::uint16_t(toPcm16(v)), 2);
    if (!writeBytes(path, out)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool setOggSerial(std::vector<std::uint8_t>& bytes, std::uint32_t serial) {
    // Check the whole stream first so a bad one is left as it was.
    std::vector<std::size_t> pages;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 27 || bytes[at] != 'O' || bytes[at + 1] != 'g' || bytes[at + 2] != 'g' ||
            bytes[at + 3] != 'S')
            return false;
        // Byte 26 counts the length bytes after the 27-byte header; their sum is the body size.
        // Lengths 255 and 10 make a page of 27 + 2 + 265 = 294 bytes.
        const std::size_t segments = bytes[at + 26];
        if (bytes.size() - at < 27 + segments) return false;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        const std::size_t size = 27 + segments + body;
        if (bytes.size() - at < size) return false;
        pages.push_back(at);
        at += size;
    }
    if (pages.empty()) return false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::size_t start = pages[i];
        const std::size_t end = i + 1 < pages.size() ? pages[i + 1] : bytes.size();
        // The serial lies at bytes 14 to 17, the checksum at 22 to 25. The checksum covers the new
        // serial and its own field as zeros, so this loop must finish before oggCrc runs.
        for (int k = 0; k < 4; ++k) {
            bytes[start + 14 + k] = std::uint8_t(serial >> (8 * k));
            bytes[start + 22 + k] = 0;
        }
        const std::uint32_t crc = oggCrc(bytes.data() + start, end - start);
        for (int k = 0; k < 4; ++k) bytes[start + 22 + k] = std::uint8_t(crc >> (8 * k));
    }
    return true;
}

bool writeOggVorbis(const std::string& path, const Soundtrack& s, double quality, std::string& error) {
    SF_INFO info{};
    info.samplerate = s.sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    const sf_count_t frames = sf_count_t(s.frameCount());
    const sf_count_t block = 65536;
    bool ok = true;
    for (sf_count_t done = 0; done < frames && ok; done += block) {
        const sf_count_t n = frames - done < block ? frames - done : block;
        ok = sf_writef_float(f, s.samples.data() + done * 2, n) == n;
    }
    if (sf_close(f) != 0) ok = false;
    if (!ok) {
        error = "cannot encode " + path;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // A file that could not be read back arrives here as an empty vector, which setOggSerial
    // rejects.
    if (!setOggSerial(bytes, 0x4B454C4Du) || !writeBytes(path, bytes)) {
        error = "cannot finish " + path + " (not a clean Ogg stream)";
        return false;
    }
    return true;
}

}  // namespace kelm::assets
