#pragma once
// The one music track of the run: played from a file through an SDL2 audio
// device, decoded up front with libsndfile. timeSeconds is the position being heard.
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
    bool open(const char* path);
    void play();
    void pause(bool paused);
    void stop();
    void close();
    void setTimeMs(std::int32_t positionMs);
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
