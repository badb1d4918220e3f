/*
 * Writes PNG files and reads them back with DevIL, a separate decoder, so that an error in the
 * encoder cannot cancel itself out. The pixels come from a fixed arithmetic pattern and are the
 * same in each run. Further tests check that encoding is repeatable and that bad arguments or a
 * missing folder make the writer fail.
 */
#include "platform/png_writer.h"

#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/work_dir.h"

namespace {

struct Case {
    int width;
    int height;
    int channels;
    // The DevIL format expected for this channel count.
    ILint format;
};

// A pattern with every kind of neighbour difference, so every filter type is
// chosen somewhere and mistakes in any of them show up in the pixels.
std::vector<std::uint8_t> pattern(int w, int h, int c) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * c);
    std::uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k) {
                // A linear congruential generator; it wraps at 32 bits by design. The top byte is
                // used below because the low bits of such a generator repeat quickly.
                s = s * 1103515245u + 12345u;
                std::uint8_t v;
                // Blocks 4 pixels wide and 3 high take turns with the four formulas. Pixel (5, 4)
                // has 1 + 1 = 2, so its first channel is 255 - 44 = 211.
                switch ((x / 4 + y / 3) % 4) {
                    case 0: v = std::uint8_t(x * 7 + y * 3 + k * 50); break;
                    case 1: v = std::uint8_t(s >> 24); break;
                    case 2: v = std::uint8_t(255 - y * 11 - k); break;
                    default: v = std::uint8_t((x ^ y) * 13 + k); break;
                }
                px[(std::size_t(y) * w + x) * c + k] = v;
            }
    return px;
}

class PngRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(PngRoundTrip, DevilReadsBackTheSamePixelsTopRowFirst) {
    const Case c = GetParam();
    kelm::test::ScopedWorkDir dir;
    const std::vector<std::uint8_t> px = pattern(c.width, c.height, c.channels);
    ASSERT_TRUE(kelm::writePng("out.png", c.width, c.height, c.channels, px.data()));

    // DevIL must be initialised before its other calls, and the calls below act on whichever image
    // is bound.
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ASSERT_TRUE(ilLoadImage("out.png")) << "DevIL error " << ilGetError();
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), c.width);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), c.height);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), c.format);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_TYPE), IL_UNSIGNED_BYTE);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_ORIGIN), IL_ORIGIN_UPPER_LEFT);
    // Has to stop the test on a mismatch, as the copy below reads px.size() bytes from DevIL's
    // buffer.
    ASSERT_EQ(ilGetInteger(IL_IMAGE_SIZE_OF_DATA), ILint(px.size()));
    const ILubyte* data = ilGetData();
    ASSERT_NE(data, nullptr);
    // Copied while the image still exists; deleting it frees the data.
    std::vector<std::uint8_t> got(data, data + px.size());
    // The first row of the file is the first row handed in.
    EXPECT_TRUE(std::equal(px.begin(), px.begin() + c.width * c.channels, got.begin()));
    EXPECT_EQ(got, px);
    ilDeleteImages(1, &image);
}

// Covers each channel count from 1 to 4, a single pixel, a single column and a wide image of two
// rows.
INSTANTIATE_TEST_SUITE_P(Formats, PngRoundTrip,
                         ::testing::Values(Case{1, 1, 4, IL_RGBA}, Case{37, 23, 1, IL_LUMINANCE},
                                           Case{37, 23, 2, IL_LUMINANCE_ALPHA},
                                           Case{37, 23, 3, IL_RGB}, Case{64, 48, 4, IL_RGBA},
                                           Case{301, 2, 3, IL_RGB}, Case{1, 40, 1, IL_LUMINANCE}),
                         [](const auto& i) {
                             return kelm::test::caseName(i.param.width, "x", i.param.height, "With", i.param.channels,
                                                   "Channels");
                         });

TEST(PngWriter, SamePixelsGiveSameBytes) {
    const std::vector<std::uint8_t> px = pattern(50, 30, 4);
    std::vector<std::uint8_t> a, b;
    ASSERT_TRUE(kelm::encodePng(50, 30, 4, px.data(), a));
    ASSERT_TRUE(kelm::encodePng(50, 30, 4, px.data(), b));
    EXPECT_EQ(a, b);
    // The PNG signature is eight bytes long and has the letters PNG from its second byte on.
    ASSERT_GT(a.size(), 8u);
    EXPECT_EQ(a[1], 'P');
}

TEST(PngWriter, RejectsBadArguments) {
    kelm::test::ScopedWorkDir dir;
    // 64 bytes are exactly 4 x 4 x 4, so the larger sizes below must be refused before pixels are
    // read. The last one would need 2^42 bytes, which overflows 32-bit arithmetic.
    const std::vector<std::uint8_t> px(64, 7);
    struct Bad {
        int w, h, c;
        const std::uint8_t* p;
    };
    for (const Bad& b : {Bad{0, 4, 4, px.data()}, Bad{4, 0, 4, px.data()}, Bad{-1, 4, 4, px.data()},
                         Bad{4, 4, 0, px.data()}, Bad{4, 4, 5, px.data()}, Bad{4, 4, 4, nullptr},
                         Bad{1 << 20, 1 << 20, 4, px.data()}}) {
        EXPECT_FALSE(kelm::writePng("bad.png", b.w, b.h, b.c, b.p)) << b.w << "x" << b.h << "x" << b.c;
        // A refused call must not leave even an empty file.
        EXPECT_FALSE(std::filesystem::exists("bad.png"));
    }
}

TEST(PngWriter, FailsWhenTheFileCannotBeCreated) {
    kelm::test::ScopedWorkDir dir;
    // 2 x 2 x 4 = 16 bytes, so the arguments are valid and only the missing folder can make the
    // call fail.
    const std::vector<std::uint8_t> px(16, 1);
    EXPECT_FALSE(kelm::writePng("no-such-folder/x.png", 2, 2, 4, px.data()));
}

}  // namespace
