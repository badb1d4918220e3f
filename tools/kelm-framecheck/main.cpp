// kelm-framecheck [--fit] [--tolerance LEVELS] REFERENCE CAPTURED: whether a
// captured frame looks like its reference. --fit first shrinks a capture that
// is a whole multiple of the reference's size (a screenshot of a larger
// window). Status 0 alike, 1 different, 2 unreadable or bad arguments.
//
// kelm-framecheck --not-black CAPTURED: whether a frame shows anything at all.
// Status 0 it does, 1 it is black, 2 unreadable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/kelm-framecheck/frame_compare.h"

namespace {

// Decides whether a captured frame matches its reference picture, or whether it shows anything at
// all, and answers through the exit status. main reads the options and both paths, loads the two
// images, optionally shrinks the capture, and lets compareFrames judge them under the tolerance.
// The --not-black mode branches off to notBlack before the options are read. Success goes to
// standard output and failures to standard error, so scripts can rely on the status alone.
constexpr const char* kUsage =
    "usage: kelm-framecheck [--fit] [--tolerance LEVELS] REFERENCE CAPTURED\n"
    "       kelm-framecheck --not-black CAPTURED\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int notBlack(const char* path) {
    using namespace kelm;
    RgbImage image;
    std::string error;
    if (!loadRgbImage(path, image, error)) {
        std::fprintf(stderr, "kelm-framecheck: %s\n", error.c_str());
        return 2;
    }
    const FrameBrightness b = measureBrightness(image);
    // The comparison is strict: of 1,000,000 pixels, 2400 lit give a share of 0.0024 and count as
    // black, while 3000 give 0.003 and pass.
    if (b.litShare < kBlackLitShare) {
        std::fprintf(stderr,
                     "kelm-framecheck: %s is black: %.2f %% of its pixels over level %d (%.2f %% needed), "
                     "the brightest at %d\n",
                     path, b.litShare * 100.0, kLitLevel, kBlackLitShare * 100.0, b.brightest);
        return 1;
    }
    std::printf("%s: not black (%.1f %% of its pixels over level %d)\n", path, b.litShare * 100.0, kLitLevel);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kelm;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--not-black") == 0) return argc == 3 ? notBlack(argv[2]) : usage();
    double tolerance = kFrameBlockTolerance;
    bool fit = false;
    int i = 1;
    // Options must come before the paths, since the loop stops at the first argument without a
    // leading --. For "--tolerance 8 a b" argc is 5 and i ends at 3, which leaves the two paths
    // the check below asks for.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--fit") == 0) {
            fit = true;
        } else if (std::strcmp(argv[i], "--tolerance") == 0 && i + 1 < argc) {
            char* end = nullptr;
            tolerance = std::strtod(argv[++i], &end);
            // Refuses an empty value, trailing text such as "6x", and negative numbers. The
            // negated comparison also catches NaN, which a plain "tolerance < 0.0" would let
            // through.
            if (end == argv[i] || *end || !(tolerance >= 0.0)) return usage();
        } else {
            return usage();
        }
    }
    if (argc - i != 2) return usage();
    const char* referencePath = argv[i];
    const char* capturedPath = argv[i + 1];
    RgbImage reference;
    RgbImage captured;
    std::string error;
    if (!loadRgbImage(referencePath, reference, error) || !loadRgbImage(capturedPath, captured, error)) {
        std::fprintf(stderr, "kelm-framecheck: %s\n", error.c_str());
        return 2;
    }
    RgbImage shrunk;
    // A 1280x720 capture against a 640x360 reference shrinks by 2. If shrinkToSize returns false
    // the capture keeps its own size, and the sameSize check below reports it.
    if (fit && (captured.width != reference.width || captured.height != reference.height) &&
        shrinkToSize(captured, reference.width, reference.height, shrunk)) {
        captured = std::move(shrunk);
    }
    const FrameComparison c = compareFrames(reference, captured, tolerance);
    if (!c.sameSize) {
        std::fprintf(stderr, "kelm-framecheck: %s is %dx%d, its reference %s %dx%d\n", capturedPath, captured.width,
                     captured.height, referencePath, reference.width, reference.height);
        return 1;
    }
    // One block over the tolerance is enough to fail, however low the mean of the whole frame is.
    if (c.blocksOver > 0) {
        std::fprintf(stderr,
                     "kelm-framecheck: %s differs from %s: %d of %d blocks of %dx%d over %.1f levels, the worst "
                     "by %.1f at x %d, y %d from the top left\n",
                     capturedPath, referencePath, c.blocksOver, c.blocks, kFrameBlockSide, kFrameBlockSide,
                     tolerance, c.worstBlockMean, c.worstX, c.worstY);
        return 1;
    }
    std::printf("%s: alike (worst block %.2f levels of %.1f allowed; %.3f levels on average over the frame)\n",
                capturedPath, c.worstBlockMean, tolerance, c.frameMean);
    return 0;
}
