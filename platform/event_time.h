#pragma once
// When an input event really happened, on the tick-count clock. SDL stamps an
// event when it reads it from the window system, which the frame loop does
// once a frame: at a few frames a second a key press is stamped up to a frame
// late. The X server stamps its events when they happen, in milliseconds of
// the monotonic clock on a local display; those stamps map onto the tick
// count. For any other window system, or a server whose clock is not this
// machine's, SDL's own stamp stands.
#include <cstdint>

union SDL_Event;

namespace kelm {

// Asks SDL to pass on the window system's own events (once video is up).
void requestWindowSystemEvents();

// Notes the time of a window-system key event (SDL_SYSWMEVENT), which SDL
// delivers just before the key event that it becomes.
void noteWindowSystemEvent(const SDL_Event& event);

// The tick count at which a key event happened: the time noted for it, or
// SDL's stamp. Takes the noted time, so each is used once.
std::uint32_t keyEventTicks(const SDL_Event& event);

// The server's time `serverMs` seen at tick count `nowTicks` when the
// monotonic clock reads `monotonicMs`: its tick count, or `fallback` when the
// server's clock is plainly another one (in the future, or older than 10 s).
std::uint32_t serverTimeToTicks(std::uint32_t serverMs, std::uint32_t nowTicks, std::uint64_t monotonicMs,
                                std::uint32_t fallback);

}  // namespace kelm
