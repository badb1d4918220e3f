/*
 * Draws text with BitmapFont into a 256 by 64 back buffer and reads the pixels back to check
 * placement, advance, colour and the life of the display lists. The fixture maps one unit to one
 * pixel, so print coordinates compare directly with pixel indices. Pictures are cleared to black
 * between prints, since ink is recognised as any colour that is not black. The tests free a font's
 * lists themselves with deleteLists, while the fixture's context still exists.
 */
#include <gtest/gtest.h>

#include "bitmap_font/bitmap_font.h"
#include "platform/font_rasteriser.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 64;

class BitmapFontGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok());
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, 0, kHeight, -1, 1);  // window pixels, y up
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        clear();
    }
    static void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::vector<std::uint8_t> pixels() {
        glReadBuffer(GL_BACK);
        return test::readPixelsRgba(0, 0, kWidth, kHeight);
    }
    // Alpha is left out because clear sets it to 1, which would make every pixel count as lit.
    static int lit(const std::vector<std::uint8_t>& p) {
        int n = 0;
        for (size_t i = 0; i < p.size(); i += 4) n += (p[i] | p[i + 1] | p[i + 2]) != 0;
        return n;
    }
    test::GlTestContext gl_{kWidth, kHeight};
};

TEST_F(BitmapFontGlTest, GlyphLandsOnTheBaselineAtTheRasterPosition) {
    RasterFont raster;
    ASSERT_TRUE(rasteriseFont("Verdana", 24, 700, false, raster));
    BitmapFont font("Verdana", 24, 700, false);
    ASSERT_TRUE(font.valid());
    EXPECT_EQ(font.lineHeight(), raster.ascent + raster.descent);

    const int x0 = 10, y0 = 20;
    font.print(x0, y0, 1, 1, 1, 1, "g");
    const auto p = pixels();
    // Every pixel matches the glyph image placed at its bearings.
    const GlyphImage& g = *raster.glyph('g');
    int expected = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int gx = x - x0 - g.bearingX;
            // With y0 = 20 and a bearingY of 13, the glyph's top row 0 lands on y = 32: 20 + 13 -
            // 1 - 32 = 0. GL counts y upwards, the image downwards.
            const int gy = y0 + g.bearingY - 1 - y;  // glyph rows top first
            const bool ink = gx >= 0 && gx < g.width && gy >= 0 && gy < g.height && g.at(gx, gy);
            expected += ink;
            // Compares pixels outside the glyph too, so stray ink fails as surely as missing ink.
            // The text is white, so the red channel is enough.
            ASSERT_EQ(p[(y * kWidth + x) * 4] == 255, ink) << x << "," << y;
        }
    }
    // An empty glyph image would match a black window everywhere; this rules that out.
    EXPECT_GT(expected, 20);
    font.deleteLists();
}

TEST_F(BitmapFontGlTest, TextAdvancesAndSkipsBytesOutside32To127) {
    BitmapFont font("Verdana", 16, 400, false);
    font.print(4, 20, 1, 1, 1, 1, "H");
    const int one = lit(pixels());
    ASSERT_GT(one, 0);

    clear();
    font.print(4, 20, 1, 1, 1, 1, "HH");
    const auto two = pixels();
    EXPECT_EQ(lit(two), 2 * one);
    // The second H starts exactly one advance to the right.
    clear();
    font.print(4.0f + static_cast<float>(font.textWidth("H")), 20, 1, 1, 1, 1, "H");
    const auto shifted = pixels();
    clear();
    font.print(4, 20, 1, 1, 1, 1, "H");
    const auto first = pixels();
    // Pixels are either 0 or 255 here, so OR gives the union of the two single letters.
    for (size_t i = 0; i < two.size(); i += 4) ASSERT_EQ(two[i], first[i] | shifted[i]) << i / 4;

    clear();
    // Must equal the picture of H alone, so the bytes ahead of it may neither draw nor move the
    // raster position.
    font.print(4, 20, 1, 1, 1, 1, "\x01\n\tH\x7f\x80\xff");
    EXPECT_EQ(pixels(), first);

    clear();
    // The text goes through printf-style formatting: %s and %d must give the same picture as the
    // literal H1.
    font.print(4, 20, 1, 1, 1, 1, "%s%d", "H", 1);
    const auto formatted = pixels();
    clear();
    font.print(4, 20, 1, 1, 1, 1, "H1");
    EXPECT_EQ(formatted, pixels());
    font.deleteLists();
}

TEST_F(BitmapFontGlTest, ColourAndListBaseAreHonouredAndRestored) {
    BitmapFont font("Verdana", 16, 400, false);
    // The list base is shared GL state. A value other than the default 0 shows whether print puts
    // back what it found.
    glListBase(7);
    font.print(4, 20, 1, 0, 0, 1, "Red");
    GLint base = 0;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 7);
    const auto p = pixels();
    int red = 0;
    for (size_t i = 0; i < p.size(); i += 4) {
        if (p[i] | p[i + 1] | p[i + 2]) {
            EXPECT_EQ(p[i], 255);
            EXPECT_EQ(p[i + 1], 0);
            EXPECT_EQ(p[i + 2], 0);
            ++red;
        }
    }
    EXPECT_GT(red, 0);
    font.deleteLists();
}

TEST_F(BitmapFontGlTest, ControlBytesNeverReachAnotherFontsLists) {
    BitmapFont first("Verdana", 16, 400, false);
    BitmapFont second("Verdana", 16, 400, false);
    // Adjacent lists: without filtering, bytes below 32 would call the first font's glyphs.
    if (second.listBase() != first.listBase() + 96) GTEST_SKIP() << "lists not adjacent";
    // With byte 32 on a font's first list, byte 0x10 would reach 16 lists below the second font's
    // base, which is list 80 of the first font.
    second.print(4, 20, 1, 1, 1, 1, "\x10\x1f\x01");
    EXPECT_EQ(lit(pixels()), 0);
    first.deleteLists();
    second.deleteLists();
}

TEST_F(BitmapFontGlTest, DeleteListsFreesAllNinetySix) {
    // GL errors stay recorded until read, so starting from none pins a later error on the
    // constructor or deleteLists.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    BitmapFont font("Verdana", 10, 1, false);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const GLuint base = font.listBase();
    ASSERT_NE(base, 0u);
    for (GLuint i = 0; i < 96; ++i) EXPECT_TRUE(glIsList(base + i)) << i;
    font.deleteLists();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (GLuint i = 0; i < 96; ++i) EXPECT_FALSE(glIsList(base + i)) << i;
    EXPECT_FALSE(font.valid());
    font.print(4, 20, 1, 1, 1, 1, "gone");  // harmless once the lists are gone
    EXPECT_EQ(lit(pixels()), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelm
