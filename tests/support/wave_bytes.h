#pragma once
// WAVE file images for the editor's tests: a canonical 44-byte header, or the
// same with other chunks before the data, as common tools write them.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm::test {

struct WaveSpec {
    std::uint16_t format = 1;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::uint32_t frames = 0;
    // The data size the header claims; by default what the frames take.
    std::int64_t declaredDataBytes = -1;
    // Bytes of sample data actually written; by default all of them.
    std::int64_t writtenDataBytes = -1;
    std::string chunksBeforeData;  // whole chunks (tag, size, body)
    std::string chunksBeforeFormat;
};

inline void putLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string chunk(const std::string& tag, const std::string& body) {
    std::string out = tag;
    putLe(out, static_cast<std::uint32_t>(body.size()), 4);
    out += body;
    if (body.size() % 2) out.push_back('\0');
    return out;
}

// Right channel of frame i is its sample value; the left one is its negation.
inline std::int16_t rightSample(std::uint32_t i) { return static_cast<std::int16_t>((i * 37u) % 65536u - 32768); }

inline std::string waveFile(const WaveSpec& s) {
    const std::uint16_t align = static_cast<std::uint16_t>(s.channels * s.bits / 8);
    std::string samples;
    for (std::uint32_t i = 0; i < s.frames; ++i) {
        const std::int16_t r = rightSample(i);
        putLe(samples, static_cast<std::uint16_t>(-r), 2);
        putLe(samples, static_cast<std::uint16_t>(r), 2);
    }
    if (s.bits != 16 || s.channels != 2) samples.assign(std::size_t(s.frames) * align, '\x11');
    const std::uint32_t declared =
        s.declaredDataBytes >= 0 ? static_cast<std::uint32_t>(s.declaredDataBytes) : static_cast<std::uint32_t>(samples.size());
    if (s.writtenDataBytes >= 0) samples.resize(static_cast<std::size_t>(s.writtenDataBytes));

    std::string fmt;
    putLe(fmt, s.format, 2);
    putLe(fmt, s.channels, 2);
    putLe(fmt, s.rate, 4);
    putLe(fmt, s.rate * align, 4);
    putLe(fmt, align, 2);
    putLe(fmt, s.bits, 2);
    std::string body = "WAVE" + s.chunksBeforeFormat + chunk("fmt ", fmt) + s.chunksBeforeData + "data";
    putLe(body, declared, 4);
    body += samples;
    std::string out = "RIFF";
    putLe(out, static_cast<std::uint32_t>(body.size()), 4);
    return out + body;
}

}  // namespace kelm::test
