/*
 * Draws small images in memory, has tracePath follow the line of one red level through them, and
 * compares the corners it returns with points worked out by hand. A Drawing owns the pixels and
 * lends them out as a LineImage; pointsOf turns the resulting path into plain numbers for the
 * comparison. Rings, a lone pixel, an absent level and a buffer that is too short cover the ways a
 * walk can end early or never begin. The last tests pin down which segment indexes spark and the
 * random number each index gives. The debug output listener is shared by the whole program, so a
 * test that sets it also takes it off.
 */
#include "logo_trace/logo_trace.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "tests/support/case_name.h"

namespace kelm {
namespace {

// A hand-made line image: black, with the listed pixels at a red level.
struct Drawing {
    std::uint32_t width, height, bytesPerPixel = 4;
    std::vector<std::uint8_t> bytes;

    // The cast to size_t comes first, so the whole product is worked out in that type and not in
    // 32 bits.
    Drawing(std::uint32_t w, std::uint32_t h, std::uint32_t bpp = 4)
        : width(w), height(h), bytesPerPixel(bpp), bytes(std::size_t(w) * h * bpp, 0) {}
    Drawing& set(std::uint32_t x, std::uint32_t y, std::uint8_t red = 255) {
        // Pixels lie row by row without padding. Neither x nor y is checked, so both must lie
        // inside the image, and a pixel needs at least three bytes because p[2] is written.
        std::uint8_t* p = &bytes[(std::size_t(y) * width + x) * bytesPerPixel];
        p[0] = red;
        // Green and blue must not be taken for the level.
        p[1] = 17;
        p[2] = 99;
        return *this;
    }
    // A negative dx or dy works through unsigned wrap-around: with x0 = 5 and dx = -1, i = 3 adds
    // 2^32 - 3 and gives 2. The run must still end inside the image, as set does not check.
    Drawing& run(std::uint32_t x0, std::uint32_t y0, int dx, int dy, int count, std::uint8_t red = 255) {
        for (int i = 0; i < count; ++i) set(x0 + i * dx, y0 + i * dy, red);
        return *this;
    }
    // Hands over the address of this drawing's own buffer, so the Drawing has to outlive the
    // trace.
    LineImage image() const { return {bytes.data(), bytes.size(), width, height, bytesPerPixel}; }
};

using Points = std::vector<std::vector<std::uint32_t>>;  // x, y, step

// Plain vectors of numbers can be compared and printed by GoogleTest, so a failed case shows the
// points of both sides.
Points pointsOf(const LogoPath& path) {
    Points out;
    for (const LogoPoint& p : path.points) out.push_back({p.x, p.y, p.step});
    return out;
}

struct TraceCase {
    const char* what;
    Drawing drawing;
    // The red level to follow; pixels of another level count as background.
    std::uint8_t value;
    // Each step is a running total from the start, not the length of one leg. In each row below,
    // stepCount equals the last point's step, or 0 where there are no points.
    Points points;
    std::uint32_t stepCount;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.what; }

class TracePath : public testing::TestWithParam<TraceCase> {
protected:
    void SetUp() override {
        setDebugOutputListener([this](const char* text) { log_ += text; });
    }
    // The listener holds this fixture's address, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { setDebugOutputListener(nullptr); }
    std::string log_;
};

TEST_P(TracePath, GivesTheCornersWithTheirSteps) {
    const TraceCase& c = GetParam();
    const LogoPath path = tracePath(c.drawing.image(), c.value);
    EXPECT_EQ(pointsOf(path), c.points);
    EXPECT_EQ(path.stepCount, c.stepCount);
}

// Expected steps follow one rule: each straight leg costs its moves plus one overshoot. For the
// two-corner case the legs have 4, 5 and 5 moves, so the totals are 5, 5 + 6 = 11 and 11 + 6 = 17.
INSTANTIATE_TEST_SUITE_P(
    HandMadeImages, TracePath,
    testing::Values(
        // Ends one step past the last pixel: 99 moves and the one that found nothing.
        TraceCase{"straight line of 100 pixels", Drawing(120, 5).run(10, 2, 1, 0, 100), 255,
                  {{10, 2, 0}, {109, 2, 100}}, 100},
        // The same line to the image's right edge: the walk stops at the border.
        TraceCase{"line touching the right border", Drawing(100, 3).run(0, 2, 1, 0, 100), 255,
                  {{0, 2, 0}, {99, 2, 100}}, 100},
        TraceCase{"vertical line along the left and bottom border", Drawing(3, 10).run(0, 0, 0, 1, 10), 255,
                  {{0, 0, 0}, {0, 9, 10}}, 10},
        TraceCase{"RGB pixels are three bytes apart", Drawing(20, 4, 3).run(2, 1, 1, 0, 10), 255,
                  {{2, 1, 0}, {11, 1, 10}}, 10},
        // Right then down: 18 moves, each of the two runs adds its overshoot.
        TraceCase{"one corner adds one step", Drawing(12, 12).run(0, 0, 1, 0, 10).run(9, 1, 0, 1, 9), 255,
                  {{0, 0, 0}, {9, 0, 10}, {9, 9, 20}}, 20},
        TraceCase{"two corners add two steps",
                  Drawing(12, 12).run(0, 0, 1, 0, 5).run(4, 1, 0, 1, 5).run(5, 5, 1, 0, 5), 255,
                  {{0, 0, 0}, {4, 0, 5}, {4, 5, 11}, {9, 5, 17}}, 17},
        TraceCase{"diagonal down to the right", Drawing(10, 10).run(1, 1, 1, 1, 8), 255,
                  {{1, 1, 0}, {8, 8, 8}}, 8},
        TraceCase{"diagonal up to the right", Drawing(10, 10).run(0, 9, 1, -1, 10), 255,
                  {{0, 9, 0}, {9, 0, 10}}, 10},
        // Down-right, then up-right: a V.
        TraceCase{"diagonal turning up", Drawing(10, 10).run(0, 0, 1, 1, 5).run(5, 3, 1, -1, 4), 255,
                  {{0, 0, 0}, {4, 4, 5}, {8, 0, 10}}, 10},
        // Drawn as right then down to the left; traced from the leftmost end.
        TraceCase{"traced from the end that lies leftmost",
                  Drawing(10, 10).run(6, 0, 1, 0, 3).run(5, 1, -1, 1, 4), 255,
                  {{2, 4, 0}, {6, 0, 5}, {8, 0, 8}}, 8},
        TraceCase{"lone pixel traces nothing", Drawing(5, 5).set(2, 2), 255, {}, 0},
        TraceCase{"level not in the image", Drawing(5, 5).run(0, 0, 1, 0, 5, 250), 255, {}, 0},
        TraceCase{"other levels are ignored",
                  Drawing(20, 6).run(0, 0, 1, 0, 20, 250).run(3, 2, 1, 0, 6, 240).run(0, 4, 1, 0, 20, 250), 240,
                  {{3, 2, 0}, {8, 2, 6}}, 6},
        TraceCase{"start is the top pixel of the leftmost column",
                  Drawing(10, 10).run(6, 1, 1, 0, 3).run(2, 7, 0, -1, 4), 255, {{2, 4, 0}, {2, 7, 4}}, 4}),
    [](const auto& i) { return test::caseName(i.param.what); });

TEST(TracePathRing, EndsAfterAsManyStepsAsTheImageHasPixels) {
    // A diamond: the walk comes back to its start and would go round forever.
    Drawing d(5, 5);
    // Eight pixels, with a single one in the leftmost column, so the start is (0, 2).
    d.set(0, 2).set(1, 1).set(2, 0).set(3, 1).set(4, 2).set(3, 3).set(2, 4).set(1, 3);
    const LogoPath path = tracePath(d.image(), 255);
    // The limit is 5 x 5 = 25. A side costs two moves and one overshoot, so a round takes 12
    // steps, two rounds take 24, and the limit falls at the start of the third.
    EXPECT_EQ(path.stepCount, 25u);
    ASSERT_GE(path.points.size(), 2u);
    EXPECT_EQ(path.points.back().step, 25u);
    const Points firstRound = {{0, 2, 0}, {2, 4, 3}, {4, 2, 6}, {2, 0, 9}, {0, 2, 12}};
    const Points all = pointsOf(path);
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(Points(all.begin(), all.begin() + 5), firstRound);
}

// Its corner pixel sees a neighbour right and below and so starts diagonally
// into the hole: the walk stands still and only the limit ends it.
TEST(TracePathRing, SquareRingStopsToo) {
    Drawing d(6, 6);
    d.run(0, 0, 1, 0, 6).run(0, 5, 1, 0, 6).run(0, 1, 0, 1, 4).run(5, 1, 0, 1, 4);
    const LogoPath path = tracePath(d.image(), 255);
    // 6 x 6 pixels give the limit of 36.
    EXPECT_LE(path.stepCount, 36u);
    EXPECT_GE(path.points.size(), 2u);
}

TEST(TracePath, MissingOrEmptyImageTracesNothing) {
    EXPECT_TRUE(tracePath(LineImage{}, 255).points.empty());
    Drawing d(4, 4);
    // The top row is drawn so that a tracer ignoring byteCount would find a line here; 4 x 4
    // pixels of four bytes need 64 bytes.
    d.run(0, 0, 1, 0, 4);
    LineImage truncated = d.image();
    truncated.byteCount = 4;  // only the first pixel is really there
    const LogoPath path = tracePath(truncated, 255);
    EXPECT_TRUE(path.points.empty());
}

// A plain TEST does not use the fixture of the same name, so this one sets and removes its own
// listener.
TEST(TracePath, WritesOneDebugLinePerCorner) {
    std::string log;
    setDebugOutputListener([&](const char* text) { log += text; });
    Drawing d(12, 12);
    d.run(0, 0, 1, 0, 10).run(9, 1, 0, 1, 9);
    tracePath(d.image(), 255);
    setDebugOutputListener(nullptr);
    // A line holds the corner's x / y, the direction of the leg that led there as dx-dy, and the
    // step total. The start point gets no line.
    EXPECT_EQ(log, "9 / 0, 1-0, 10\n9 / 9, 0-1, 20\n");
}

struct SparkCase {
    std::uint32_t segment;
    int random;
    bool sparks;
};

class SegmentSparks : public testing::TestWithParam<SparkCase> {};

TEST_P(SegmentSparks, DependOnlyOnTheSegmentIndex) {
    EXPECT_EQ(segmentRandom(GetParam().segment), GetParam().random);
    EXPECT_EQ(segmentSparks(GetParam().segment), GetParam().sparks);
}

// Rows sit on both sides of each change: 58 and 61 at indexes 6 and 7, 97 and 100 at 18 and 19.
// Index 38 sparks again with 162, so the answer is not one unbroken range of indexes.
INSTANTIATE_TEST_SUITE_P(EdgeCases, SegmentSparks,
                         testing::Values(SparkCase{0, 38, false}, SparkCase{6, 58, false}, SparkCase{7, 61, true},
                                         SparkCase{12, 77, true}, SparkCase{18, 97, true},
                                         SparkCase{19, 100, false}, SparkCase{38, 162, true}),
                         [](const auto& i) { return test::caseName("Segment", i.param.segment); });

TEST(SegmentSparks, FirstSevenNeverSparkAndTheNextTwelveDo) {
    for (std::uint32_t k = 0; k <= 6; ++k) EXPECT_FALSE(segmentSparks(k)) << k;
    for (std::uint32_t k = 7; k <= 18; ++k) EXPECT_TRUE(segmentSparks(k)) << k;
}

}  // namespace
}  // namespace kelm
