#include "app/fixed_step_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/demo_clock.h"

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

// The times a clock on this step shows for `frames` frames, the first one
// `skipped` frames after the start.
std::vector<float> timesOf(int fps, float startSeconds, std::uint64_t skipped, int frames) {
    FixedStepClock step(fps);
    DemoClock clock(step.counter());
    if (skipped > 0) step.startAfterFrames(skipped);
    clock.reset(startSeconds);
    std::vector<float> times;
    for (int i = 0; i < frames; ++i) {
        clock.tick(true);
        times.push_back(clock.now());
        step.nextFrame();
    }
    return times;
}

TEST(FixedStepClock, APieceOfARunShowsTheVeryTimesOfTheWholeRun) {
    struct Case {
        int fps;
        float start;
        std::uint64_t skipped;
    } cases[] = {{30, 25.01f, 1}, {30, 25.01f, 1234}, {24, 0.0f, 77}, {60, 100.5f, 7000}, {7, 3.0f, 5}};
    for (const Case& c : cases) {
        const std::vector<float> whole = timesOf(c.fps, c.start, 0, static_cast<int>(c.skipped) + 5);
        const std::vector<float> piece = timesOf(c.fps, c.start, c.skipped, 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(piece[static_cast<std::size_t>(i)], whole[c.skipped + static_cast<std::size_t>(i)])
                << c.fps << " fps, frame " << c.skipped + static_cast<std::uint64_t>(i);
    }
}

}  // namespace
}  // namespace kelm
