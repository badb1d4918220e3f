#pragma once
// The layout of a RIFF WAVE file: where its "fmt " fields and its "data" bytes
// lie. Files from common tools carry other chunks (LIST, fact, ...) before the
// data, so the chunks are walked rather than read at fixed offsets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

struct WaveLayout {
    std::uint16_t format = 0;  // 1 PCM; 0xFFFE extensible with its sub-format's code here
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::size_t dataOffset = 0;
    // What the data chunk's header claims, and what of it the file really holds.
    std::uint32_t declaredDataBytes = 0;
    std::uint32_t dataBytes = 0;
};

// Walks the whole image; false with the reason in problem when it is not a
// WAVE file with a "fmt " chunk before a "data" chunk. A data chunk that
// claims more than the file holds is cut to what is there.
bool parseWaveLayout(const std::uint8_t* data, std::size_t size, WaveLayout& out, std::string& problem);

// 16-bit PCM with two channels: what the editor's waveform shows.
bool isStereo16(const WaveLayout& layout);

// The data bytes of `image` (the file that `layout` was parsed from) as
// interleaved 16-bit values, an odd size rounded up with the missing byte read
// as 0; returns the number of whole frames, (size + 1) / 4.
std::uint32_t readStereo16Samples(const std::uint8_t* image, const WaveLayout& layout,
                                  std::vector<std::int16_t>& samples);

}  // namespace kelm
