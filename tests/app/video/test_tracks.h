#pragma once
// Small float WAV files with known samples, written with libsndfile.
#include <sndfile.h>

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

}  // namespace kelm::test
