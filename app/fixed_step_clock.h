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
    // The run's first frame is `frames` frames after its start (a piece of a
    // render): the demo clock's first tick after its reset already reads
    // them, so every frame gets the very time it has in the whole run.
    void startAfterFrames(std::uint64_t frames);
    int fps() const { return fps_; }

    // Whether the frame being drawn lies within the run (not past its end).
    static bool frameInRun(Demo& demo);
    // Frames from startMs to endMs at fps, both ends included.
    static std::uint64_t framesBetween(std::uint32_t startMs, std::uint32_t endMs, int fps);

private:
    // A manual counter whose first reading (the clock's reset) is followed
    // by a jump of the frames skipped.
    class SteppedCounter : public PerformanceCounter {
    public:
        explicit SteppedCounter(std::int64_t frequency) : counter_(frequency) {}
        std::int64_t frequency() override { return counter_.frequency(); }
        std::int64_t count() override {
            const std::int64_t now = counter_.count();
            counter_.advance(skip_);
            skip_ = 0;
            return now;
        }
        void sleepMs(unsigned milliseconds) override { counter_.sleepMs(milliseconds); }
        void advance(std::int64_t counts) { counter_.advance(counts); }
        void skipAfterNextReading(std::int64_t counts) { skip_ = counts; }

    private:
        ManualCounter counter_;
        std::int64_t skip_ = 0;
    };

    int fps_;
    SteppedCounter counter_;
};

}  // namespace kelm
