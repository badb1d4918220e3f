/*
 * SceneBytes appends little-endian fields to one growing buffer, and its writers return the object
 * itself, so a chain of calls spells out a file in order. Larger helpers are built from the number
 * and name writers. Counts are not checked against what follows, so a test can build a damaged
 * file too.
 */
#pragma once
// Scene file images written byte by byte, independent of the encoder under test.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelm::test {

struct SceneBytes {
    std::vector<std::uint8_t> b;

    SceneBytes& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
    SceneBytes& f32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    SceneBytes& f32s(std::initializer_list<float> vs) {
        for (float v : vs) f32(v);
        return *this;
    }
    SceneBytes& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // A 256-byte name field; fill is what follows the zero byte.
    SceneBytes& name(const std::string& text, std::uint8_t fill = 0xAB) {
        std::size_t start = b.size();
        // The text has to be at most 255 bytes, or the copy or the zero byte would run past the
        // field.
        b.resize(start + 256, fill);
        std::memcpy(b.data() + start, text.data(), text.size());
        b[start + text.size()] = 0;
        return *this;
    }
    SceneBytes& key(float frame, float tx, std::uint8_t visible) {
        f32(frame).f32s({tx, 0, 0}).f32s({0, 0, 0}).f32s({0, 0, 0});
        return u8(visible);
    }
    // An object without keys or geometry.
    SceneBytes& emptyObject(const std::string& n, const std::string& parent, const std::string& material) {
        name(n).name(parent).name(material);
        // Key, vertex frame, vertex and index counts, in that order.
        return u32(0).u32(0).u32(0).u32(0);
    }
    // One record is 546 bytes: two 256-byte names, 8 floats and 2 flag bytes.
    SceneBytes& material(const std::string& n, float r, float transparency, const std::string& texture) {
        name(n).f32s({r, 0.5f, 0.25f}).f32s({0.1f, 0.2f, 0.3f}).f32(transparency).f32(0.75f);
        return u8(1).u8(0).name(texture);
    }
    SceneBytes& noMaterialsCameraLights() { return u32(0).u32(0).u32(0).u32(0); }
    std::string str() const { return std::string(b.begin(), b.end()); }
};

}  // namespace kelm::test
