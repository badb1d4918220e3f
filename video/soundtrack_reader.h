#pragma once
// The soundtrack read in order from a start time on, as interleaved stereo
// floats (mono doubled to both sides, beyond two channels the first two), with
// silence past its end. libsndfile reads it: Ogg Vorbis, FLAC, WAV.
#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace kelm {

class SoundtrackReader {
public:
    SoundtrackReader() = default;
    ~SoundtrackReader();
    SoundtrackReader(const SoundtrackReader&) = delete;
    SoundtrackReader& operator=(const SoundtrackReader&) = delete;

    // Opens the file and seeks to startMs; false with the reason in `error`.
    bool open(const std::string& path, std::uint32_t startMs, std::string& error);
    int rate() const { return rate_; }
    // Fills `frames` stereo frames.
    void read(float* stereo, int frames);

private:
    SNDFILE* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    bool ended_ = false;
    std::vector<float> chunk_;
};

}  // namespace kelm
