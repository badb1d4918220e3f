#include "app/schedule.h"

#include <cmath>

namespace kelm {

std::uint32_t secondsToMs(float seconds) {
    // The product is taken in double precision: as a 32-bit float product the
    // empty schedule's start, 4294967295 / 1000 s, would round to 2^32 ms and
    // wrap to 0. A value outside the 64-bit range converts to the integer
    // indefinite value (only the sign bit set), whose low 32 bits are zero.
    const double ms = static_cast<double>(seconds) * 1000.0;
    if (!(ms >= -9.2233720368547758e18 && ms < 9.2233720368547758e18)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(ms)));
}

FrameTime makeFrameTime(const ScheduleEntry& entry, float now, float frameDelta) {
    FrameTime t;
    t.time = now;
    t.frameDelta = frameDelta;
    t.duration = static_cast<float>(entry.endMs - entry.startMs) / 1000.0f;
    t.timeToEnd = static_cast<float>(entry.endMs) / 1000.0f - now;
    t.startTime = static_cast<float>(entry.startMs) / 1000.0f;
    const std::uint32_t nowMs = secondsToMs(now);
    const std::uint32_t deltaMs = secondsToMs(frameDelta);
    // Unsigned 32-bit arithmetic: both sums wrap around.
    t.justStarted = entry.startMs >= static_cast<std::uint32_t>(nowMs - deltaMs);
    t.aboutToEnd = entry.endMs <= static_cast<std::uint32_t>(nowMs + deltaMs);
    return t;
}

}  // namespace kelm
