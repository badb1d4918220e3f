#include <gtest/gtest.h>

#include <cstdlib>

#include "app/demo.h"
#include "app/frame_statistics.h"
#include "app/performance_counter.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 200;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb at(const std::vector<std::uint8_t>& p, int x, int yFromTop) {
    const std::uint8_t* q = &p[(static_cast<size_t>(kHeight - 1 - yFromTop) * kWidth + x) * 4];
    return {q[0], q[1], q[2]};
}

// A horizontal line on a pixel boundary lights one of the two rows.
Rgb onLine(const std::vector<std::uint8_t>& p, int x, int yFromTop) {
    const Rgb above = at(p, x, yFromTop - 1);
    const Rgb below = at(p, x, yFromTop);
    return above == Rgb{64, 51, 51} ? below : above;
}

TEST(FrameStatisticsGlTest, DarkensTheLeftQuarterAndDrawsBothRuns) {
    test::GlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.ok());
    ManualCounter counter;
    Demo demo;
    demo.clock().setCounter(counter);
    demo.clock().reset(0.0f);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 10, 0, 10, -1, 1);  // replaced by the overlay's own
    for (int frame = 0; frame < 10; ++frame) {
        counter.advanceSeconds(0.0625);  // a quarter of the height lower
        demo.clock().tick(true);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawFrameStatistics(demo);
    }
    EXPECT_EQ(demo.sampleIndex(), 10u);
    EXPECT_FLOAT_EQ(demo.frameSamples()[9], 0.0625f);
    EXPECT_EQ(demo.frameSamples()[10], 0.0f);

    glReadBuffer(GL_BACK);
    const auto p = test::readPixelsRgba(0, 0, kWidth, kHeight);
    EXPECT_EQ(at(p, 60, 150), (Rgb{64, 51, 51}));      // white times (0.25, 0.2, 0.2)
    EXPECT_EQ(at(p, 99, 150), (Rgb{64, 51, 51}));
    EXPECT_EQ(at(p, 101, 150), (Rgb{255, 255, 255}));  // beyond the quarter
    EXPECT_EQ(at(p, 300, 20), (Rgb{255, 255, 255}));
    // Red: samples 0..9 at 1/16 s, half way down, x 0 to 3.6 px.
    EXPECT_EQ(onLine(p, 2, 100), (Rgb{255, 0, 0}));
    // Olive: samples 10..249, still 0, a quarter down, x 4 to 99.6 px.
    EXPECT_EQ(onLine(p, 50, 50), (Rgb{128, 128, 0}));
    EXPECT_EQ(onLine(p, 98, 50), (Rgb{128, 128, 0}));
    EXPECT_EQ(at(p, 50, 100), (Rgb{64, 51, 51}));  // no red line beyond the newest run

    // The projection comes back as the identity, colour white, blending off.
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2], 3.0f);
}

bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1; }

// Every pixel of the picture is the untouched background, the background
// darkened by (0.25, 0.2, 0.2) in the left quarter, or a pixel of one of the
// two strips where the graph puts it: no text, no other mark.
TEST(FrameStatisticsGlTest, PictureHoldsOnlyTheDarkenedQuarterAndTheTwoStrips) {
    test::GlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.ok());
    ManualCounter counter;
    Demo demo;
    demo.clock().setCounter(counter);
    demo.clock().reset(0.0f);
    const Rgb background{200, 160, 120};
    const Rgb darkened{50, 32, 24};
    for (int frame = 0; frame < 10; ++frame) {
        counter.advanceSeconds(0.0625);  // the newest run half way down
        demo.clock().tick(true);
        glClearColor(200 / 255.0f, 160 / 255.0f, 120 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawFrameStatistics(demo);
    }
    glReadBuffer(GL_BACK);
    const auto p = test::readPixelsRgba(0, 0, kWidth, kHeight);
    int red = 0, olive = 0, dark = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = at(p, x, y);
            if (x >= kWidth / 4) {
                ASSERT_EQ(c, background) << "outside the quarter at " << x << "," << y;
            } else if (near(c, darkened)) {
                ++dark;
            } else if (c == Rgb{255, 0, 0}) {
                // Samples 0..9: x 0 to 3.6 px, y half way down.
                EXPECT_LE(x, 4) << y;
                EXPECT_LE(std::abs(y - kHeight / 2), 1) << x;
                ++red;
            } else if (c == Rgb{128, 128, 0}) {
                // Samples 10..249: x 4 to 99.6 px, y a quarter down.
                EXPECT_GE(x, 3) << y;
                EXPECT_LE(std::abs(y - kHeight / 4), 1) << x;
                ++olive;
            } else {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << c.r << "," << c.g << "," << c.b;
            }
        }
    }
    EXPECT_GE(red, 3);
    EXPECT_GE(olive, 90);
    EXPECT_GT(dark, (kWidth / 4) * kHeight - red - olive - 10);
}

TEST(FrameStatisticsGlTest, AfterWrappingRedRestartsAtTheLeft) {
    test::GlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.ok());
    ManualCounter counter;
    Demo demo;
    demo.clock().setCounter(counter);
    demo.clock().reset(0.0f);
    // 250 frames at 0 s... then 50 at 1/16 s: red holds 0..49 low, olive 50..249 high.
    for (int frame = 0; frame < 300; ++frame) {
        if (frame >= 250) counter.advanceSeconds(0.0625);
        demo.clock().tick(true);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawFrameStatistics(demo);
    }
    EXPECT_EQ(demo.sampleIndex(), 50u);
    const auto p = test::readPixelsRgba(0, 0, kWidth, kHeight);
    EXPECT_EQ(onLine(p, 10, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(onLine(p, 60, 50), (Rgb{128, 128, 0}));
}

TEST(FrameStatisticsGlTest, TheFrameMakesNoFont) {
    test::GlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.ok());
    ManualCounter counter;
    Demo demo;
    demo.clock().setCounter(counter);
    demo.clock().reset(0.0f);
    // Making a font would take 96 display lists between these two.
    const GLuint before = glGenLists(1);
    counter.advanceSeconds(0.02);
    demo.clock().tick(true);
    drawFrameStatistics(demo);
    const GLuint after = glGenLists(1);
    EXPECT_EQ(after, before + 1);
    glDeleteLists(before, 1);
    glDeleteLists(after, 1);
}

}  // namespace
}  // namespace kelm
