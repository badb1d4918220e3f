#include <gtest/gtest.h>

#include "app/demo.h"
#include "app/frame_statistics.h"
#include "app/performance_counter.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

constexpr int W = 400;
constexpr int H = 200;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb at(const std::vector<std::uint8_t>& p, int x, int yFromTop) {
    const std::uint8_t* q = &p[(static_cast<size_t>(H - 1 - yFromTop) * W + x) * 4];
    return {q[0], q[1], q[2]};
}

// A horizontal line on a pixel boundary lights one of the two rows.
Rgb onLine(const std::vector<std::uint8_t>& p, int x, int yFromTop) {
    const Rgb above = at(p, x, yFromTop - 1);
    const Rgb below = at(p, x, yFromTop);
    return above == Rgb{64, 51, 51} ? below : above;
}

TEST(FrameStatisticsGlTest, DarkensTheLeftQuarterAndDrawsBothRuns) {
    test::GlTestContext gl(W, H);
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
    const auto p = test::readPixelsRgba(0, 0, W, H);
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

    // The frame-rate text shows in white at the top left.
    int white = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) white += at(p, x, y) == Rgb{255, 255, 255};
    EXPECT_GT(white, 30);

    // The projection comes back as the identity, colour white, blending off.
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2], 3.0f);
}

TEST(FrameStatisticsGlTest, AfterWrappingRedRestartsAtTheLeft) {
    test::GlTestContext gl(W, H);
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
    const auto p = test::readPixelsRgba(0, 0, W, H);
    EXPECT_EQ(onLine(p, 10, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(onLine(p, 60, 50), (Rgb{128, 128, 0}));
}

TEST(FrameStatisticsGlTest, PreparedAtStartUpTheFrameMakesNoFont) {
    test::GlTestContext gl(W, H);
    ASSERT_TRUE(gl.ok());
    ManualCounter counter;
    Demo demo;
    demo.clock().setCounter(counter);
    demo.clock().reset(0.0f);
    prepareFrameStatistics();
    // Making the font in the frame would take 96 display lists between these two.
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
