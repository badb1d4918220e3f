/*
 * Finds the cells of a texture's grid that change the picture when the quad is added, and turns
 * them into corners to draw. cellsThatAdd scans the texels and gives the cells; hullOf and
 * polygonsOf each take such a list, the first for one convex outline, the second for separate
 * rectangles that share corners where they meet. Nothing is kept between calls, and an empty list
 * of cells gives an empty result from both.
 */
#include "layers/additive_cells.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// The texels that bilinear filtering reads from inside [from, to) of texture
// coordinate, as texel indices before wrapping.
void reach(int cell, int cells, int size, int& first, int& last) {
    // Texel centres lie at half positions, hence the - 0.5; the + 1 on last takes in the
    // right-hand texel of the last filtered pair. Cell 0 of 4 over 16 texels runs from -0.5 to
    // 3.5, so first is -1 and last is 4.
    const double from = static_cast<double>(cell) / cells * size - 0.5;
    const double to = static_cast<double>(cell + 1) / cells * size - 0.5;
    first = static_cast<int>(std::floor(from));
    last = static_cast<int>(std::floor(to)) + 1;
}

// The remainder of a negative number is negative in C++, so size is added before a second
// remainder: with size 16, -1 becomes 15 and 16 becomes 0.
int wrap(int i, int size) { return ((i % size) + size) % size; }

}  // namespace

std::vector<TextureCell> cellsThatAdd(const std::vector<std::uint8_t>& pixels, int width, int height,
                                      int channels, int cellsPerSide, const float maxColour[3]) {
    std::vector<TextureCell> cells;
    // The sizes are tested for being positive first, because the byte count is then worked out
    // unsigned. Unusable input gives the same empty list as a texture that adds nothing.
    if (width <= 0 || height <= 0 || cellsPerSide <= 0 || (channels != 3 && channels != 4) ||
        pixels.size() < static_cast<std::size_t>(width) * height * channels)
        return cells;
    // A texel level v adds round(colour * v) levels (the framebuffer rounds to
    // nearest): nothing while colour * v stays below one half.
    int quiet[3];
    for (int c = 0; c < 3; ++c) {
        const float colour = std::min(1.0f, std::max(0.0f, maxColour[c]));
        // The highest level that still adds nothing: 0 for a colour of 1, and ceil(2) - 1 = 1 for
        // 0.25, as 2 * 0.25 is already a half. A colour of 0 gives 255, which no byte exceeds. The
        // loop below lowers a value that float rounding left too high.
        quiet[c] = colour > 0.0f ? static_cast<int>(std::ceil(0.5f / colour)) - 1 : 255;
        while (quiet[c] >= 0 && colour * static_cast<float>(quiet[c]) >= 0.5f) --quiet[c];
    }
    for (int row = 0; row < cellsPerSide; ++row) {
        int y0 = 0, y1 = 0;
        reach(row, cellsPerSide, height, y0, y1);
        for (int column = 0; column < cellsPerSide; ++column) {
            int x0 = 0, x1 = 0;
            reach(column, cellsPerSide, width, x0, x1);
            bool adds = false;
            for (int y = y0; y <= y1 && !adds; ++y)
                for (int x = x0; x <= x1 && !adds; ++x) {
                    const std::uint8_t* p =
                        &pixels[(static_cast<std::size_t>(wrap(y, height)) * width + wrap(x, width)) * channels];
                    // A fourth channel is never looked at. One texel over the limit settles the
                    // cell and ends both texel loops.
                    for (int c = 0; c < 3; ++c) adds = adds || p[c] > quiet[c];
                }
            if (adds) cells.push_back({column, row});
        }
    }
    return cells;
}

