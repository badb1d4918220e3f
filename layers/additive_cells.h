#pragma once
// A textured quad added to the picture changes nothing where its texels, times
// its colour, round to level 0. Cut into a grid of cells, only the cells that
// add something need drawing: the others' fragments would add exactly 0.
#include <cstdint>
#include <vector>

namespace kelm {

struct TextureCell {
    int column = 0;  // along s
    int row = 0;     // along t
    bool operator==(const TextureCell&) const = default;
};

// A corner of the cell grid: texture coordinates column / cellsPerSide, row / cellsPerSide.
struct GridCorner {
    int column = 0;
    int row = 0;
    bool operator==(const GridCorner&) const = default;
};

// The cells of a cellsPerSide x cellsPerSide grid over texture coordinates 0
// to 1 in which some texel that bilinear filtering (wrapping around) can reach
// from inside the cell, times the colour, comes to half a level or more in a
// channel. pixels: width x height, `channels` bytes per texel (3 or 4), the
// first row at t = 0. maxColour: the largest colour the quad is drawn in.
std::vector<TextureCell> cellsThatAdd(const std::vector<std::uint8_t>& pixels, int width, int height,
                                      int channels, int cellsPerSide, const float maxColour[3]);

// The convex polygon round the cells, counter-clockwise in (s, t) from the
// corner with the smallest column (then row); empty for no cells. Drawn as
// one fan it covers every cell with a few large triangles: the software
// rasteriser pays per triangle and tile it touches far more than per pixel
// that adds 0.
std::vector<GridCorner> hullOf(const std::vector<TextureCell>& cells);

// The cells as a few polygons, each a rectangle of the cell grid (a run of
// cells in a row, stacked over the rows below while the run stays the same),
// with its corners counter-clockwise in (s, t) from the top left and, on its
// top and bottom sides, a corner wherever a run of the row above or below
// begins or ends. So where two polygons meet, they meet corner to corner,
// never a corner of one inside a side of the other, and drawn as fans they
// fill every cell once, without gap or overlap: for a shape full of holes
// (the rays' spokes), far less than its hull.
std::vector<std::vector<GridCorner>> polygonsOf(const std::vector<TextureCell>& cells);

}  // namespace kelm
