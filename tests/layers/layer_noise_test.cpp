/*
 * Steps the grain clock by hand-picked frame times and checks when it reseeds and which offsets
 * each seed gives. The clock's state is static and shared by the whole process, so the fixture
 * puts a fresh one in place before and after each test.
 */
#include "layers/layer_noise.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

class GrainClock : public testing::Test {
protected:
    void SetUp() override { Layer_Noise::grain() = GrainState{}; }
    void TearDown() override { Layer_Noise::grain() = GrainState{}; }
};

TEST_F(GrainClock, FirstFrameReseedsWithOne) {
    Layer_Noise::advanceGrain(0.01f);
    const GrainState& g = Layer_Noise::grain();
    EXPECT_EQ(g.reseedCount, 1);
    // Seed 1 gives 41 and 18467.
    EXPECT_FLOAT_EQ(g.offsetX, 0.041f);
    EXPECT_FLOAT_EQ(g.offsetY, 18.467f);
    // The timer is set to a full sixtieth, not topped up: 0 - 0.01 + 0.0167 would leave 0.0067
    // here. Long frames therefore build up no debt.
    EXPECT_EQ(g.timer, 0.016666668f);
}

TEST_F(GrainClock, JumpsSixtyTimesASecond) {
    Layer_Noise::advanceGrain(0.01f);
    Layer_Noise::advanceGrain(0.01f);  // 6.7 ms left: no new place yet
    EXPECT_EQ(Layer_Noise::grain().reseedCount, 1);
    Layer_Noise::advanceGrain(0.01f);
    EXPECT_EQ(Layer_Noise::grain().reseedCount, 2);
    // Seed 2 gives 45 and 29216.
    EXPECT_FLOAT_EQ(Layer_Noise::grain().offsetX, 0.045f);
    EXPECT_FLOAT_EQ(Layer_Noise::grain().offsetY, 29.216f);
}

TEST_F(GrainClock, LongFramesReseedEveryFrame) {
    for (int i = 1; i <= 5; ++i) {
        Layer_Noise::advanceGrain(0.04f);
        EXPECT_EQ(Layer_Noise::grain().reseedCount, i);
    }
}

TEST_F(GrainClock, ZeroDeltaStillGoesBelowZeroOnlyOnce) {
    Layer_Noise::advanceGrain(0.0f);  // timer 0 is not below 0
    EXPECT_EQ(Layer_Noise::grain().reseedCount, 0);
    Layer_Noise::advanceGrain(0.001f);
    EXPECT_EQ(Layer_Noise::grain().reseedCount, 1);
    Layer_Noise::advanceGrain(0.0f);
    EXPECT_EQ(Layer_Noise::grain().reseedCount, 1);
}

}  // namespace
}  // namespace kelm