std::vector<GridCorner> hullOf(const std::vector<TextureCell>& cells) {
    std::vector<GridCorner> points;
    points.reserve(cells.size() * 4);
    for (const TextureCell& c : cells)
        for (int dc = 0; dc < 2; ++dc)
            for (int dr = 0; dr < 2; ++dr) points.push_back({c.column + dc, c.row + dr});
    std::sort(points.begin(), points.end(), [](const GridCorner& a, const GridCorner& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
    // Neighbouring cells share corners, and unique drops only equal neighbours, so it relies on
    // the sort above. One cell already leaves four points, so only an empty list returns at the
    // next line.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return points;
    // Andrew's monotone chain; collinear corners are dropped.
    const auto turn = [](const GridCorner& o, const GridCorner& a, const GridCorner& b) {
        // Positive when o, a, b turn counter-clockwise, 0 when they are in line: (0,0), (1,0),
        // (1,1) gives 1.
        return static_cast<long long>(a.column - o.column) * (b.row - o.row) -
               static_cast<long long>(a.row - o.row) * (b.column - o.column);
    };
    std::vector<GridCorner> hull(points.size() * 2);
    std::size_t k = 0;
    for (const GridCorner& p : points) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    // Keeps the way back from popping the rightmost point, where the first chain ended.
    const std::size_t lower = k + 1;
    for (std::size_t i = points.size() - 1; i > 0; --i) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);  // the last repeats the first
    return hull;
}

std::vector<std::vector<GridCorner>> polygonsOf(const std::vector<TextureCell>& cells) {
    std::vector<std::vector<GridCorner>> out;
    int columns = 0, rows = 0;
    for (const TextureCell& c : cells) {
        if (c.column < 0 || c.row < 0) return out;
        columns = std::max(columns, c.column + 1);
        rows = std::max(rows, c.row + 1);
    }
    std::vector<std::uint8_t> filled(static_cast<std::size_t>(columns) * rows, 0);
    for (const TextureCell& c : cells) filled[static_cast<std::size_t>(c.row) * columns + c.column] = 1;
    const auto at = [&](int column, int row) {
        return row >= 0 && row < rows && column >= 0 && column < columns &&
               filled[static_cast<std::size_t>(row) * columns + column] != 0;
    };
    // Whether a run of the row begins or ends at corner column x.
    const auto edgeAt = [&](int x, int row) { return at(x - 1, row) != at(x, row); };

    struct Stack {
        int column0, row0, column1, row1;
    };
    std::vector<Stack> stacks;
    std::vector<Stack> open;  // the stacks that reach the row being walked
    // Goes one row past the last: that row has no runs, so the stacks still open are closed there.
    for (int row = 0; row <= rows; ++row) {
        std::vector<Stack> next;
        for (int column = 0; row < rows && column < columns;) {
            if (!at(column, row)) {
                ++column;
                continue;
            }
            const int begin = column;
            while (column < columns && at(column, row)) ++column;
            Stack run{begin, row, column, row + 1};
            for (Stack& o : open)
                if (o.column0 == begin && o.column1 == column) {
                    run.row0 = o.row0;
                    // A real row1 is at least 1, so -1 can mark a stack that its longer copy
                    // replaces.
                    o.row1 = -1;  // grows on as this run
                    break;
                }
            next.push_back(run);
        }
        for (const Stack& o : open)
            if (o.row1 != -1) stacks.push_back(o);
        open = std::move(next);
    }
    // Stacks are closed in the order they end; this puts them by top row, then by left column.
    std::sort(stacks.begin(), stacks.end(), [](const Stack& a, const Stack& b) {
        return a.row0 != b.row0 ? a.row0 < b.row0 : a.column0 < b.column0;
    });
    for (const Stack& r : stacks) {
        // Along the top side (the row above), down the right, back along the
        // bottom side (the row below) and up the left.
        std::vector<GridCorner> p;
        p.push_back({r.column0, r.row0});
        // The ends of the side are left out, as they are pushed anyway. With cells (0,0), (1,0)
        // and (0,1), the upper polygon gets the extra corner (1,1) on its bottom side, where the
        // run below ends.
        for (int x = r.column0 + 1; x < r.column1; ++x)
            if (edgeAt(x, r.row0 - 1)) p.push_back({x, r.row0});
        p.push_back({r.column1, r.row0});
        p.push_back({r.column1, r.row1});
        for (int x = r.column1 - 1; x > r.column0; --x)
            if (edgeAt(x, r.row1)) p.push_back({x, r.row1});
        p.push_back({r.column0, r.row1});
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace kelm
