/*
 * Turns an in-memory WAVE image into a description of its sample data, then into 16-bit values.
 * The parser walks the chunks, gathers the format fields and stops at the first data chunk. The
 * stereo check belongs between parsing and reading, because the reader itself looks at neither
 * channels nor sample width.
 */
#include "audio/wave_file.h"

#include <cstring>

#include "platform/byte_reader.h"

namespace kelm {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

bool parseWaveLayout(const std::uint8_t* data, std::size_t size, WaveLayout& out, std::string& problem) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        problem = "not a RIFF WAVE file";
        return false;
    }
    // Filled locally and copied out only on success, so a failed parse leaves the caller's layout
    // untouched.
    WaveLayout layout;
    bool haveFormat = false;
    std::size_t at = 12;
    // Every step moves forward by at least the 8-byte chunk header, so the walk ends.
    while (size - at >= 8) {
        const std::uint8_t* header = data + at;
        const std::uint32_t chunkBytes = loadU32Le(header + 4);
        const std::size_t body = at + 8;
        const std::size_t available = size - body;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (chunkBytes < 16 || available < 16) {
                problem = "\"fmt \" chunk at byte " + std::to_string(at) + " is shorter than 16 bytes";
                return false;
            }
            const std::uint8_t* f = data + body;
            layout.format = loadU16Le(f);
            layout.channels = loadU16Le(f + 2);
            layout.sampleRate = loadU32Le(f + 4);
            layout.blockAlign = loadU16Le(f + 12);
            layout.bitsPerSample = loadU16Le(f + 14);
            // The extensible form names the real format in its sub-format GUID.
            if (layout.format == kFormatExtensible && chunkBytes >= 40 && available >= 40 && loadU16Le(f + 16) >= 22)
                layout.format = loadU16Le(f + 24);
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) {
                problem = "\"data\" chunk at byte " + std::to_string(at) + " comes before any \"fmt \" chunk";
                return false;
            }
            layout.dataOffset = body;
            layout.declaredDataBytes = chunkBytes;
            // The cast loses nothing: it is reached only when available is below a 32-bit count.
            layout.dataBytes = chunkBytes <= available ? chunkBytes : static_cast<std::uint32_t>(available);
            out = layout;
            return true;
        }
        // Chunks are padded to an even length.
        const std::uint64_t next = std::uint64_t(body) + chunkBytes + (chunkBytes & 1u);
        // Keeps at <= size, without which size - at would wrap in the loop condition. A chunk at
        // 12 claiming 5 bytes gives 20 + 5 + 1 = 26.
        if (next > size) break;
        at = static_cast<std::size_t>(next);
    }
    problem = haveFormat ? "no \"data\" chunk" : "no \"fmt \" chunk";
    return false;
}

bool isStereo16(const WaveLayout& layout) {
    return layout.format == kFormatPcm && layout.channels == 2 && layout.bitsPerSample == 16 &&
           layout.blockAlign == 4 && layout.sampleRate > 0;
}

std::uint32_t readStereo16Samples(const std::uint8_t* image, const WaveLayout& layout,
                                  std::vector<std::int16_t>& samples) {
    // Widened first, so adding 1 cannot overflow. 7 bytes give 4 values and 2 frames; 5 bytes give
    // 3 values but 1 frame, leaving the last value outside the count.
    const std::uint64_t values = (std::uint64_t(layout.dataBytes) + 1) / 2;
    samples.assign(static_cast<std::size_t>(values), 0);
    if (layout.dataBytes > 0) std::memcpy(samples.data(), image + layout.dataOffset, layout.dataBytes);
    return static_cast<std::uint32_t>((std::uint64_t(layout.dataBytes) + 1) / 4);
}

}  // namespace kelm
