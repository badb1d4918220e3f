#pragma once
// The sound path's latency from readings of what it holds ahead of the
// listener. The device's callback hands over one buffer and the path then
// drains at the play rate until the next callback, so a reading taken some
// time after a callback, plus that time, is what the path held right after
// the callback: the latency the playback cursor needs. Readings wobble with
// the server's own bookkeeping; the estimate is the median of the last few.
#include <array>
#include <cstdint>

namespace kelm {

class LatencyEstimate {
public:
    LatencyEstimate(int rate, std::int64_t countsPerSecond);

    // One reading: `queuedSeconds` held ahead of the listener at some moment
    // between the counter values `requestCount` and `replyCount`;
    // `callbackCount` is the counter at the newest callback before the request.
    // A reading during which a callback ran (`callbackBetween`) cannot be
    // placed and is dropped, as is one taken while the device was not being
    // fed (no callback for longer than kStaleSeconds).
    void add(double queuedSeconds, std::int64_t requestCount, std::int64_t replyCount, std::int64_t callbackCount,
             bool callbackBetween);

    // Frames from the newest frame handed to the callback to the listener,
    // right after a callback; -1 before the first usable reading.
    std::int64_t frames() const { return frames_; }

    static constexpr double kStaleSeconds = 0.5;
    static constexpr int kKept = 15;

private:
    int rate_;
    double secondsPerCount_;
    std::array<std::int64_t, kKept> kept_{};
    int count_ = 0;
    int next_ = 0;
    std::int64_t frames_ = -1;
};

}  // namespace kelm
