#include "app/fixed_step_clock.h"

#include "app/demo.h"
#include "app/schedule.h"

namespace kelm {

namespace {
// The counter runs at fps million counts a second, so a frame is a whole number.
constexpr std::int64_t kCountsPerFrame = 1000000;
}  // namespace

FixedStepClock::FixedStepClock(int fps) : fps_(fps), counter_(static_cast<std::int64_t>(fps) * kCountsPerFrame) {}

void FixedStepClock::nextFrame() { counter_.advance(kCountsPerFrame); }

void FixedStepClock::startAfterFrames(std::uint64_t frames) {
    counter_.skipAfterNextReading(static_cast<std::int64_t>(frames) * kCountsPerFrame);
}

bool FixedStepClock::frameInRun(Demo& demo) {
    return secondsToMs(demo.clock().now()) <= demo.lastEndMs();
}

std::uint64_t FixedStepClock::framesBetween(std::uint32_t startMs, std::uint32_t endMs, int fps) {
    if (endMs < startMs || fps <= 0) return 0;
    return static_cast<std::uint64_t>(endMs - startMs) * static_cast<std::uint64_t>(fps) / 1000u + 1u;
}

}  // namespace kelm
