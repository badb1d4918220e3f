#pragma once
// The sound device and the counter behind MusicStream. The real one is an SDL2
// audio device; tests put a simulated device in its place and pull the frames
// themselves, with a counter they move by hand.
#include <cstdint>
#include <memory>

namespace kelm {

class AudioOutput {
public:
    // Fills frameCount interleaved stereo float frames; runs on the device's thread.
    using Callback = void (*)(void* user, float* frames, int frameCount);

    virtual ~AudioOutput() = default;
    virtual bool init() = 0;
    // Opens a stereo float device at `rate` that starts paused. Returns the
    // frames the device buffers (one callback's worth), or 0 when there is none.
    virtual int open(int rate, Callback callback, void* user) = 0;
    virtual void setPaused(bool paused) = 0;
    // Frames from the newest frame handed to the callback to the listener,
    // right after a callback: everything the device and the sound server
    // still hold ahead of it. Asked at every callback, from the device's
    // thread; where the back end cannot tell, one buffer.
    virtual std::int64_t latencyFrames() = 0;
    // After close returns the callback no longer runs.
    virtual void close() = 0;
    // A monotonic high-resolution counter, safe to read from any thread.
    virtual std::int64_t counterFrequency() = 0;
    virtual std::int64_t counter() = 0;
};

std::unique_ptr<AudioOutput> makeSdlAudioOutput();

}  // namespace kelm
