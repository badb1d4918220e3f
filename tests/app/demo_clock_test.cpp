/*
 * Drives the demo clock with a hand-moved counter, so that times can be compared exactly. Each
 * tick measures the time since the previous tick or reset, but adds it to the running time only
 * when told to advance. A reset sets the starting offset and clears the rest. Only the last test
 * uses the real system counter.
 */
#include "app/demo_clock.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

// 1024 counts per second keeps every time below an exact binary fraction.
class DemoClockTest : public ::testing::Test {
protected:
    // Declared before the clock, which is constructed from it.
    ManualCounter counter{1024};
    DemoClock clock{counter};
};

TEST_F(DemoClockTest, FirstTickReportsTheTimeSinceReset) {
    // Counts from before the reset must not show: only the later 256 of 1024 count, giving 0.25 s.
    counter.advance(5000);
    clock.reset(0.0f);
    counter.advance(256);
    clock.tick(true);
    EXPECT_EQ(clock.frameDelta(), 0.25f);
    EXPECT_EQ(clock.now(), 0.25f);
}

TEST_F(DemoClockTest, TicksWithoutAdvanceLeaveNowStanding) {
    clock.reset(0.0f);
    for (int i = 0; i < 5; ++i) {
        counter.advance(512);
        clock.tick(false);
        EXPECT_EQ(clock.frameDelta(), 0.5f) << "paused frames still measure their length";
        EXPECT_EQ(clock.now(), 0.0f);
    }
}

TEST_F(DemoClockTest, ResumesWhereItStopped) {
    clock.reset(0.0f);
    counter.advance(256);
    clock.tick(true);
    // A paused second, which must not appear later: 0.25 + 0.125 = 0.375.
    counter.advance(1024);
    clock.tick(false);
    EXPECT_EQ(clock.now(), 0.25f);
    counter.advance(128);
    clock.tick(true);
    EXPECT_EQ(clock.frameDelta(), 0.125f);
    EXPECT_EQ(clock.now(), 0.375f);
}

TEST_F(DemoClockTest, SetRunningTimeThenOnlyTheNextDeltaIsAdded) {
    clock.reset(2.0f);
    counter.advance(256);
    clock.tick(true);
    clock.setRunningTime(10.0f);
    // The 10 replaces the 0.25 already run, while the reset's offset of 2 stays.
    EXPECT_EQ(clock.now(), 12.0f);
    counter.advance(64);
    clock.tick(true);
    EXPECT_EQ(clock.now(), 12.0f + 0.0625f);
}

TEST_F(DemoClockTest, ResetOffsetStartsAnywhere) {
    clock.reset(10.0f);
    EXPECT_EQ(clock.now(), 10.0f);
    EXPECT_EQ(clock.frameDelta(), 0.0f);
    counter.advance(32);
    clock.tick(true);
    EXPECT_EQ(clock.now(), 10.0f + 0.03125f);
}

TEST_F(DemoClockTest, ResetClearsEverything) {
    clock.reset(0.0f);
    counter.advance(2048);
    clock.tick(true);
    clock.reset(1.0f);
    EXPECT_EQ(clock.now(), 1.0f);
    EXPECT_EQ(clock.frameDelta(), 0.0f);
    // Measured from the old reset, this would give 2 s.
    clock.tick(true);
    EXPECT_EQ(clock.frameDelta(), 0.0f) << "elapsed is measured from the new reset";
}

TEST(DemoClock, DeltasSumToTheCounterDespiteUnevenFrames) {
    ManualCounter counter(1000000);
    DemoClock clock(counter);
    clock.reset(0.0f);
    const int frames[] = {16667, 33333, 1, 250000, 16666};
    long total = 0;
    for (int f : frames) {
        counter.advance(f);
        total += f;
        clock.tick(true);
    }
    // The 316667 counts are rounded to a float once, so rounding in single frames must not build
    // up in the clock.
    EXPECT_EQ(clock.now(), static_cast<float>(static_cast<long double>(total) / 1000000.0L));
}

TEST(DemoClock, ElapsedIsAFloatOfTheExtendedQuotient) {
    // 240 s plus one count at 10 MHz: the float cannot hold the extra 100 ns.
    ManualCounter counter(10000000);
    DemoClock clock(counter);
    clock.reset(0.0f);
    counter.advance(2400000001LL);
    clock.tick(true);
    // Floats near 240 are about 15 microseconds apart.
    EXPECT_EQ(clock.now(), 240.0f);
}

TEST(DemoClock, SystemCounterMovesForward) {
    DemoClock clock;  // the SDL counter
    clock.reset(0.0f);
    systemCounter().sleepMs(2);
    clock.tick(true);
    // Only the direction is checked, because a sleep's real length varies.
    EXPECT_GT(clock.now(), 0.0f);
    EXPECT_GT(systemCounter().frequency(), 0);
}

}  // namespace
}  // namespace kelm
