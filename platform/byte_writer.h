#pragma once
// Little-endian fields appended to a byte buffer: the counterpart of
// byte_reader.h for the files this program writes.
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelm {

inline void appendU32Le(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    out.insert(out.end(), b, b + 4);
}

inline void appendF32Le(std::vector<std::uint8_t>& out, float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    appendU32Le(out, bits);
}

}  // namespace kelm
