/*
 * Draws the standard loading screen into a small GL context and reads pixels back to check the
 * bar, the fade to black and the image on top. Positions are given in the 1280 x 720 virtual space
 * and divided by 4 to reach a pixel. The screen can be drawn without a load, in which case it
 * shows just the background and bar; the image tests load it from a temporary work directory
 * first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "anim/controller_set.h"
#include "app/loading_screen_std.h"
#include "platform/png_writer.h"
#include "render/texture_manager.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// A quarter of the 1280 x 720 virtual space.
constexpr int kWidth = 320;
constexpr int kHeight = 180;

struct Rgb {
    int r, g, b;
};

class LoadingScreenGlTest : public ::testing::Test {
protected:
    // Without a context no GL call below would mean anything, so a failed setup ends the test
    // before its body runs.
    void SetUp() override { ASSERT_TRUE(gl_.ok()); }
    // Pixel at virtual coordinates (y up, as the screen draws).
    Rgb at(float vx, float vy) {
        // Virtual (550, 250) becomes pixel (137, 62): the cast drops the fraction, so probes keep
        // a few units away from edges.
        const auto p = test::readPixelsRgba(static_cast<int>(vx / 4.0f), static_cast<int>(vy / 4.0f), 1, 1);
        return {p[0], p[1], p[2]};
    }
    test::GlTestContext gl_{kWidth, kHeight};
};

// The tolerance absorbs the rounding of colours to 8 bits; faded colours are given 2 instead of 1.
void expectRgb(Rgb got, Rgb want, const char* where, int tolerance = 1) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

TEST_F(LoadingScreenGlTest, HalfWayShowsWhiteBackgroundAndRedBar) {
    LoadingScreen_STD screen;
    screen.draw(0.5f);  // bar = 0.55: top at 245 + 88 = 333; fade = 1
    expectRgb(at(40, 40), {255, 255, 255}, "background");
    expectRgb(at(550, 250), {226, 1, 0}, "bar bottom");
    expectRgb(at(550, 328), {226, 1, 0}, "bar top");
    expectRgb(at(550, 340), {255, 255, 255}, "above the bar");
    // These two probes bracket the bar's sides: 396 is already outside on the left and 704 on the
    // right.
    expectRgb(at(396, 300), {255, 255, 255}, "left of the bar");
    expectRgb(at(704, 300), {255, 255, 255}, "right of the bar");
    expectRgb(at(550, 240), {255, 255, 255}, "below the bar");
}

TEST_F(LoadingScreenGlTest, BarHeightFollowsProgressAndFadeDarkens) {
    struct Case {
        float progress;
        float insideY;   // just under the bar's top
        float outsideY;  // just over it
        int fade;        // background grey
    };
    // The bar's height is 160 * 1.1 * progress, capped at 160, so its top stops at 245 + 160 =
    // 405. The fade is still 1 at 0.9 and has halved by 0.95.
    const Case cases[] = {
        {0.1f, 258.0f, 266.0f, 255},        // top 245 + 17.6
        {0.9f, 400.0f, 410.0f, 255},        // bar full from p = 1/1.1
        {0.95f, 400.0f, 410.0f, 128},       // fade 0.5
    };
    for (const Case& c : cases) {
        LoadingScreen_STD screen;
        screen.draw(c.progress);
        const float f = static_cast<float>(c.fade) / 255.0f;
        // At grey 128 the red is 128 / 255 * 226, about 113; the bar's green of 1 fades to nearly
        // nothing and is covered by the tolerance.
        expectRgb(at(550, c.insideY), {static_cast<int>(f * 226 + 0.5f), 0, 0}, "inside", 2);
        expectRgb(at(550, c.outsideY), {c.fade, c.fade, c.fade}, "outside", 2);
    }
    LoadingScreen_STD empty;
    empty.draw(0.0f);
    // This point is just above the bar's lower edge at 245, so even a thin bar would show.
    expectRgb(at(550, 250), {255, 255, 255}, "no bar at 0");
}

TEST_F(LoadingScreenGlTest, EndIsBlackAndLeavesStateTidy) {
    LoadingScreen_STD screen;
    screen.draw(1.0f);
    const auto p = test::readPixelsRgba(0, 0, kWidth, kHeight);
    for (size_t i = 0; i < p.size(); i += 4) {
        // The OR is zero only if red, green and blue all are; alpha is left out.
        ASSERT_EQ(p[i] | p[i + 1] | p[i + 2], 0) << i / 4;
    }
    // Blending must be off and the current colour white again, or later drawing would inherit the
    // screen's blending and tint.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
}

TEST_F(LoadingScreenGlTest, ImageIsDrawnOverTheBarWhichShowsThroughItsClearParts) {
    test::ScopedWorkDir dir;
    // Top half opaque blue, bottom half fully transparent.
    constexpr int kSide = 16;
    // Starting from all zeros leaves the lower half with alpha 0; the loop fills rows 0 to 7, the
    // top of the picture.
    std::vector<std::uint8_t> rgba(kSide * kSide * 4, 0);
    for (int y = 0; y < kSide / 2; ++y) {
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = &rgba[(y * kSide + x) * 4];
            p[2] = 255;
            p[3] = 255;
        }
    }
    ASSERT_TRUE(writePng((dir.path() / "data/loadingscreen.png").string(), kSide, kSide, 4, rgba.data()));
    TextureManager textures;
    ControllerSet controllers;
    LoadingScreen_STD screen;
    ASSERT_TRUE(screen.load(textures, controllers));
    screen.draw(0.5f);
    // The image spans 384..896 by 104..616; its top half lies above y = 360.
    expectRgb(at(640, 500), {0, 0, 255}, "opaque image");
    expectRgb(at(550, 300), {226, 1, 0}, "bar through the image");
    // x = 392 is inside the image but left of the bar, so white must come through the clear half.
    expectRgb(at(392, 300), {255, 255, 255}, "background through the image");
    expectRgb(at(300, 500), {255, 255, 255}, "outside the image");
}

TEST_F(LoadingScreenGlTest, MissingImageStillLoads) {
    test::ScopedWorkDir dir;
    TextureManager textures;
    ControllerSet controllers;
    LoadingScreen_STD screen;
    // A missing image does not count as a failure, so the loading phase can go on without it.
    EXPECT_TRUE(screen.load(textures, controllers));
    screen.draw(0.5f);
    expectRgb(at(550, 300), {226, 1, 0}, "bar");
    expectRgb(at(640, 500), {255, 255, 255}, "no image");
}

}  // namespace
}  // namespace kelm
