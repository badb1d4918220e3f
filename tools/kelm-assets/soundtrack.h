#pragma once
// The demo's music: a synthesised four-minute track at the timeline's tempo
// whose section changes land on the schedule's boundaries.
#include <cstddef>
#include <vector>

namespace kelm::assets {

struct Soundtrack {
    int sampleRate = 44100;
    std::vector<float> samples;  // interleaved stereo, -1..1
    std::size_t frameCount() const { return samples.size() / 2; }
};

// One bar of four beats; fitted to the schedule's boundaries (51254 ms is 32
// bars, 192027 ms is 120), about 150 beats per minute.
constexpr double kBarSeconds = 1.60057;
constexpr double kLengthSeconds = 240.0;

Soundtrack synthesiseSoundtrack();

}  // namespace kelm::assets
