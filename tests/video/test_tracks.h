#pragma once
// Small float WAV files with known samples, written with libsndfile.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelm::test {

// Channel c of frame i holds sample(i, c).
inline bool writeFloatWav(const std::string& path, int rate, int channels, int frames,
                          const std::function<float(int, int)>& sample) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> data(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) data[static_cast<std::size_t>(i) * channels + c] = sample(i, c);
    const bool ok = sf_writef_float(file, data.data(), frames) == frames;
    return sf_close(file) == 0 && ok;
}

constexpr int kChordRate = 44100;

// A chord of three tones at 44100 Hz: any shift of the sound changes it
// sample by sample.
inline float chord(std::int64_t i) {
    const double t = static_cast<double>(i) / kChordRate;
    return static_cast<float>(0.2 * std::sin(2 * M_PI * 440 * t) + 0.15 * std::sin(2 * M_PI * 1250 * t) +
                              0.1 * std::sin(2 * M_PI * 2900 * t));
}

// How far the chord from `firstFrame` on stands above its difference to the
// decoded stereo sound (left channel), in dB; the first and last AAC blocks,
// where the encoder fades in and out, are left out.
inline double chordLevel(const std::vector<float>& decoded, std::int64_t firstFrame) {
    double signal = 0;
    double difference = 0;
    for (std::size_t i = 2048; i + 2048 < decoded.size() / 2; ++i) {
        const double expected = chord(static_cast<std::int64_t>(i) + firstFrame);
        signal += expected * expected;
        difference += (decoded[2 * i] - expected) * (decoded[2 * i] - expected);
    }
    return 10.0 * std::log10(signal / difference);
}

}  // namespace kelm::test
