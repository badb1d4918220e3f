/*
 * Reads a small, specially marked back buffer through FrameReadback and checks the layout of the
 * bytes, the row order and that the caller's pack alignment survives.
 */
#include "app/frame_readback.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/gl_context.h"

namespace kelm {
namespace {

// An odd width makes rows that are no multiple of four bytes.
constexpr int kWidth = 37;
// A row takes 37 * 3 = 111 bytes, which an alignment of 4 or 8 would pad to 112.
constexpr int kHeight = 10;

void fill(int x, int y, int w, int h, float r, float g, float b) {
    // glClear respects the scissor box, so this can colour a single pixel without any drawing.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

TEST(FrameReadbackGlTest, TheBackBufferAsRgbRowsTopRowFirst) {
    test::GlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.ok());
    fill(0, 0, kWidth, kHeight, 1, 0, 0);    // red
    fill(0, 0, 1, 1, 0, 1, 0);               // GL's first pixel, bottom left: green
    fill(kWidth - 1, kHeight - 1, 1, 1, 0, 0, 1);  // top right: blue
    glPixelStorei(GL_PACK_ALIGNMENT, 8);

    // Filled with 7, which no expected colour contains, so a byte left unwritten shows.
    std::vector<std::uint8_t> out(kWidth * kHeight * 3, 7);
    FrameReadback readback;
    readback.read(kWidth, kHeight, out.data());
    auto at = [&](int x, int yFromTop) {
        // Rows are tightly packed: the bottom left pixel is at (9 * 37 + 0) * 3 = 999.
        const std::size_t i = (static_cast<std::size_t>(yFromTop) * kWidth + x) * 3;
        return std::array<int, 3>{out[i], out[i + 1], out[i + 2]};
    };
    EXPECT_EQ(at(0, kHeight - 1), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(at(kWidth - 1, 0), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(at(1, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(kWidth - 1, kHeight - 1), (std::array<int, 3>{255, 0, 0}));
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);  // put back
}

}  // namespace
}  // namespace kelm
