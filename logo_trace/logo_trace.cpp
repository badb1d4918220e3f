/*
 * Follows a line of pixels of one value through an image and records it as points joined by
 * straight runs, each with the step count reached there. tracePath finds a start, walks until the
 * line stops, picks a new direction and repeats until there is none. segmentRandom and
 * segmentSparks give a segment number a fixed pseudo-random choice.
 */
#include "logo_trace/logo_trace.h"

#include "platform/debug_output.h"

namespace kelm {

namespace {

class Matcher {
public:
    Matcher(const LineImage& image, std::uint8_t value) : image_(image), value_(value) {}

    bool operator()(std::int64_t x, std::int64_t y) const {
        // Without this test x = width would read the first pixel of the next row. Coordinates are
        // signed so that -1 can be asked for.
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return false;
        const std::size_t index =
            (static_cast<std::size_t>(y) * image_.width + static_cast<std::size_t>(x)) * image_.bytesPerPixel;
        return index < image_.byteCount && image_.pixels[index] == value_;
    }

private:
    const LineImage& image_;
    std::uint8_t value_;
};

}  // namespace

LogoPath tracePath(const LineImage& image, std::uint8_t value) {
    LogoPath path;
    if (!image.pixels || image.width == 0 || image.height == 0 || image.bytesPerPixel == 0) return path;
    const Matcher match(image, value);

    // Columns are scanned from the left, each from the top. Nothing left of the start can match,
    // so the left diagonals are not tried below.
    std::int64_t x0 = -1, y0 = -1;
    for (std::int64_t x = 0; x < image.width && x0 < 0; ++x) {
        for (std::int64_t y = 0; y < image.height; ++y) {
            if (match(x, y)) {
                x0 = x;
                y0 = y;
                break;
            }
        }
    }
    if (x0 < 0) return path;

    int dx = 0, dy = 0;
    if (match(x0 + 1, y0)) dx = 1;
    if (match(x0 - 1, y0)) dx = -1;
    if (match(x0, y0 + 1)) dy = 1;
    if (match(x0, y0 - 1)) dy = -1;
    if (match(x0 + 1, y0 - 1)) dx = 1, dy = -1;
    if (match(x0 + 1, y0 + 1)) dx = 1, dy = 1;
    // A lone pixel gives an empty path.
    if (dx == 0 && dy == 0) return path;

    path.points.push_back({static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), 0});
    std::int64_t x = x0, y = y0;
    std::uint32_t step = 0;
    // A ring has no end; no open path in the image can be longer than this.
    const std::uint64_t stepLimit = std::uint64_t(image.width) * image.height;
    for (;;) {
        bool limitReached = false;
        // The step that leaves the line is counted although the position is taken back. A run from
        // x = 0 to x = 4 ends at step 5, and three more pixels downwards end at step 9.
        do {
            x += dx;
            y += dy;
            ++step;
            ++path.stepCount;
            limitReached = step >= stepLimit;
        } while (!limitReached && match(x, y));
        if (!match(x, y)) {
            x -= dx;
            y -= dy;
        }
        if (limitReached) {
            path.points.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), step});
            break;
        }
        debugPrintf("%d / %d, %d-%d, %d\n", static_cast<int>(x), static_cast<int>(y), dx, dy,
                    static_cast<int>(step));

        // The way just come from is barred, or the walk would turn back. Later tests overwrite
        // earlier ones, so diagonals win over straight neighbours.
        int ndx = 0, ndy = 0;
        if (dx != -1 && match(x + 1, y)) ndx = 1;
        if (dx != 1 && match(x - 1, y)) ndx = -1;
        if (dy != -1 && match(x, y + 1)) ndy = 1;
        if (dy != 1 && match(x, y - 1)) ndy = -1;
        if (!(dx == -1 && dy == 1) && match(x + 1, y - 1)) ndx = 1, ndy = -1;
        if (!(dx == -1 && dy == -1) && match(x + 1, y + 1)) ndx = 1, ndy = 1;
        if (!(dx == 1 && dy == 1) && match(x - 1, y - 1)) ndx = -1, ndy = -1;
        if (!(dx == 1 && dy == -1) && match(x - 1, y + 1)) ndx = -1, ndy = 1;

        // Stored before the check for a dead end, so the line's end becomes a point too.
        path.points.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), step});
        dx = ndx;
        dy = ndy;
        if (dx == 0 && dy == 0) break;
    }
    return path;
}

// Depends on k alone, so a segment gets the same number, 0 to 32767, in each frame. Segment 6
// gives 58 and segment 7 gives 61, so of these two just 7 sparks.
int segmentRandom(std::uint32_t k) {
    const std::uint32_t state = k * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

bool segmentSparks(std::uint32_t k) { return segmentRandom(k) % 100 > 60; }

}  // namespace kelm
