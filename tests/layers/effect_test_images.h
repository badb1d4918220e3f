#pragma once
// Small images and controller settings for the effect layer tests: flat
// colours in the formats the layers ask for (PNG, JPEG, TGA) in data/.
#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "platform/png_writer.h"

namespace kelm::test {

inline std::vector<std::uint8_t> flatPixels(int w, int h, int channels, std::uint8_t r, std::uint8_t g,
                                            std::uint8_t b, std::uint8_t a = 255) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * channels);
    for (std::size_t i = 0; i < px.size(); i += channels) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        if (channels == 4) px[i + 3] = a;
    }
    return px;
}

inline void writeFlatPng(const std::string& name, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                         std::uint8_t a = 255) {
    const std::vector<std::uint8_t> px = flatPixels(w, h, 4, r, g, b, a);
    ASSERT_TRUE(writePng("data/" + name, w, h, 4, px.data())) << name;
}

// RGB pixels, top row first, as a JPEG of the best quality.
inline void writeJpeg(const std::string& name, int w, int h, std::vector<std::uint8_t> px) {
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ASSERT_TRUE(ilTexImage(ILuint(w), ILuint(h), 1, 3, IL_RGB, IL_UNSIGNED_BYTE, px.data()));
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    ilEnable(IL_FILE_OVERWRITE);
    ilSetInteger(IL_JPG_QUALITY, 100);
    const std::string path = "data/" + name;
    ASSERT_TRUE(ilSaveImage(path.c_str())) << name;
    ilDeleteImages(1, &image);
}

inline void writeFlatJpeg(const std::string& name, int w, int h, std::uint8_t v) {
    writeJpeg(name, w, h, flatPixels(w, h, 3, v, v, v));
}

// An uncompressed 24-bit TGA of grey levels, w x h in file order (bottom row first).
inline void writeGreyTga(const std::string& name, int w, int h, const std::vector<std::uint8_t>& levels) {
    std::vector<std::uint8_t> bytes(18, 0);
    for (std::uint8_t v : levels) bytes.insert(bytes.end(), 3, v);
    bytes[2] = 2;
    bytes[12] = std::uint8_t(w & 0xff);
    bytes[13] = std::uint8_t(w >> 8);
    bytes[14] = std::uint8_t(h & 0xff);
    bytes[15] = std::uint8_t(h >> 8);
    bytes[16] = 24;
    const std::string path = "data/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

inline void writeFlatTga(const std::string& name, int w, int h, std::uint8_t v) {
    writeGreyTga(name, w, h, std::vector<std::uint8_t>(std::size_t(w) * h, v));
}

inline void setController(ControllerSet& set, const char* name, float value) {
    Controller& c = set.find(name);
    c.clearKeys();
    c.addKey(0.0f, value);
    c.evaluate(0.0f);
}

}  // namespace kelm::test
