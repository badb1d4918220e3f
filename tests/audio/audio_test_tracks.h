#pragma once
// Test tracks written with libsndfile. A ramp track's samples encode their own
// frame index, so a test can tell exactly which frames reached the device.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kelm::test {

// Exact in a 32-bit float for every frame below 2^22 (over 90 s at 44.1 kHz);
// zero is left for silence.
inline float rampLeft(std::int64_t frame) { return static_cast<float>(frame + 1) * (1.0f / 4194304.0f); }
inline float rampRight(std::int64_t frame) { return -rampLeft(frame); }

// The frame a delivered left sample came from, or -1 for silence.
inline std::int64_t rampFrame(float left) {
    return static_cast<std::int64_t>(std::lround(static_cast<double>(left) * 4194304.0)) - 1;
}

inline bool writeTrack(const std::string& path, int format, int rate, int channels,
                       const std::vector<float>& interleaved) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    // In chunks: the Vorbis encoder crashes when handed a long track in one call.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / channels);
    bool ok = true;
    for (sf_count_t done = 0; ok && done < frames;) {
        const sf_count_t n = std::min<sf_count_t>(4096, frames - done);
        ok = sf_writef_float(file, interleaved.data() + done * channels, n) == n;
        done += n;
    }
    sf_close(file);
    return ok;
}

inline bool writeRampWav(const std::string& path, std::int64_t frames, int rate = 44100) {
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(frames) * 2);
    for (std::int64_t i = 0; i < frames; ++i) {
        samples.push_back(rampLeft(i));
        samples.push_back(rampRight(i));
    }
    return writeTrack(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 2, samples);
}

inline std::vector<float> sine(std::int64_t frames, int rate, int channels, double hz = 440.0) {
    std::vector<float> samples;
    for (std::int64_t i = 0; i < frames; ++i) {
        const float v = static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c) samples.push_back(c == 1 ? -v : v);
    }
    return samples;
}

inline bool formatSupported(int format, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    return sf_format_check(&info) != 0;
}

}  // namespace kelm::test
