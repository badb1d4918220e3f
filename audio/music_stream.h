#pragma once
// The one music track of the run: played from a file through an SDL2 audio
// device, decoded up front with libsndfile. timeSeconds is the position being
// heard: what the device and the sound server still hold is taken off.
#include <cstdint>
#include <memory>
#include <string>

namespace kelm {

class AudioOutput;

class MusicStream {
public:
    MusicStream();
    // Plays through `output` instead of the SDL device (tests); not owned.
    explicit MusicStream(AudioOutput& output);
    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    bool initSound();
    // Starts decoding a track in the background, so that a later open of the
    // same path finds it ready instead of decoding it then.
    void prefetch(const char* path);
    bool open(const char* path);
    void play();
    void pause(bool paused);
    void stop();
    void close();
    void setTimeMs(std::int32_t positionMs);
    // The sound reaches the listener this much later (negative: earlier) than
    // the audio path reports: hardware latency that no interface tells.
    void setLatencyOffsetMs(std::int32_t ms);
    float timeSeconds() const;
    // The position heard has reached the end of the track (one shorter than
    // the demo); false while no stream is open.
    bool atEnd() const;
    bool isOpen() const { return open_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    bool open_ = false;
};

}  // namespace kelm
