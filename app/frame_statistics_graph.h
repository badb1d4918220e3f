#pragma once
// The arithmetic of the F10 overlay, apart from the drawing: the ring of frame
// times, the title text and where each sample lies in the graph.
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/demo.h"

namespace kelm {

// Stores the delta at the index and moves the index on, back to 0 after 249.
void recordFrameSample(std::array<float, kFrameSampleCount>& samples, std::uint32_t& index,
                       float frameDelta);

// "FPS:  <whole frames per second> (<milliseconds>ms per frame)"; returns the length.
int formatFrameStatistics(char* buffer, std::size_t size, float frameDelta);

struct GraphPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Sample j in the overlay's space (x right 0..1, y down 0..1).
inline GraphPoint graphPoint(std::uint32_t j, float sample) {
    return {static_cast<float>(j) / 1000.0f, sample * 4.0f + 0.25f};
}

// The two line strips: the samples since the ring last wrapped (red) are
// [0, index), the older ones (olive) [index, 250).
struct GraphRuns {
    std::uint32_t newestEnd = 0;
    std::uint32_t olderBegin = 0;
};
GraphRuns graphRuns(std::uint32_t index);

}  // namespace kelm
