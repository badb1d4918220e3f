/*
 * Picks the grid cells of a texture that can brighten an additive target, then wraps them in a
 * convex polygon. cellsThatAdd turns the colour into one threshold per channel and tests the
 * texels each cell can reach through filtering; hullOf takes such cells and works on their corners
 * in the same grid units. Neither keeps state, and unusable input to the first gives an empty
 * list, which gives an empty hull.
 */
#include "layers/additive_cells.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// The texels that bilinear filtering reads from inside [from, to) of texture
// coordinate, as texel indices before wrapping.
void reach(int cell, int cells, int size, int& first, int& last) {
    // Texel centres lie at halves, so the shift by 0.5 yields the lower texel of the filtering
    // pair. With 4 cells over 16 texels, cell 0 spans -0.5 to 3.5 and reaches texels -1 to 4.
    const double from = static_cast<double>(cell) / cells * size - 0.5;
    const double to = static_cast<double>(cell + 1) / cells * size - 0.5;
    first = static_cast<int>(std::floor(from));
    last = static_cast<int>(std::floor(to)) + 1;
}

// The remainder of a negative number is negative in C++, hence the second step: -1 with size 16
// becomes 15.
int wrap(int i, int size) { return ((i % size) + size) % size; }

}  // namespace

std::vector<TextureCell> cellsThatAdd(const std::vector<std::uint8_t>& pixels, int width, int height,
                                      int channels, int cellsPerSide, const float maxColour[3]) {
    std::vector<TextureCell> cells;
    if (width <= 0 || height <= 0 || cellsPerSide <= 0 || (channels != 3 && channels != 4) ||
        pixels.size() < static_cast<std::size_t>(width) * height * channels)
        return cells;
    // A texel level v adds round(colour * v) levels (the framebuffer rounds to
    // nearest): nothing while colour * v stays below one half.
    int quiet[3];
    for (int c = 0; c < 3; ++c) {
        const float colour = std::min(1.0f, std::max(0.0f, maxColour[c]));
        // The highest level that still adds nothing: colour 0.25 gives ceil(2) - 1 = 1, as level 2
        // already reaches one half. Colour 0 gives 255, which no byte exceeds.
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
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // One cell already has four distinct corners, so only an empty list ends here.
    if (points.size() < 3) return points;
    // Andrew's monotone chain; collinear corners are dropped.
    const auto turn = [](const GridCorner& o, const GridCorner& a, const GridCorner& b) {
        // Positive when o, a, b turn counter-clockwise, zero when they lie on one line.
        return static_cast<long long>(a.column - o.column) * (b.row - o.row) -
               static_cast<long long>(a.row - o.row) * (b.column - o.column);
    };
    std::vector<GridCorner> hull(points.size() * 2);
    std::size_t k = 0;
    for (const GridCorner& p : points) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    // The second chain may not pop the first one's last corner, where it starts.
    const std::size_t lower = k + 1;
    for (std::size_t i = points.size() - 1; i > 0; --i) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);  // the last repeats the first
    return hull;
}

}  // namespace kelm
