/*
 * Each tick measures the time since reset() and adds the step to the running time only when told
 * to advance, so a pause freezes now() while frameDelta() goes on changing.
 */
#pragma once
// Demo time: wall-clock time that passes while running, plus a start offset.
#include <cstdint>

#include "app/performance_counter.h"

namespace kelm {

class DemoClock {
public:
    explicit DemoClock(PerformanceCounter& counter = systemCounter()) : counter_(&counter) {}

    // Call it before reset(), which takes the frequency and start count from the counter set here.
    void setCounter(PerformanceCounter& counter) { counter_ = &counter; }
    PerformanceCounter& counter() const { return *counter_; }

    void reset(float startSeconds);
    void tick(bool advance);
    float now() const;
    float frameDelta() const { return delta_; }
    void setRunningTime(float seconds) { runningTime_ = seconds; }
    float startOffset() const { return offset_; }

private:
    PerformanceCounter* counter_;
    float offset_ = 0.0f;
    std::int64_t frequency_ = 1;
    std::int64_t startCount_ = 0;
    std::int64_t nowCount_ = 0;
    float elapsed_ = 0.0f;
    float runningTime_ = 0.0f;
    float delta_ = 0.0f;
};

}  // namespace kelm
