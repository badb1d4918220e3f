#include "layers/additive_cells.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// The texels that bilinear filtering reads from inside [from, to) of texture
// coordinate, as texel indices before wrapping.
void reach(int cell, int cells, int size, int& first, int& last) {
    const double from = static_cast<double>(cell) / cells * size - 0.5;
    const double to = static_cast<double>(cell + 1) / cells * size - 0.5;
    first = static_cast<int>(std::floor(from));
    last = static_cast<int>(std::floor(to)) + 1;
}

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

}  // namespace kelm
