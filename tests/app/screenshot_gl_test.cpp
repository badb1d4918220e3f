/*
 * Paints a known picture with OpenGL clears, has captureScreenshot or DemoWindow save it, then
 * reads the TGA file back byte by byte. The pixel lookups rest on an 18-byte header followed by
 * three bytes per pixel with no row padding. The file number comes from a counter shared by the
 * whole process: the first test expects it at 0, so nothing may take a number before it, while the
 * other tests ask for the current value.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>

#include "app/demo_window.h"
#include "app/screenshot.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// An odd width makes rows that are no multiple of four bytes.
constexpr int kWidth = 63;
// Both sizes stay below 256, so the low bytes at offsets 12 and 14 hold the whole width and
// height.
constexpr int kHeight = 20;

// glClear obeys the scissor box, so after the full red clear each boxed clear colours a single
// pixel. The full clear has to come first and with the scissor off, or it would wipe the marks or
// miss part of the window.
void paint() {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 0, 0, 1);  // red
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);  // bottom-left pixel green
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(kWidth - 1, 1, 1, 1);  // last pixel of the second row blue
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// Returns the three bytes in file order, which is blue, green, red; row 0 is the bottom one. Pixel
// (62, 1) starts at 18 + (63 + 62) * 3 = 393. The casts matter where char is signed, since 255
// would otherwise read as -1.
std::array<int, 3> pixel(const std::string& bytes, int x, int y) {
    const size_t at = 18 + (static_cast<size_t>(y) * kWidth + x) * 3;
    return {static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
            static_cast<unsigned char>(bytes[at + 2])};
}

TEST(ScreenshotGlTest, NumberedFilesHoldTheReadBufferAsBgrBottomRowFirst) {
    test::GlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.ok());
    test::ScopedWorkDir dir;
    paint();
    glReadBuffer(GL_BACK);
    // With this alignment OpenGL would pad each 189-byte row to 192 bytes, so the capture has to
    // use its own packing and then restore the 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);

    EXPECT_EQ(nextScreenshotNumber(), 0u);
    std::string name;
    ASSERT_TRUE(captureScreenshot(kWidth, kHeight, &name));
    EXPECT_EQ(name, "screenshot_0.tga");
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);  // put back

    const std::string bytes = dir.read("screenshot_0.tga");
    ASSERT_EQ(bytes.size(), 18u + kWidth * kHeight * 3u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[12]), kWidth);
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]), kHeight);
    EXPECT_EQ(pixel(bytes, 0, 0), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(bytes, 1, 0), (std::array<int, 3>{0, 0, 255}));   // red as B, G, R
    EXPECT_EQ(pixel(bytes, kWidth - 1, 1), (std::array<int, 3>{255, 0, 0}));  // blue
    EXPECT_EQ(pixel(bytes, 0, 2), (std::array<int, 3>{0, 0, 255}));

    ASSERT_TRUE(captureScreenshot(kWidth, kHeight, &name));
    EXPECT_EQ(name, "screenshot_1.tga");
    EXPECT_TRUE(std::filesystem::exists("screenshot_1.tga"));
}

TEST(ScreenshotGlTest, FileThatCannotBeMadeStillUsesItsNumber) {
    test::GlTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.ok());
    test::ScopedWorkDir dir;
    paint();
    // The counter is per process; start from wherever it stands.
    const unsigned n = nextScreenshotNumber();
    const std::string blocked = "screenshot_" + std::to_string(n) + ".tga";
    const std::string next = "screenshot_" + std::to_string(n + 1) + ".tga";
    // A directory that already has the file's name makes opening the file fail.
    std::filesystem::create_directory(blocked);
    std::string name;
    EXPECT_FALSE(captureScreenshot(kWidth, kHeight, &name));
    EXPECT_EQ(name, blocked);
    // The failed attempt used up its number, so the next capture moves on instead of hitting the
    // same blocked name again.
    EXPECT_EQ(nextScreenshotNumber(), n + 1);
    EXPECT_TRUE(captureScreenshot(kWidth, kHeight, &name));
    EXPECT_EQ(name, next);
    EXPECT_EQ(dir.read(next).size(), 18u + kWidth * kHeight * 3u);
}

TEST(ScreenshotGlTest, DemoWindowWritesItsWholeDrawable) {
    test::ScopedWorkDir dir;
    DemoWindow window;
    ASSERT_TRUE(window.create(160, 90, 16.0f / 9.0f, 0, false, defaultWindowProcedure, "shot"));
    int w = 0, h = 0;
    // The drawable may have more pixels than the 160 x 90 asked for, as on high-density displays,
    // so the expected sizes come from here.
    SDL_GL_GetDrawableSize(window.windowHandle(), &w, &h);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Read before saving, because the save advances the counter.
    const std::string name = "screenshot_" + std::to_string(nextScreenshotNumber()) + ".tga";
    window.saveScreenshot();
    const std::string bytes = dir.read(name);
    ASSERT_EQ(bytes.size(), 18u + static_cast<size_t>(w) * h * 3u);
    // Sizes are stored low byte first: 320 would be 64 and 1, and 64 | 1 << 8 gives 320 again.
    EXPECT_EQ(static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8, w);
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]) | static_cast<unsigned char>(bytes[15]) << 8, h);
    EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 255);  // green of the first pixel
    EXPECT_EQ(static_cast<unsigned char>(bytes[18]) | static_cast<unsigned char>(bytes[20]), 0);
    window.destroy();
}

}  // namespace
}  // namespace kelm
