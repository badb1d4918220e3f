#pragma once
// The demo's music: a synthesised four-minute track at the timeline's tempo
// whose section changes land on the schedule's boundaries.
#include <cstddef>
#include <vector>

#include "app/schedule_table.h"

namespace kelm::assets {

struct Soundtrack {
    int sampleRate = 44100;
    std::vector<float> samples;  // interleaved stereo, -1..1
    std::size_t frameCount() const { return samples.size() / 2; }
};

// One bar of four beats; fitted to the schedule's boundaries (the logo's
// entry falls on bar 32, the end time's on bar 120), about 150 beats per minute.
constexpr double kBarSeconds = 1.60057;
constexpr double kLengthSeconds = timelineEndMs() / 1000.0;

Soundtrack synthesiseSoundtrack();

// Where each part of the arrangement starts: at its schedule entry's start,
// moved to the nearest sixteenth of a bar (kBarSeconds / 16).
struct SoundtrackSection {
    const char* name;
    int scheduleMs;
    long startStep;
};
std::vector<SoundtrackSection> soundtrackSections();

}  // namespace kelm::assets
