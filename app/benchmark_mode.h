#pragma once
// Benchmark mode: each section of the timeline (the stretch between two
// schedule boundaries) is drawn at its first millisecond and at frames spread
// over its whole range, with a driven clock and as fast as possible; the table
// gives milliseconds per frame per section (median, 95th percentile, worst, the
// first frame) and the main thread's share. Also the loading phase against its
// own sleeps, and the post-processing closing phase against a plain copy.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/benchmark_stats.h"
#include "app/benchmark_turns.h"
#include "app/performance_counter.h"

namespace kelm {

class Demo;

struct BenchmarkSection {
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;  // inclusive
    std::string layers;       // names active at the start
    std::vector<FrameSample> frames;
    std::vector<double> layerMs;  // the profile frame: each layer's draw, in slot order
    double profileMs = 0.0;       // that frame whole
};

// Sections between the distinct boundaries (starts and ends + 1) of the schedule.
std::vector<BenchmarkSection> scheduleSections(const Demo& demo);

// The system counter, adding up the time spent in sleeps.
class SleepMeasuringCounter : public PerformanceCounter {
public:
    std::int64_t frequency() override { return systemCounter().frequency(); }
    std::int64_t count() override { return systemCounter().count(); }
    void sleepMs(unsigned ms) override;
    double sleptMs() const { return slept_; }

private:
    double slept_ = 0.0;
};

// CPU time of the calling thread, and of the whole process, in milliseconds.
double threadCpuMs();
double processCpuMs();

class FrameBenchmark {
public:
    static constexpr int kFramesPerSection = 30;

    explicit FrameBenchmark(Demo& demo);
    PerformanceCounter& counter() { return counter_; }
    // Takes turns with another run through the FIFOs of folder (see benchmark_turns.h).
    bool takeTurns(const std::string& folder, std::string& error) { return turns_.open(folder, error); }
    // After loading, right before the run of startMs to the demo's last millisecond.
    void begin(std::uint32_t startMs);
    // After each frame is presented.
    void onAfterPresent();
    // Around each layer's draw (Demo::drawFrame); only the profile frame of a
    // section finishes the GL work on each side to time the layer alone.
    void onLayerDraw(bool begins);
    BenchmarkReport report() const;

private:
    void aimAt(std::uint32_t ms);

    struct Sample {
        std::size_t section;
        std::uint32_t ms;
        bool profile;  // an extra frame, timed layer by layer and kept out of the statistics
    };

    Demo& demo_;
    ManualCounter counter_;
    BenchmarkTurns turns_;
    std::vector<BenchmarkSection> sections_;
    std::vector<Sample> plan_;
    std::size_t next_ = 0;
    bool profiling_ = false;
    std::vector<double> layerMs_;
    std::chrono::steady_clock::time_point layerStart_;
    std::chrono::steady_clock::time_point last_;
    double lastCpuMs_ = 0.0;
    double lastWorkMs_ = 0.0;
};

// Closing phase of the post-processing layer with every controller at 0,
// against a plain full-screen copy of the screen target, in milliseconds.
// False when there is no post-processing layer to measure.
bool benchmarkPostProcessing(Demo& demo, double& closingMs, double& copyMs);

}  // namespace kelm
