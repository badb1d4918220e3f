/*
 * Checks the functions that turn a texture into shapes for additive drawing: cellsThatAdd picks
 * the grid cells that can brighten the picture, hullOf wraps cells in one convex polygon, and
 * polygonsOf splits them into stacked runs. Each is fed its own input here, so a failure points to
 * one function. Corners are grid lines, not cells: cell {2, 1} reaches from corner {2, 1} to
 * corner {3, 2}. The last test generates shapes and checks properties instead of fixed answers.
 */
#include "layers/additive_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kelm {
namespace {

TEST(AdditiveCells, OnlyCellsThatReachATexelBrightEnoughAreKept) {
    // An 8 x 8 texture in 2 x 2 cells: bilinear filtering from inside cell 0
    // reads texels 7 (wrapped), 0 to 4, from inside cell 1 texels 3 to 7 and
    // 0 (wrapped). A texel v in a channel of colour c adds round(c v) levels.
    const float rays[3] = {0.3f, 0.2f, 0.08f};
    const float dark[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        int x, y, channel, value;
        const float* colour;
        std::vector<TextureCell> cells;
    } cases[] = {
        {"red 2 adds 0.6 of a level", 5, 5, 0, 2, rays, {{1, 1}}},
        {"red 1 adds 0.3: nothing", 5, 5, 0, 1, rays, {}},
        {"blue 6 adds 0.48: nothing", 5, 5, 2, 6, rays, {}},
        {"blue 7 adds 0.56", 5, 5, 2, 7, rays, {{1, 1}}},
        {"texel 1 is read from cell 0 only", 1, 6, 1, 3, rays, {{0, 1}}},
        {"the corner texel is read from every cell", 0, 0, 1, 3, rays, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"a black colour adds nothing", 5, 5, 0, 255, dark, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> rgb(8 * 8 * 3, 0);
        // One byte is set per case, so the cells returned are due to that texel alone. Texel (5,
        // 5) in red is byte (5 * 8 + 5) * 3 = 135.
        rgb[(c.y * 8 + c.x) * 3 + c.channel] = static_cast<std::uint8_t>(c.value);
        // The order of the cells counts as well: row by row, columns ascending.
        EXPECT_EQ(cellsThatAdd(rgb, 8, 8, 3, 2, c.colour), c.cells) << c.what;
    }
}

TEST(AdditiveCells, FourBytesPerTexelAndNoCellsForBadInput) {
    std::vector<std::uint8_t> rgba(8 * 8 * 4, 0);
    // Texel (2, 2) is read from cell {0, 0} only. The alpha byte below sits in cell {1, 1}, which
    // would join the result if alpha counted.
    rgba[(2 * 8 + 2) * 4 + 0] = 200;
    rgba[(5 * 8 + 5) * 4 + 3] = 255;  // alpha is not added
    const float white[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(cellsThatAdd(rgba, 8, 8, 4, 2, white), (std::vector<TextureCell>{{0, 0}}));
    EXPECT_TRUE(cellsThatAdd(rgba, 8, 8, 4, 0, white).empty());
    // 10 bytes where 8 * 8 * 4 = 256 are needed: a short buffer gives no cells.
    EXPECT_TRUE(cellsThatAdd(std::vector<std::uint8_t>(10), 8, 8, 4, 2, white).empty());
}

TEST(AdditiveCells, HullIsTheConvexPolygonRoundTheCellsCounterClockwise) {
    struct Case {
        const char* what;
        std::vector<TextureCell> cells;
        std::vector<GridCorner> hull;
    } cases[] = {
        {"no cells", {}, {}},
        {"one cell: its corners", {{2, 1}}, {{2, 1}, {3, 1}, {3, 2}, {2, 2}}},
        {"a row: the corners between cells drop out", {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {3, 0}, {3, 1}, {0, 1}}},
        {"an L: the notch is bridged", {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 2}}},
        {"two apart: one polygon round both", {{0, 0}, {3, 2}}, {{0, 0}, {1, 0}, {4, 2}, {4, 3}, {3, 3}, {0, 1}}},
    };
    // The starting corner is compared too: lowest row first, then lowest column in it. In the L
    // the side from {2, 1} to {1, 2} cuts across the missing cell {1, 1}.
    for (const Case& c : cases) EXPECT_EQ(hullOf(c.cells), c.hull) << c.what;
}

// A corner that touches the middle of another polygon's side can leave cracks or doubled pixels
// when drawn. So the T's bar carries {2, 1} and {1, 1} on its lower side, though they bend nothing
// there.
TEST(AdditiveCells, PolygonsAreStackedRunsWithCornersWhereNeighboursMeet) {
    using Polygon = std::vector<GridCorner>;
    struct Case {
        const char* what;
        std::vector<TextureCell> cells;
        std::vector<Polygon> polygons;
    } cases[] = {
        {"no cells", {}, {}},
        {"one cell", {{2, 1}}, {{{2, 1}, {3, 1}, {3, 2}, {2, 2}}}},
        {"a run of three", {{0, 0}, {1, 0}, {2, 0}}, {{{0, 0}, {3, 0}, {3, 1}, {0, 1}}}},
        {"the same run on two rows: one stack", {{1, 0}, {2, 0}, {1, 1}, {2, 1}}, {{{1, 0}, {3, 0}, {3, 2}, {1, 2}}}},
        {"a T: the bar has corners where the stem meets it",
         {{0, 0}, {1, 0}, {2, 0}, {1, 1}},
         {{{0, 0}, {3, 0}, {3, 1}, {2, 1}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
        {"an upside-down T: the base has them on top",
         {{1, 0}, {0, 1}, {1, 1}, {2, 1}},
         {{{1, 0}, {2, 0}, {2, 1}, {1, 1}}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {0, 2}}}},
        {"two runs on a row, one below: the row below is cut at both",
         {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}},
         {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
          {{2, 0}, {3, 0}, {3, 1}, {2, 1}},
          {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {0, 2}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(polygonsOf(c.cells), c.polygons) << c.what;
}

// Over shapes of all kinds: the polygons cover each cell once, and no corner of
// one lies inside a side of another (they meet corner to corner).
TEST(AdditiveCells, PolygonsTileTheCellsWithoutTJunctions) {
    // A fixed seed makes the same 200 shapes on every run, so a reported shape number can be
    // reproduced.
    std::uint32_t seed = 12345;
    // The high half is used because the low bits of such a generator repeat after short periods.
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int shape = 0; shape < 200; ++shape) {
        constexpr int kSide = 12;
        std::vector<TextureCell> cells;
        // From 20 to 89 percent of the cells filled, so both scattered and nearly solid shapes
        // occur.
        const unsigned density = 20 + next() % 70;
        for (int row = 0; row < kSide; ++row)
            for (int column = 0; column < kSide; ++column)
                if (next() % 100 < density) cells.push_back({column, row});
        const std::vector<std::vector<GridCorner>> polygons = polygonsOf(cells);
        std::vector<int> covered(kSide * kSide, 0);
        for (const auto& p : polygons) {
            ASSERT_GE(p.size(), 4u);
            // The bounds start inside out, so the first corner sets them all. The box stands for
            // the polygon because each is expected to be a rectangle, extra corners lying on its
            // sides.
            int c0 = kSide, r0 = kSide, c1 = 0, r1 = 0;
            for (const GridCorner& g : p) {
                c0 = std::min(c0, g.column), c1 = std::max(c1, g.column);
                r0 = std::min(r0, g.row), r1 = std::max(r1, g.row);
            }
            // The upper bounds are excluded: corners 1 to 3 enclose cells 1 and 2.
            for (int row = r0; row < r1; ++row)
                for (int column = c0; column < c1; ++column) ++covered[row * kSide + column];
        }
        std::vector<int> wanted(kSide * kSide, 0);
        for (const TextureCell& c : cells) wanted[c.row * kSide + c.column] = 1;
        // A gap shows as 0 where 1 is wanted, an overlap as 2, and a cell outside the shape as 1
        // where 0 is wanted.
        ASSERT_EQ(covered, wanted) << "shape " << shape;
        for (const auto& p : polygons)
            for (std::size_t i = 0; i < p.size(); ++i) {
                // The remainder closes the polygon, joining its last corner to the first.
                const GridCorner a = p[i], b = p[(i + 1) % p.size()];
                for (const auto& q : polygons)
                    for (const GridCorner& g : q) {
                        // Strictly between the ends, so shared corners pass: on the side {0, 1} to
                        // {3, 1}, {1, 1} fails and {3, 1} does not. Only level and upright sides
                        // are tested.
                        const bool inside = (a.row == b.row && g.row == a.row &&
                                             std::min(a.column, b.column) < g.column &&
                                             g.column < std::max(a.column, b.column)) ||
                                            (a.column == b.column && g.column == a.column &&
                                             std::min(a.row, b.row) < g.row && g.row < std::max(a.row, b.row));
                        ASSERT_FALSE(inside) << "shape " << shape << ": corner " << g.column << "," << g.row
                                             << " inside the side " << a.column << "," << a.row << " to "
                                             << b.column << "," << b.row;
                    }
            }
    }
}

}  // namespace
}  // namespace kelm
