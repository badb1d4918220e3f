#pragma once
// The sound path's latency from readings of what the sound server holds
// ahead of the listener.
//
// Each device callback hands over one buffer, and the path then drains at the
// play rate until the next callback. How the buffer reaches the server
// differs: handed over whole right after the callback, the server's queue
// falls by the time since the callback; written bit by bit as the server asks
// for room (SDL's PulseAudio back end), the queue stays level while the rest
// of the buffer waits in the client. Which it is shows in the readings: the
// queue's fall per frame of time since the callback, s, between 0 and 1. The
// latency right after a callback is then
//     queue + s * (time since the callback) + (1 - s) * buffer,
// taken as the median over the last readings, which wobble with the
// server's own bookkeeping; s is the median slope over pairs of readings.
//
// The queue also wobbles in step with the callbacks: a sink that takes its
// data in blocks (the null sink, every few milliseconds) holds most right
// after it took a block, and a callback follows the taking of a block. So
// the readings at random moments hold half a block less on average than
// the path right after a callback does. Readings taken within kNearSeconds
// of a callback see the path as it is then; once a few are kept, the queue
// is their median alone. The fall comes from the others, which the probe
// spreads over the time between callbacks.
#include <array>
#include <cstdint>

namespace kelm {

class LatencyEstimate {
public:
    LatencyEstimate(int rate, std::int64_t countsPerSecond, std::int64_t bufferFrames);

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
    // The queue's fall per frame since the callback (s above).
    double fall() const { return fall_; }

    static constexpr double kStaleSeconds = 0.5;
    static constexpr double kNearSeconds = 0.0015;
    static constexpr int kNearNeeded = 3;
    static constexpr int kKept = 15;

private:
    void estimate();

    struct Reading {
        double since;   // frames since the callback
        double queued;  // frames in the server
    };
    int rate_;
    double secondsPerCount_;
    double bufferFrames_;
    std::array<Reading, kKept> kept_{};
    int count_ = 0;
    int next_ = 0;
    double fall_ = 0.0;
    std::int64_t frames_ = -1;
};

}  // namespace kelm
