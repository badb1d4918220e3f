#pragma once
// What the benchmark measures and how it sums it up: which frames of a section
// it draws, and the median, 95th percentile and worst of their times. No GL.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelm {

// The frames drawn of the milliseconds startMs to endMs (inclusive): the first
// millisecond, then the middle of each of `count` equal parts of the range, so
// that the whole range is seen, not only its beginning. Ascending, no repeats;
// a range shorter than count gives fewer frames.
std::vector<std::uint32_t> sectionSampleTimes(std::uint32_t startMs, std::uint32_t endMs, int count);

// Median of a list (mean of the middle two for an even count); 0 for none.
double medianOf(std::vector<double> samples);
// The nearest-rank percentile (0 < p <= 100): the smallest sample that at
// least p % of the samples do not exceed; 0 for none.
double percentileOf(std::vector<double> samples, double p);

// One drawn frame: its wall time, the main thread's CPU time and the CPU time
// of all the program's threads (the rasteriser's included): the work, which a
// busy machine stretches far less than the wall time.
struct FrameSample {
    double wallMs = 0.0;
    double mainCpuMs = 0.0;
    double workMs = 0.0;
};

struct FrameSummary {
    std::size_t frames = 0;
    double medianMs = 0.0;
    double p95Ms = 0.0;
    double worstMs = 0.0;
    double firstMs = 0.0;      // the first frame: the one right after the change of layers
    double cpuMedianMs = 0.0;  // main thread's CPU time per frame
    double workMedianMs = 0.0; // all threads' CPU time per frame
    // Share of the frames' time the main thread was busy: submission, setup and
    // waiting in the driver's own code; what more rasterising threads cannot shorten.
    double serialShare = 0.0;
};

// The frames in drawing order (the first is the first frame).
FrameSummary summariseFrames(const std::vector<FrameSample>& frames);

struct BenchmarkSectionReport {
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;
    std::string layers;
    FrameSummary frames;
    std::vector<FrameSample> samples;  // each frame, in drawing order, for pairing runs frame by frame
    // One more frame in the middle of the section with the GL work finished
    // around each layer: each layer's own cost in slot order (names as in
    // layers), and that frame's whole time.
    std::vector<double> layerMs;
    double profileMs = 0.0;
};

struct BenchmarkReport {
    int width = 0;
    int height = 0;
    int samples = 0;           // of the window's multisampling
    std::string rasterThreads; // LP_NUM_THREADS as set, or "default"
    std::vector<BenchmarkSectionReport> sections;
    FrameSummary all;
    double loadingMs = 0.0;
    std::uint64_t loadingFrames = 0;
    double loadingSleptMs = 0.0;
    std::size_t loadingPrefetched = 0;  // textures decoded ahead on a second thread
    double postProcessingMs = 0.0;  // closing phase with every controller at 0
    double plainCopyMs = 0.0;
    double peakMemoryMb = 0.0;
};

// The section whose first frame took longest (its index), or -1 when none has frames.
int slowestSectionChange(const BenchmarkReport& report);

void printBenchmarkTable(const BenchmarkReport& report, std::FILE* out);
void writeBenchmarkJson(const BenchmarkReport& report, std::FILE* out);

}  // namespace kelm
