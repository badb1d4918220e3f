/*
 * Turns the X server's time of a key event into SDL ticks. noteWindowSystemEvent stores the server
 * time together with the monotonic clock and tick count read beside it; keyEventTicks takes that
 * single note and converts it through serverTimeToTicks. The note must be made before the key
 * event it belongs to is handled.
 */
#include "platform/event_time.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <ctime>

namespace kelm {

namespace {

// A press this old is no press of this frame: the stamps do not share a clock.
constexpr std::int32_t kOldestAgeMs = 10000;

bool g_timeNoted = false;
std::uint32_t g_notedServerMs = 0;
std::uint64_t g_notedMonotonicMs = 0;
std::uint32_t g_notedTicks = 0;

std::uint64_t monotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
}

}  // namespace

void requestWindowSystemEvents() {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) != SDL_ENABLE)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// The 32-bit subtraction survives the wrap: server time 4294967290 and a clock whose low bits read
// 10 give an age of 16, so nowTicks 500 becomes 484. An age of exactly 10000 still counts; a
// negative one is a time in the future.
std::uint32_t serverTimeToTicks(std::uint32_t serverMs, std::uint32_t nowTicks, std::uint64_t monotonicMs,
                                std::uint32_t fallback) {
    // The server's times are 32-bit milliseconds that wrap, as the clock's low bits do.
    const auto age = static_cast<std::int32_t>(static_cast<std::uint32_t>(monotonicMs) - serverMs);
    if (age < 0 || age > kOldestAgeMs) return fallback;
    return nowTicks - static_cast<std::uint32_t>(age);
}

void noteWindowSystemEvent(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const SDL_SysWMmsg* msg = event.syswm.msg;
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = msg->msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) return;
    g_timeNoted = true;
    g_notedServerMs = static_cast<std::uint32_t>(x.xkey.time);
    g_notedMonotonicMs = monotonicMs();
    g_notedTicks = SDL_GetTicks();
#else
    (void)event;
#endif
}

std::uint32_t keyEventTicks(const SDL_Event& event) {
    if (!g_timeNoted) return event.key.timestamp;
    // Cleared so that a later key event without a note of its own gets SDL's stamp.
    g_timeNoted = false;
    return serverTimeToTicks(g_notedServerMs, g_notedTicks, g_notedMonotonicMs, event.key.timestamp);
}

}  // namespace kelm
