// kelm-framecheck REFERENCE CAPTURED [--tolerance LEVELS]: whether a captured
// frame looks like its reference. Status 0 alike, 1 different, 2 unreadable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/kelm-framecheck/frame_compare.h"

namespace {

int usage() {
    std::fputs("usage: kelm-framecheck REFERENCE.png CAPTURED.png [--tolerance LEVELS]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kelm;
    if (argc != 3 && argc != 5) return usage();
    double tolerance = kFrameBlockTolerance;
    if (argc == 5) {
        char* end = nullptr;
        tolerance = std::strtod(argv[4], &end);
        if (std::strcmp(argv[3], "--tolerance") != 0 || end == argv[4] || *end || !(tolerance >= 0.0))
            return usage();
    }
    RgbImage reference;
    RgbImage captured;
    std::string error;
    if (!loadRgbImage(argv[1], reference, error) || !loadRgbImage(argv[2], captured, error)) {
        std::fprintf(stderr, "kelm-framecheck: %s\n", error.c_str());
        return 2;
    }
    const FrameComparison c = compareFrames(reference, captured, tolerance);
    if (!c.sameSize) {
        std::fprintf(stderr, "kelm-framecheck: %s is %dx%d, its reference %s %dx%d\n", argv[2], captured.width,
                     captured.height, argv[1], reference.width, reference.height);
        return 1;
    }
    if (c.blocksOver > 0) {
        std::fprintf(stderr,
                     "kelm-framecheck: %s differs from %s: %d of %d blocks of %dx%d over %.1f levels, the worst "
                     "by %.1f at x %d, y %d from the top left\n",
                     argv[2], argv[1], c.blocksOver, c.blocks, kFrameBlockSide, kFrameBlockSide, tolerance,
                     c.worstBlockMean, c.worstX, c.worstY);
        return 1;
    }
    std::printf("%s: alike (worst block %.2f levels of %.1f allowed)\n", argv[2], c.worstBlockMean, tolerance);
    return 0;
}
