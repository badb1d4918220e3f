/*
 * Finds the sample data in a RIFF WAVE image held in memory and describes its layout without
 * copying samples. parseWaveLayout walks the chunks, gathers the format fields and stops at the
 * first data chunk; isStereo16 then tells whether that layout is plain 16-bit stereo PCM.
 */
#include "editor/wave_file.h"

#include <cstring>

namespace kelm {

namespace {

// Assembles the little-endian value byte by byte, so neither the pointer's alignment nor the
// host's byte order matters.
std::uint32_t u32At(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t u16At(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

// Fills a local layout and copies it to out only on success, so a refused file leaves out
// untouched and sets problem instead.
bool parseWaveLayout(const std::uint8_t* data, std::size_t size, WaveLayout& out, std::string& problem) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        problem = "not a RIFF WAVE file";
        return false;
    }
    WaveLayout layout;
    bool haveFormat = false;
    std::size_t at = 12;
    // Every step moves forward by at least the 8-byte chunk header, so the walk ends.
    while (size - at >= 8) {
        const std::uint8_t* header = data + at;
        const std::uint32_t chunkBytes = u32At(header + 4);
        const std::size_t body = at + 8;
        const std::size_t available = size - body;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (chunkBytes < 16 || available < 16) {
                problem = "\"fmt \" chunk at byte " + std::to_string(at) + " is shorter than 16 bytes";
                return false;
            }
            const std::uint8_t* f = data + body;
            layout.format = u16At(f);
            layout.channels = u16At(f + 2);
            layout.sampleRate = u32At(f + 4);
            layout.blockAlign = u16At(f + 12);
            layout.bitsPerSample = u16At(f + 14);
            // The extensible form names the real format in its sub-format GUID.
            if (layout.format == kFormatExtensible && chunkBytes >= 40 && available >= 40 && u16At(f + 16) >= 22)
                layout.format = u16At(f + 24);
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) {
                problem = "\"data\" chunk at byte " + std::to_string(at) + " comes before any \"fmt \" chunk";
                return false;
            }
            layout.dataOffset = body;
            layout.declaredDataBytes = chunkBytes;
            // A cut-off file is accepted with what remains: 1000 bytes declared with 600 left
            // gives dataBytes 600, while declaredDataBytes stays 1000.
            layout.dataBytes = chunkBytes <= available ? chunkBytes : static_cast<std::uint32_t>(available);
            out = layout;
            return true;
        }
        // Chunks are padded to an even length.
        const std::uint64_t next = std::uint64_t(body) + chunkBytes + (chunkBytes & 1u);
        // Stopping here keeps at no greater than size, so the unsigned size - at in the loop
        // condition cannot wrap. The sum is 64-bit because a chunk length near the 32-bit limit
        // could overflow a narrower one.
        if (next > size) break;
        at = static_cast<std::size_t>(next);
    }
    problem = haveFormat ? "no \"data\" chunk" : "no \"fmt \" chunk";
    return false;
}

bool isStereo16(const WaveLayout& layout) {
    // Two channels of two bytes make a blockAlign of 4. An extensible file passes only if its
    // sub-format replaced the format code with PCM.
    return layout.format == kFormatPcm && layout.channels == 2 && layout.bitsPerSample == 16 &&
           layout.blockAlign == 4 && layout.sampleRate > 0;
}

}  // namespace kelm
