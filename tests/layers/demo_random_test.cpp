#include "layers/demo_random.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(DemoRandom, RepeatsTheKnownSequences) {
    demoSrand(1);  // the state every program starts with
    EXPECT_EQ(demoRand(), 41);
    EXPECT_EQ(demoRand(), 18467);
    EXPECT_EQ(demoRand(), 6334);
    demoSrand(0);
    EXPECT_EQ(demoRand(), 38);
    EXPECT_EQ(demoRand(), 7719);
    EXPECT_EQ(demoRand(), 21238);
    EXPECT_EQ(demoRand(), 2437);
}

TEST(DemoRandom, StaysWithinFifteenBits) {
    demoSrand(0xffffffffu);
    for (int i = 0; i < 100000; ++i) {
        const int v = demoRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

}  // namespace
}  // namespace kelm
