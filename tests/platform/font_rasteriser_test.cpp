/*
 * Rasterises real fonts and checks font file lookup, glyph placement, text measurement and the
 * effect of size and weight. The assertions are mostly relations between metrics, since exact
 * pixels depend on the font file that the lookup finds. Tests on the fixture share two fonts made
 * once for the suite and only read them.
 */
#include "platform/font_rasteriser.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelm {
namespace {

// Adds up the ink values: zero means a blank glyph, and a larger sum at the same pixel height
// means heavier strokes.
int inkCount(const GlyphImage& g) {
    int n = 0;
    for (auto v : g.ink) n += v;
    return n;
}

class FontRasteriserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // Rasterised once for all fixture tests. A failed assertion returns at once, so the second
        // font would then stay empty.
        ASSERT_TRUE(rasteriseFont("Verdana", 10, 1, false, regular10_, &error)) << error;
        ASSERT_TRUE(rasteriseFont("Verdana", 24, 700, false, bold24_, &error)) << error;
    }
    static RasterFont regular10_;
    static RasterFont bold24_;
};
RasterFont FontRasteriserTest::regular10_;
RasterFont FontRasteriserTest::bold24_;

TEST(FontLookupTest, UnknownFaceFallsBackToAnExistingFile) {
    // The last name stands for a face that is not installed; the lookup must still return a file
    // that exists.
    for (const char* face : {"Verdana", "Arial", "No Such Face 12345"}) {
        const std::string file = findFontFile(face, 400, false);
        ASSERT_FALSE(file.empty()) << face;
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
}

TEST(FontLookupTest, WeightsSplitAt550) {
    struct Case {
        int weight;
        bool bold;
    };
    for (const Case& c : {Case{1, false}, Case{400, false}, Case{549, false}, Case{550, true},
                          Case{700, true}, Case{1000, true}}) {
        EXPECT_EQ(isBoldWeight(c.weight), c.bold) << c.weight;
    }
    // The file lookup splits at the same weight as isBoldWeight: 1 and 549 share a file, while 550
    // selects another.
    EXPECT_EQ(findFontFile("Verdana", 1, false), findFontFile("Verdana", 549, false));
    EXPECT_NE(findFontFile("Verdana", 549, false), findFontFile("Verdana", 550, false));
}

TEST_F(FontRasteriserTest, GlyphsSitOnTheBaselineWithinTheCell) {
    const RasterFont& f = regular10_;
    EXPECT_EQ(f.pixelHeight, 10);
    EXPECT_GT(f.ascent, 6);
    EXPECT_GT(f.descent, 0);
    EXPECT_LE(f.ascent + f.descent, 16);
    for (int c = '!'; c <= '~'; ++c) {
        const GlyphImage& g = *f.glyph(static_cast<unsigned char>(c));
        EXPECT_GT(inkCount(g), 0) << char(c);
        EXPECT_GT(g.advance, 0) << char(c);
        EXPECT_LE(g.bearingY, f.ascent + 1) << char(c);
        // height - bearingY is the number of rows below the baseline. A glyph of 7 rows with
        // bearingY 7 gives 0, and one that floats above the baseline gives a negative number,
        // which may not pass the top of the cell.
        EXPECT_GE(g.height - g.bearingY, -f.ascent) << char(c);
        EXPECT_EQ(g.ink.size(), static_cast<size_t>(g.width * g.height));
    }
    // 'q' reaches below the baseline, 'a' does not; 'l' is taller than 'a'.
    const GlyphImage& a = *f.glyph('a');
    const GlyphImage& q = *f.glyph('q');
    const GlyphImage& l = *f.glyph('l');
    EXPECT_EQ(a.height - a.bearingY, 0);
    EXPECT_GT(q.height - q.bearingY, 0);
    EXPECT_GT(l.bearingY, a.bearingY);
    EXPECT_GT(f.glyph('W')->advance, f.glyph('i')->advance);
}

TEST_F(FontRasteriserTest, SpaceMovesWithoutInk) {
    const GlyphImage& space = *regular10_.glyph(' ');
    EXPECT_EQ(inkCount(space), 0);
    EXPECT_GT(space.advance, 0);
}

TEST_F(FontRasteriserTest, OnlyCharacters32To127HaveGlyphs) {
    EXPECT_EQ(regular10_.glyph(31), nullptr);
    EXPECT_NE(regular10_.glyph(32), nullptr);
    EXPECT_NE(regular10_.glyph(127), nullptr);
    EXPECT_EQ(regular10_.glyph(128), nullptr);
    EXPECT_EQ(regular10_.glyph(255), nullptr);
}

TEST_F(FontRasteriserTest, MeasureSumsAdvancesAndGivesTheCellHeight) {
    const RasterFont& f = regular10_;
    const TextExtent abq = measureText(f, "abq");
    EXPECT_EQ(abq.height, f.ascent + f.descent);
    EXPECT_EQ(abq.width, f.glyph('a')->advance + f.glyph('b')->advance + f.glyph('q')->advance);
    // The height is the cell's, whatever the text.
    EXPECT_EQ(measureText(f, "...").height, abq.height);
    EXPECT_EQ(measureText(f, "").width, 0);
    // Bytes outside 32..127 neither draw nor move.
    EXPECT_EQ(measureText(f, "a\x01\n\xff").width, f.glyph('a')->advance);
}

TEST_F(FontRasteriserTest, BiggerBoldFontIsTallerAndHeavier) {
    // The heights are in the ratio 2.4, so twice the small cell less 4 leaves room for rounding.
    // If the small cell had 13 rows, the large one would need more than 22.
    EXPECT_GT(bold24_.ascent + bold24_.descent, 2 * (regular10_.ascent + regular10_.descent) - 4);
    // The same pixel height as the bold font, so that the difference in ink comes from the weight
    // alone.
    RasterFont regular24;
    ASSERT_TRUE(rasteriseFont("Verdana", 24, 400, false, regular24));
    EXPECT_GT(inkCount(*bold24_.glyph('H')), inkCount(*regular24.glyph('H')));
}

TEST(FontRasteriserErrorTest, RejectsHeightsOutOfRange) {
    for (int h : {0, -3, 5000}) {
        RasterFont f;
        std::string error;
        EXPECT_FALSE(rasteriseFont("Verdana", h, 400, false, f, &error)) << h;
        EXPECT_NE(error.find("height"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kelm
