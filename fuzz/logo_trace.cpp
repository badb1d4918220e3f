// Traces arbitrary pixels as a logo line image: the tracer must stay inside
// the pixel data, stop on every input (rings included) and return a path that
// the logo layer can draw (no points or at least two, steps increasing).
#include <cstdint>
#include <cstring>
#include <vector>

#include "logo_trace/logo_trace.h"
#include "platform/debug_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Header: width, height (one byte each, 1..64), bytes per pixel (3 or 4),
    // the level; then pixels, short data being cut, not padded.
    if (size < 4) return 0;
    static const bool quiet = [] {
        kelm::setDebugOutputListener([](const char*) {});
        return true;
    }();
    (void)quiet;
    const std::uint32_t width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    const std::uint32_t bpp = data[2] % 2 ? 4 : 3;
    const std::uint8_t level = data[3];
    // A heap copy of exactly the given bytes, so the sanitizer sees any overread.
    std::vector<std::uint8_t> pixels(data + 4, data + size);
    kelm::LineImage image{pixels.empty() ? nullptr : pixels.data(), pixels.size(), width, height, bpp};
    const kelm::LogoPath path = kelm::tracePath(image, level);
    if (path.points.size() == 1) __builtin_trap();
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        const kelm::LogoPoint& p = path.points[i];
        if (p.x >= width || p.y >= height) __builtin_trap();
        if (i > 0 && p.step <= path.points[i - 1].step) __builtin_trap();
    }
    if (!path.points.empty() && path.points.back().step != path.stepCount) __builtin_trap();
    if (path.stepCount > width * height) __builtin_trap();
    return 0;
}
