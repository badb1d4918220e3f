/*
 * Writes TGA files with writeScreenshotTga into a scratch folder and compares the bytes read back.
 * Three tests fix the header, the pixel order and the refusal of a bad path or size. The last one
 * plants links, a pipe, a folder and a plain file under the target name and checks which are
 * refused and which are replaced. Each test makes its ScopedWorkDir first, because the relative
 * names used after it are looked up there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
    // Width and height are 16-bit little-endian: 1920 is 0x0780, stored as 80 07, and 1200 is
    // 0x04B0, stored as B0 04. The 2 is the type for uncompressed true colour, the 24 the bits per
    // pixel.
    const unsigned char expected[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x07, 0xB0, 0x04, 24, 0};
    // char may be signed, so without the cast 0x80 would compare as -128.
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
    // The 16-bit width field ends at 65535. rgb holds a single pixel, so the refusal has to come
    // before the pixels are read.
    EXPECT_FALSE(writeScreenshotTga("big.tga", 70000, 1, rgb));
    EXPECT_FALSE(std::filesystem::exists("big.tga"));
}

TEST(ScreenshotTgaTest, WhatLiesAtTheNameIsNeverWrittenThrough) {
    test::ScopedWorkDir dir;
    const unsigned char rgb[3] = {1, 2, 3};
    // This also creates data/, so a write through the dangling link of the first row could really
    // make data/elsewhere.tga and be noticed below.
    dir.write("data/user.txt", "the user's");
    struct Row {
        const char* name;
        std::function<void(const char*)> plant;
        const char* why;  // empty: written
    } rows[] = {
        {"screenshot_0.tga", [](const char* n) { std::filesystem::create_symlink("data/elsewhere.tga", n); },
         "a symbolic link, not a regular file; refused"},
        {"screenshot_1.tga", [](const char* n) { std::filesystem::create_symlink("data/user.txt", n); },
         "a symbolic link, not a regular file; refused"},
        {"screenshot_2.tga", [](const char* n) { ASSERT_EQ(::mkfifo(n, 0644), 0); },
         "a FIFO (named pipe), not a regular file; refused"},
        {"screenshot_3.tga", [](const char* n) { std::filesystem::create_directory(n); },
         "a folder, not a regular file; refused"},
        // A hard link to the user's file: replaced by a new file, the user's stays.
        {"screenshot_4.tga", [](const char* n) { std::filesystem::create_hard_link("data/user.txt", n); }, ""},
        // A plain file there is replaced, as always.
        {"screenshot_5.tga", [](const char* n) { std::ofstream(n) << "old"; }, ""},
    };
    for (const Row& r : rows) {
        r.plant(r.name);
        std::string why;
        // Opening a FIFO for writing normally blocks until a reader appears, so the pipe must be
        // refused without waiting on it.
        const bool written = writeScreenshotTga(r.name, 1, 1, rgb, &why);
        EXPECT_EQ(written, std::string(r.why).empty()) << r.name;
        EXPECT_EQ(why, r.why) << r.name;
        if (written) {
            EXPECT_EQ(dir.read(r.name).size(), 18u + 3u) << r.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists("data/elsewhere.tga"));
    // Covers the symbolic and the hard link alike: truncating the linked file in place would have
    // changed these bytes.
    EXPECT_EQ(dir.read("data/user.txt"), "the user's");
    EXPECT_TRUE(std::filesystem::is_symlink("screenshot_1.tga"));
    EXPECT_EQ(std::filesystem::status("screenshot_2.tga").type(), std::filesystem::file_type::fifo);
}

}  // namespace
}  // namespace kelm
