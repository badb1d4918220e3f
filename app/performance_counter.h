#pragma once
// The high-resolution counter behind the demo clock, and the sleeps of the
// loading phase and of empty frames. Tests and capture mode drive their own.
#include <cstdint>

namespace kelm {

class PerformanceCounter {
public:
    virtual ~PerformanceCounter() = default;
    virtual std::int64_t frequency() = 0;
    virtual std::int64_t count() = 0;
    virtual void sleepMs(unsigned milliseconds) = 0;
};

// SDL_GetPerformanceCounter / SDL_GetPerformanceFrequency, SDL_Delay.
PerformanceCounter& systemCounter();

// A counter that moves only when told to; a sleep advances it by that long.
class ManualCounter : public PerformanceCounter {
public:
    explicit ManualCounter(std::int64_t frequency = 1000000) : frequency_(frequency) {}
    std::int64_t frequency() override { return frequency_; }
    std::int64_t count() override { return count_; }
    void sleepMs(unsigned milliseconds) override { count_ += frequency_ * milliseconds / 1000; }
    void advance(std::int64_t counts) { count_ += counts; }
    void advanceSeconds(double seconds) { count_ += static_cast<std::int64_t>(seconds * static_cast<double>(frequency_)); }

private:
    std::int64_t frequency_;
    std::int64_t count_ = 0;
};

}  // namespace kelm
