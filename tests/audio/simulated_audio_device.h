#pragma once
// A sound card in software: it plays one frame per 1/rate seconds from a FIFO
// and, like SDL's audio thread, refills the FIFO with one buffer whenever it
// runs low: from the callback while running, with silence while paused. A
// sound server may sit between the FIFO and the speaker, holding a fixed
// number of frames more. The counter follows the simulated time, and every
// frame that reaches the "speaker" is known, so a test can compare the
// reported position with what is actually being heard.
//
// The device reports as its latency what it holds after a refill (buffer,
// what was left in the FIFO, and the server's frames); `reportServer` false
// stands for a back end that knows its own buffer only.
#include <cstdint>
#include <deque>
#include <vector>

#include "audio/audio_output.h"
#include "tests/audio/audio_test_tracks.h"

namespace kelm::test {

class SimulatedAudioDevice : public AudioOutput {
public:
    explicit SimulatedAudioDevice(int bufferFrames = 1024, int refillBelow = 0, int serverFrames = 0)
        : bufferFrames_(bufferFrames), refillBelow_(refillBelow), server_(static_cast<std::size_t>(serverFrames), -1) {}

    bool reportServer = true;

    bool initOk = true;
    bool deviceAvailable = true;
    int opens = 0;
    int callbacks = 0;
    bool isOpen = false;
    bool paused = true;
    int rate = 0;
    std::vector<float> delivered;  // every frame the callback handed out, left channel
    std::int64_t heard = -1;       // track frame at the speaker now, -1 for silence

    bool init() override { return initOk; }
    int open(int deviceRate, Callback callback, void* user) override {
        if (!deviceAvailable) return 0;
        ++opens;
        isOpen = true;
        paused = true;
        rate = deviceRate;
        callback_ = callback;
        user_ = user;
        fifo_.clear();
        return bufferFrames_;
    }
    void setPaused(bool p) override { paused = p; }
    std::int64_t latencyFrames() override {
        return bufferFrames_ + refillBelow_ + (reportServer ? static_cast<std::int64_t>(server_.size()) : 0);
    }
    void close() override {
        isOpen = false;
        callback_ = nullptr;
    }
    std::int64_t counterFrequency() override { return 1000000000; }
    std::int64_t counter() override { return static_cast<std::int64_t>(seconds_ * 1e9); }

    double seconds() const { return seconds_; }

    // Plays `frames` frames of time; `each` runs after every frame.
    template <typename Each>
    void run(std::int64_t frames, Each each) {
        for (std::int64_t i = 0; i < frames; ++i) {
            if (isOpen && static_cast<int>(fifo_.size()) <= refillBelow_) refill();
            std::int64_t out = -1;
            if (!fifo_.empty()) {
                out = rampFrame(fifo_.front());
                fifo_.pop_front();
            }
            if (!server_.empty()) {
                server_.push_back(out);
                out = server_.front();
                server_.pop_front();
            }
            heard = out;
            seconds_ += 1.0 / (rate > 0 ? rate : 44100);
            each();
        }
    }
    void run(std::int64_t frames) {
        run(frames, [] {});
    }
    void runSeconds(double s) { run(static_cast<std::int64_t>(s * (rate > 0 ? rate : 44100))); }

private:
    void refill() {
        std::vector<float> buffer(static_cast<std::size_t>(bufferFrames_) * 2, 0.0f);
        if (!paused && callback_ != nullptr) {
            ++callbacks;
            callback_(user_, buffer.data(), bufferFrames_);
            for (int f = 0; f < bufferFrames_; ++f) delivered.push_back(buffer[f * 2]);
        }
        for (int f = 0; f < bufferFrames_; ++f) fifo_.push_back(buffer[f * 2]);
    }

    int bufferFrames_;
    int refillBelow_;
    Callback callback_ = nullptr;
    void* user_ = nullptr;
    std::deque<float> fifo_;
    std::deque<std::int64_t> server_;  // track frames on their way to the speaker, -1 for silence
    double seconds_ = 0.0;
};

// The frames of `delivered` that are not silence, as track frame indices.
inline std::vector<std::int64_t> deliveredFrames(const std::vector<float>& delivered) {
    std::vector<std::int64_t> frames;
    for (float v : delivered)
        if (v != 0.0f) frames.push_back(rampFrame(v));
    return frames;
}

}  // namespace kelm::test
