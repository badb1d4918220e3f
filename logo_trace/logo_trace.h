#pragma once
// Polylines traced out of a line image: one-pixel-wide paths, each marked by
// its own red level. Every point carries its tracing step from the path's
// start, so one progress value reveals all paths at the same pace.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelm {

struct LogoPoint {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t step = 0;
};

// The start point, every corner and the end point, in tracing order: either
// empty or at least two points.
struct LogoPath {
    std::vector<LogoPoint> points;
    std::uint32_t stepCount = 0;
};

// Pixels as the texture manager keeps them: rows top first, 3 or 4 bytes each.
struct LineImage {
    const std::uint8_t* pixels = nullptr;
    std::size_t byteCount = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytesPerPixel = 4;
};

// Follows the path of pixels whose red byte equals value, starting at the
// first match scanning columns left to right, each top to bottom. Pixels
// outside the image never match; a closed ring stops after as many steps as
// the image has pixels.
LogoPath tracePath(const LineImage& image, std::uint8_t value);

// Segment k of a path (from point k to k + 1) throws sparks when the first
// output of the generator seeded with k, modulo 100, exceeds 60.
int segmentRandom(std::uint32_t k);
bool segmentSparks(std::uint32_t k);

}  // namespace kelm
