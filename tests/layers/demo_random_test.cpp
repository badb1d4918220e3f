/*
 * Pins the numbers demoRand gives after demoSrand, including their range and the wrap of the
 * state. The generator keeps its state between calls, so each test seeds before it draws.
 */
#include "layers/demo_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm {
namespace {

std::vector<int> firstNumbers(unsigned seed, int count) {
    demoSrand(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(demoRand());
    return out;
}

// The run-time library's well-known sequences.
TEST(DemoRandom, SeedOneGivesTheClassicSequence) {
    // The first number by hand: 1 * 214013 + 2531011 = 2745024, and shifted right by 16 bits that
    // is 41.
    EXPECT_EQ(firstNumbers(1, 8), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}));
}

TEST(DemoRandom, SeedThousand) {
    EXPECT_EQ(firstNumbers(1000, 5), (std::vector<int>{3304, 8221, 26849, 14038, 1509}));
}

TEST(DemoRandom, ReseedingRepeatsAndStaysInRange) {
    const std::vector<int> a = firstNumbers(12345, 2000);
    EXPECT_EQ(firstNumbers(12345, 2000), a);
    for (int r : a) {
        EXPECT_GE(r, 0);
        EXPECT_LE(r, kDemoRandMax);
    }
}

TEST(DemoRandom, StateWrapsModuloTwoToTheThirtyTwo) {
    // State 0xFFFFFFFF: next = (2^32 - 1) * 214013 + 2531011 mod 2^32 = 2316998.
    demoSrand(0xFFFFFFFFu);
    EXPECT_EQ(demoRand(), (2316998 >> 16) & 0x7fff);
}

}  // namespace
}  // namespace kelm
