#pragma once
// A music file decoded whole into memory as interleaved stereo floats, so the
// audio callback never waits on the disk and a seek is a plain index change.
// libsndfile reads the file: Ogg Vorbis, FLAC, WAV, and MP3 where it supports it.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

struct DecodedTrack {
    std::vector<float> samples;  // left, right, left, right ...
    std::int64_t frames = 0;
    int rate = 0;
};

// Longest track accepted, so a damaged length cannot claim unbounded memory.
constexpr int kMaxTrackSeconds = 20 * 60;

// Mono is doubled to both sides; beyond two channels the first two are kept.
// On failure `error` says why and `track` is left empty.
bool decodeTrack(const char* path, DecodedTrack& track, std::string& error);

}  // namespace kelm
