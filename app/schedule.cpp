#include "app/schedule.h"

#include <cmath>

namespace kelm {

std::uint32_t secondsToMs(float seconds) {
    // The product is a 32-bit float like every time of the runtime. A value
    // outside the 64-bit range converts to the integer indefinite value
    // (only the sign bit set), whose low 32 bits are zero.
    const float ms = seconds * 1000.0f;
    if (!(ms >= -9.2233720368547758e18f && ms < 9.2233720368547758e18f)) return 0;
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
