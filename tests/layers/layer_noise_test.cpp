#include "layers/layer_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layers/demo_random.h"

namespace kelm {
namespace {

// Where the grain lies at a local time: the offsets come from the generator
// seeded with the number of 1/60 s periods begun, its first two numbers mod
// 100000 over 1000 (seed 1 gives 41 and 18467, seed 2 gives 45 and 29216, seed
// 30 gives 136 and 2491, seed 321 gives 1086 and 17318, worked out from the
// rule x = x * 214013 + 2531011, bits 16 to 30).
struct GrainRow {
    float localTime;
    int reseeds;
    float x, y;
};

class GrainAtTime : public testing::TestWithParam<GrainRow> {};

TEST_P(GrainAtTime, IsTheReseedOfThePeriodBegun) {
    const GrainRow& row = GetParam();
    demoSrand(777);
    const unsigned untouched = demoRandState();
    const GrainPlace g = Layer_Noise::grainAt(row.localTime);
    EXPECT_EQ(g.reseeds, row.reseeds);
    EXPECT_FLOAT_EQ(g.offsetX, row.x);
    EXPECT_FLOAT_EQ(g.offsetY, row.y);
    if (row.reseeds == 0) {
        EXPECT_EQ(demoRandState(), untouched) << "nothing reseeded yet";
    } else {
        // The generator stands where the reseed left it: two numbers in.
        demoSrand(static_cast<unsigned>(row.reseeds));
        demoRand();
        demoRand();
        const unsigned expected = demoRandState();
        Layer_Noise::grainAt(row.localTime);
        EXPECT_EQ(demoRandState(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Times, GrainAtTime,
    testing::Values(GrainRow{0.0f, 0, 0.0f, 0.0f},          // the entry's first instant: unmoved
                    GrainRow{0.001f, 1, 0.041f, 18.467f},    // the first period has begun
                    GrainRow{0.016f, 1, 0.041f, 18.467f},
                    GrainRow{0.017f, 2, 0.045f, 29.216f},    // past 1/60 s: the second
                    GrainRow{0.49f, 30, 0.136f, 2.491f},     // 29.4 periods
                    GrainRow{5.349f, 321, 1.086f, 17.318f},  // 95 s of the demo, 320.94 periods
                    GrainRow{-0.5f, 0, 0.0f, 0.0f},          // before the entry
                    GrainRow{std::numeric_limits<float>::quiet_NaN(), 0, 0.0f, 0.0f}));

TEST(Grain, SameTimeSamePlaceWhateverCameBefore) {
    const GrainPlace direct = Layer_Noise::grainAt(5.349f);
    for (float before : {0.0f, 1.0f, 5.34f, 9.0f}) {
        Layer_Noise::grainAt(before);
        const GrainPlace again = Layer_Noise::grainAt(5.349f);
        EXPECT_EQ(again.reseeds, direct.reseeds) << before;
        EXPECT_EQ(again.offsetX, direct.offsetX) << before;
        EXPECT_EQ(again.offsetY, direct.offsetY) << before;
    }
}

TEST(Grain, HugeTimesKeepACountInRange) {
    const GrainPlace g = Layer_Noise::grainAt(std::numeric_limits<float>::infinity());
    EXPECT_GT(g.reseeds, 0);
    EXPECT_GE(g.offsetX, 0.0f);
    EXPECT_LT(g.offsetX, 32.768f);
}

}  // namespace
}  // namespace kelm
