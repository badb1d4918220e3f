#include "app/fixed_step_clock.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(FixedStepClock, FramesFromTheStartUpToAndIncludingTheEnd) {
    struct Case {
        std::uint32_t startMs, endMs;
        int fps;
        std::uint64_t frames;
    } cases[] = {
        {0, 10000, 1, 11},        // 0 s to 10 s at one a second
        {30000, 31000, 10, 11},   // both ends drawn
        {25000, 28000, 30, 91},
        {0, 240000, 30, 7201},    // the whole demo
        {26005, 26005, 25, 1},    // one instant
        {26005, 26044, 25, 1},    // the next frame would be at 26045
        {26005, 26045, 25, 2},
        {5000, 4999, 30, 0},      // the end before the start
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedStepClock::framesBetween(c.startMs, c.endMs, c.fps), c.frames)
            << c.startMs << " to " << c.endMs << " at " << c.fps;
}

TEST(FixedStepClock, EachFrameIsOneStepOfItsCounter) {
    FixedStepClock clock(25);
    PerformanceCounter& counter = clock.counter();
    const std::int64_t start = counter.count();
    for (int i = 0; i < 50; ++i) clock.nextFrame();
    EXPECT_EQ(counter.count() - start, 2 * counter.frequency());
}

}  // namespace
}  // namespace kelm
