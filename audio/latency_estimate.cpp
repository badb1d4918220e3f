#include "audio/latency_estimate.h"

#include <algorithm>
#include <cmath>

namespace kelm {

LatencyEstimate::LatencyEstimate(int rate, std::int64_t countsPerSecond)
    : rate_(rate), secondsPerCount_(countsPerSecond > 0 ? 1.0 / static_cast<double>(countsPerSecond) : 0.0) {}

void LatencyEstimate::add(double queuedSeconds, std::int64_t requestCount, std::int64_t replyCount,
                          std::int64_t callbackCount, bool callbackBetween) {
    if (callbackBetween || !(queuedSeconds >= 0.0) || replyCount < requestCount || rate_ <= 0) return;
    // The server took its reading somewhere in the round trip; locally that is
    // a fraction of a millisecond, so the middle is good enough.
    const double sinceCallback =
        (0.5 * static_cast<double>(requestCount + replyCount) - static_cast<double>(callbackCount)) * secondsPerCount_;
    if (sinceCallback < 0.0 || sinceCallback > kStaleSeconds) return;
    kept_[static_cast<std::size_t>(next_)] = std::llround((queuedSeconds + sinceCallback) * rate_);
    next_ = (next_ + 1) % kKept;
    count_ = std::min(count_ + 1, kKept);
    std::array<std::int64_t, kKept> sorted = kept_;
    std::nth_element(sorted.begin(), sorted.begin() + count_ / 2, sorted.begin() + count_);
    frames_ = sorted[static_cast<std::size_t>(count_ / 2)];
}

}  // namespace kelm
