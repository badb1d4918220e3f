#pragma once
// What the sound server holds of this program's playback, asked of the server
// itself. SDL plays through PulseAudio (or PipeWire's PulseAudio layer) but
// cannot say how much the server buffers ahead of the listener; the server
// can: its entry for our stream reports the stream's buffer and the sink's
// latency. A second, read-only connection asks for them several times a
// second and turns them into the latency after a callback (LatencyEstimate).
#include <atomic>
#include <cstdint>
#include <memory>

namespace kelm {

class PulseLatencyProbe {
public:
    PulseLatencyProbe();
    ~PulseLatencyProbe();
    PulseLatencyProbe(const PulseLatencyProbe&) = delete;
    PulseLatencyProbe& operator=(const PulseLatencyProbe&) = delete;

    // Starts watching this process's playback at `rate` frames per second,
    // `bufferFrames` a callback; false when no server answers. `counter` and
    // `frequency` are the clock that noteCallback is given, read from the
    // probe's thread too.
    bool start(int rate, std::int64_t bufferFrames, std::int64_t (*counter)(), std::int64_t frequency);
    void stop();

    // From the device's thread, right after each callback.
    void noteCallback(std::int64_t count) {
        lastCallback_.store(count, std::memory_order_relaxed);
        callbacks_.fetch_add(1, std::memory_order_release);
    }

    // Frames from the newest frame handed out to the listener, right after a
    // callback; -1 while unknown. Safe from any thread.
    std::int64_t latencyFrames() const { return latency_.load(std::memory_order_acquire); }
    // How the server's queue falls between callbacks (LatencyEstimate::fall), in percent.
    int fallPercent() const { return fallPercent_.load(std::memory_order_relaxed); }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::atomic<std::int64_t> lastCallback_{0};
    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::int64_t> latency_{-1};
    std::atomic<int> fallPercent_{0};
};

}  // namespace kelm
