/*
 * Supplies the shared system counter by passing each call straight to SDL's timer functions.
 */
#include "app/performance_counter.h"

#include <SDL2/SDL_timer.h>

namespace kelm {

namespace {
class SdlCounter final : public PerformanceCounter {
public:
    std::int64_t frequency() override { return static_cast<std::int64_t>(SDL_GetPerformanceFrequency()); }
    std::int64_t count() override { return static_cast<std::int64_t>(SDL_GetPerformanceCounter()); }
    void sleepMs(unsigned milliseconds) override { SDL_Delay(milliseconds); }
};
}  // namespace

PerformanceCounter& systemCounter() {
    // Built on the first call and kept until the program exits.
    static SdlCounter counter;
    return counter;
}

}  // namespace kelm
