#pragma once
// The clock of capture and render: each frame lasts exactly 1/fps seconds of
// demo time, however long it takes to draw. The frames run from the start up
// to and including the end time; the frame loop draws one more, past the end,
// before it stops, and that one is not kept.
#include <cstdint>

#include "app/performance_counter.h"

namespace kelm {

class Demo;

class FixedStepClock {
public:
    explicit FixedStepClock(int fps);

    PerformanceCounter& counter() { return counter_; }
    // The next frame is 1/fps seconds later.
    void nextFrame();
    int fps() const { return fps_; }

    // Whether the frame being drawn lies within the run (not past its end).
    static bool frameInRun(Demo& demo);
    // Frames from startMs to endMs at fps, both ends included.
    static std::uint64_t framesBetween(std::uint32_t startMs, std::uint32_t endMs, int fps);

private:
    int fps_;
    ManualCounter counter_;
};

}  // namespace kelm
