#include "app/demo_clock.h"

namespace kelm {

void DemoClock::reset(float startSeconds) {
    delta_ = 0.0f;
    elapsed_ = 0.0f;
    runningTime_ = 0.0f;
    offset_ = 0.0f;
    frequency_ = counter_->frequency();
    startCount_ = counter_->count();
    delta_ = 0.0f;
    offset_ = startSeconds;
}

void DemoClock::tick(bool advance) {
    nowCount_ = counter_->count();
    // Divided in extended precision, then stored as a 32-bit float; each delta
    // is the difference of two such values so the deltas sum to the counter.
    const long double seconds =
        static_cast<long double>(nowCount_ - startCount_) / static_cast<long double>(frequency_);
    const float e = static_cast<float>(seconds);
    delta_ = e - elapsed_;
    elapsed_ = e;
    if (advance) runningTime_ += delta_;
}

float DemoClock::now() const { return runningTime_ + offset_; }

}  // namespace kelm
