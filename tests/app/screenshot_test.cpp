/*
 * Checks the TGA writer without a window or OpenGL: the exact header, the pixel order, and the
 * cases in which it must refuse to write. Pixels go in as red, green, blue with the bottom row
 * first, and come out as blue, green, red in the same row order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/demo_window.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

TEST(ScreenshotTgaTest, HeaderAndSizeFor1920x1200) {
    test::ScopedWorkDir dir;
    std::vector<unsigned char> rgb(1920u * 1200u * 3u, 7);
    ASSERT_TRUE(writeScreenshotTga("shot.tga", 1920, 1200, rgb.data()));
    const std::string bytes = dir.read("shot.tga");
    ASSERT_EQ(bytes.size(), 18u + 1920u * 1200u * 3u);
    // The sizes are 16-bit with the low byte first: 1920 is 0x0780, stored as 0x80 0x07, and 1200
    // is 0x04B0, stored as 0xB0 0x04. The 24 is the number of bits per pixel.
    const unsigned char expected[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x07, 0xB0, 0x04, 24, 0};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(static_cast<unsigned char>(bytes[i]), expected[i]) << i;
}

TEST(ScreenshotTgaTest, PixelsBottomRowFirstAsBlueGreenRed) {
    test::ScopedWorkDir dir;
    // Two rows of two pixels as OpenGL returns them: the bottom row first.
    const unsigned char rgb[] = {
        10, 20, 30, 40, 50, 60,     // bottom row
        70, 80, 90, 100, 110, 120,  // top row
    };
    ASSERT_TRUE(writeScreenshotTga("small.tga", 2, 2, rgb));
    const std::string bytes = dir.read("small.tga");
    ASSERT_EQ(bytes.size(), 18u + 12u);
    const unsigned char pixels[] = {30, 20, 10, 60, 50, 40, 90, 80, 70, 120, 110, 100};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(static_cast<unsigned char>(bytes[18 + i]), pixels[i]) << i;
    EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]), 2);
}

TEST(ScreenshotTgaTest, UnwritablePathOrOversizeFails) {
    test::ScopedWorkDir dir;
    const unsigned char rgb[3] = {1, 2, 3};
    EXPECT_FALSE(writeScreenshotTga("no/such/folder/x.tga", 1, 1, rgb));
    // A 16-bit size field ends at 65535; 70000 would wrap to 4464. The buffer holds just one
    // pixel, so the refusal has to come before any pixel is read, and no file may be left behind.
    EXPECT_FALSE(writeScreenshotTga("big.tga", 70000, 1, rgb));
    EXPECT_FALSE(std::filesystem::exists("big.tga"));
}

TEST(ScreenshotTgaTest, ALinkInTheWorkingDirectoryIsNotWrittenThrough) {
    test::ScopedWorkDir dir;
    const unsigned char rgb[3] = {1, 2, 3};
    // The link dangles, so a writer that followed it would try to create the target. The check on
    // the target's path below shows that this did not happen.
    std::filesystem::create_symlink("data/elsewhere.tga", "screenshot_0.tga");
    EXPECT_FALSE(writeScreenshotTga("screenshot_0.tga", 1, 1, rgb));
    EXPECT_FALSE(std::filesystem::exists("data/elsewhere.tga"));
    // A plain file there is replaced, as always.
    dir.write("screenshot_1.tga", "old");
    EXPECT_TRUE(writeScreenshotTga("screenshot_1.tga", 1, 1, rgb));
    EXPECT_EQ(dir.read("screenshot_1.tga").size(), 18u + 3u);
}

}  // namespace
}  // namespace kelm
