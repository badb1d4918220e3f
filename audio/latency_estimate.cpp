#include "audio/latency_estimate.h"

#include <algorithm>
#include <cmath>

namespace kelm {

LatencyEstimate::LatencyEstimate(int rate, std::int64_t countsPerSecond, std::int64_t bufferFrames)
    : rate_(rate),
      secondsPerCount_(countsPerSecond > 0 ? 1.0 / static_cast<double>(countsPerSecond) : 0.0),
      bufferFrames_(static_cast<double>(bufferFrames)) {}

void LatencyEstimate::add(double queuedSeconds, std::int64_t requestCount, std::int64_t replyCount,
                          std::int64_t callbackCount, bool callbackBetween) {
    if (callbackBetween || !(queuedSeconds >= 0.0) || replyCount < requestCount || rate_ <= 0) return;
    // The server took its reading somewhere in the round trip; locally that is
    // a fraction of a millisecond, so the middle is good enough.
    const double sinceCallback =
        (0.5 * static_cast<double>(requestCount + replyCount) - static_cast<double>(callbackCount)) * secondsPerCount_;
    if (sinceCallback < 0.0 || sinceCallback > kStaleSeconds) return;
    kept_[static_cast<std::size_t>(next_)] = Reading{sinceCallback * rate_, queuedSeconds * rate_};
    next_ = (next_ + 1) % kKept;
    count_ = std::min(count_ + 1, kKept);
    estimate();
}

void LatencyEstimate::estimate() {
    const int n = count_;
    const double near = kNearSeconds * rate_;
    // The fall is the median slope over pairs of readings far enough apart in
    // time, so that one odd reading does not tilt it, and away from the
    // callback, whose readings sit at the top of the sink's blocks; until
    // there are enough the queue is taken as level, as SDL's own writes keep it.
    std::array<double, kKept * (kKept - 1) / 2> slopes{};
    std::size_t pairs = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const Reading& a = kept_[static_cast<std::size_t>(i)];
            const Reading& b = kept_[static_cast<std::size_t>(j)];
            if (a.since <= near || b.since <= near) continue;
            if (std::abs(b.since - a.since) >= bufferFrames_ / 8.0)
                slopes[pairs++] = -(b.queued - a.queued) / (b.since - a.since);
        }
    fall_ = 0.0;
    if (pairs >= 5) {
        std::nth_element(slopes.begin(), slopes.begin() + pairs / 2, slopes.begin() + pairs);
        fall_ = std::clamp(slopes[pairs / 2], 0.0, 1.0);
    }

    // The queue right after a callback: from the readings near one when
    // there are enough of them, else from all.
    int nearCount = 0;
    for (int i = 0; i < n; ++i) nearCount += kept_[static_cast<std::size_t>(i)].since <= near;
    const bool nearOnly = nearCount >= kNearNeeded;
    std::array<double, kKept> after{};
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Reading& r = kept_[static_cast<std::size_t>(i)];
        if (nearOnly && r.since > near) continue;
        after[static_cast<std::size_t>(m++)] = r.queued + fall_ * r.since;
    }
    std::nth_element(after.begin(), after.begin() + m / 2, after.begin() + m);
    frames_ = std::llround(after[static_cast<std::size_t>(m / 2)] + (1.0 - fall_) * bufferFrames_);
}

}  // namespace kelm
