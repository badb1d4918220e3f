#pragma once
// Benchmark mode: each section of the timeline (the stretch between two
// schedule boundaries) is rendered with a fixed step as fast as possible, and
// a table of milliseconds per frame is printed; also the loading phase against
// its own sleeps, and the post-processing closing phase against a plain copy.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/performance_counter.h"

namespace kelm {

class Demo;

struct BenchmarkSection {
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;  // inclusive
    std::string layers;       // names active at the start
    std::vector<double> frameMs;
};

// Sections between the distinct boundaries (starts and ends + 1) of the schedule.
std::vector<BenchmarkSection> scheduleSections(const Demo& demo);

// Median and worst of a list of samples (0 for none).
double medianOf(std::vector<double> samples);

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

class FrameBenchmark {
public:
    static constexpr int kFramesPerSection = 30;
    static constexpr int kStepsPerSecond = 60;

    explicit FrameBenchmark(Demo& demo);
    PerformanceCounter& counter() { return counter_; }
    void begin();  // after loading, right before the run
    void onBeforePresent();
    void printTable(std::FILE* out) const;

private:
    Demo& demo_;
    ManualCounter counter_;
    std::vector<BenchmarkSection> sections_;
    std::size_t current_ = 0;
    std::chrono::steady_clock::time_point last_;
};

// Closing phase of the post-processing layer with every controller at 0,
// against a plain full-screen copy of the screen target; prints both.
void benchmarkPostProcessing(Demo& demo, std::FILE* out);

}  // namespace kelm
