#include "layers/separable_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelm {
namespace {

TEST(SeparableBlur, OneCrossPassWithWholeTexelTapsIsTheBinomialCross) {
    // Taps one texel apart need no filtering: half of 20/64 down plus half
    // across at the centre, half of each outer weight along the axes, nothing
    // off them.
    const std::vector<double> k = crossBlurChainKernel(1, 1.0, 4);
    const auto at = [&](int x, int y) { return k[static_cast<std::size_t>(y + 4) * 9 + (x + 4)]; };
    EXPECT_DOUBLE_EQ(at(0, 0), 20 / 64.0);
    EXPECT_DOUBLE_EQ(at(1, 0), 0.5 * 15 / 64.0);
    EXPECT_DOUBLE_EQ(at(0, -2), 0.5 * 6 / 64.0);
    EXPECT_DOUBLE_EQ(at(3, 0), 0.5 * 1 / 64.0);
    EXPECT_DOUBLE_EQ(at(1, 1), 0.0);
    EXPECT_DOUBLE_EQ(at(4, 0), 0.0);
}

TEST(SeparableBlur, HalfTexelTapsSpreadOverTwoTexels) {
    // At 1.5 texels a tap reads texels 1 and 2 half and half.
    const std::vector<double> k = crossBlurChainKernel(1, 1.5, 5);
    const auto at = [&](int x) { return k[static_cast<std::size_t>(5) * 11 + (x + 5)]; };
    EXPECT_DOUBLE_EQ(at(1), 0.5 * 0.5 * 15 / 64.0);
    EXPECT_DOUBLE_EQ(at(2), 0.5 * 0.5 * 15 / 64.0);
    EXPECT_DOUBLE_EQ(at(3), 0.5 * 6 / 64.0);  // 2 x 1.5 lands on a texel
    EXPECT_DOUBLE_EQ(at(4), 0.5 * 0.5 * 1 / 64.0);
}

TEST(SeparableBlur, TwoPassesComeCloseToTheIntrosFourteen) {
    // The intro: fourteen passes with taps 0.003 of 512 texels apart.
    const double spacing = 0.003 * 512;
    const int reach = 40;
    const std::vector<double> chain = crossBlurChainKernel(14, spacing, reach);
    const std::vector<double> g = separableCrossBlurKernel(14, spacing, 16);
    ASSERT_EQ(g.size(), 17u);
    double sum = g[0];
    for (std::size_t i = 1; i < g.size(); ++i) sum += 2 * g[i];
    EXPECT_NEAR(sum, 1.0, 1e-12);
    for (std::size_t i = 1; i < g.size(); ++i) EXPECT_LT(g[i], g[i - 1]) << "falls off from the centre";
    double chainSum = 0.0, apart = 0.0;
    const auto w = [&](int i) { return std::abs(i) <= 16 ? g[static_cast<std::size_t>(std::abs(i))] : 0.0; };
    for (int y = -reach; y <= reach; ++y)
        for (int x = -reach; x <= reach; ++x) {
            const double c = chain[static_cast<std::size_t>(y + reach) * (2 * reach + 1) + (x + reach)];
            chainSum += c;
            apart += std::abs(c - w(x) * w(y));
        }
    EXPECT_NEAR(chainSum, 1.0, 1e-6) << "the chain keeps the picture's brightness";
    // A sharp edge of 255 levels moves by at most this share of it: under 2 %.
    EXPECT_LT(apart, 0.02);
    // Both spread alike: 5.1 texels at one standard deviation.
    double spread = 0.0;
    for (int i = -16; i <= 16; ++i) spread += w(i) * i * i;
    EXPECT_NEAR(std::sqrt(spread), 5.1, 0.1);
}

TEST(SeparableBlur, NeighbouringTexelsShareOneFetch) {
    const std::vector<BlurTap> taps = blurTaps({0.4, 0.2, 0.1, 0.0, 0.0});
    ASSERT_EQ(taps.size(), 2u) << "a pair that weighs nothing is left out";
    EXPECT_FLOAT_EQ(taps[0].offset, 0.0f);
    EXPECT_FLOAT_EQ(taps[0].weight, 0.4f);
    // Texels 1 and 2 weighing 2 : 1 are read a third of the way from 1 to 2.
    EXPECT_FLOAT_EQ(taps[1].offset, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(taps[1].weight, 0.3f);
}

// Along an axis a cross pass with whole-texel taps keeps half the centre and
// spreads half as the binomial: 0.5 + 10/64 at the centre, 7.5/64, 3/64 and
// 0.5/64 out to three texels. Two passes are that convolved with itself,
// worked out by hand: 0.462646484375 at the centre, then 0.16552734375,
// 0.07708740234375, 0.021240234375, 0.0040283203125, 0.000732421875 and
// 0.00006103515625 at six texels.
TEST(SeparableBlur, ChainAlongAnAxisIsHalfKeptHalfBlurredPassByPass) {
    struct Case {
        int passes;
        double spacing;
        int radius;
        std::vector<double> half;
    } cases[] = {
        {0, 1.0, 3, {1.0, 0.0, 0.0, 0.0}},
        {1, 1.0, 3, {0.65625, 0.1171875, 0.046875, 0.0078125}},
        {2, 1.0, 6, {0.462646484375, 0.16552734375, 0.07708740234375, 0.021240234375, 0.0040283203125,
                     0.000732421875, 0.00006103515625}},
        // Taps 0.5 texels apart: the outer two read texels 1 and 2 half and half.
        {1, 0.5, 2, {0.5 + 0.5 * (20 + 15) / 64.0, 0.5 * 0.5 * (15 + 6 + 6) / 64.0 + 0.5 * 0.5 * 1 / 64.0,
                     0.5 * 0.5 * 1 / 64.0}},
    };
    for (const Case& c : cases) {
        ChainAxisKernel k;
        ASSERT_TRUE(chainAxisKernel(c.passes, c.spacing, c.radius, k)) << c.passes;
        EXPECT_EQ(k.radius, c.radius);
        for (std::size_t i = 0; i < c.half.size(); ++i) EXPECT_NEAR(k.half[i], c.half[i], 1e-12) << c.passes << ", " << i;
    }
}

TEST(SeparableBlur, ChainBeyondTheRadiusIsRefused) {
    ChainAxisKernel k;
    EXPECT_FALSE(chainAxisKernel(1, 1.0, 2, k)) << "0.0078125 either side lies beyond two texels";
    EXPECT_TRUE(chainAxisKernel(31, 1.536 * 0.5, 30, k)) << "the flash of 0.5";
    EXPECT_FALSE(chainAxisKernel(31, 1.536, 14, k));
    EXPECT_FALSE(chainAxisKernel(1, 20.0, kMaxChainRadius, k)) << "taps beyond the pass's reach";
    EXPECT_FALSE(chainAxisKernel(-1, 1.0, 3, k));
}

// The one-pass kernel's fetches: the centre, then texels 1 and 2 at their
// weights' balance point 0.2109375 / 0.1640625 = 1.2857..., then texel 3 alone.
TEST(SeparableBlur, FetchesPairNeighbouringTexels) {
    ChainAxisKernel k;
    ASSERT_TRUE(chainAxisKernel(1, 1.0, 3, k));
    BlurTapArray taps;
    ASSERT_TRUE(blurTaps(k, 4, taps));
    ASSERT_EQ(taps.count, 3u);
    EXPECT_FLOAT_EQ(taps.taps[0].offset, 0.0f);
    EXPECT_FLOAT_EQ(taps.taps[0].weight, 0.65625f);
    EXPECT_FLOAT_EQ(taps.taps[1].offset, 1.2857142857f);
    EXPECT_FLOAT_EQ(taps.taps[1].weight, 0.1640625f);
    EXPECT_FLOAT_EQ(taps.taps[2].offset, 3.0f);
    EXPECT_FLOAT_EQ(taps.taps[2].weight, 0.0078125f);
    EXPECT_FALSE(blurTaps(k, 2, taps)) << "three fetches needed";
}

}  // namespace
}  // namespace kelm
