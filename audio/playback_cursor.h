#pragma once
// The transport of one decoded track: where the audio callback reads and which
// frame is being heard. The callback runs on the device's thread, everything
// else on the program's thread; all shared state sits behind one mutex.
//
// The heard frame is the frames handed to the device, less what the device
// and the sound server still hold (the output's latency, asked at every
// callback, plus a fixed offset for what no interface reports), advanced by
// the counter since the last callback. It never passes the frames handed out,
// never goes back during playback, stands while paused or stopped, and moves
// at once on a seek.
#include <cstdint>
#include <mutex>

namespace kelm {

class AudioOutput;

class PlaybackCursor {
public:
    enum class State { Stopped, Playing, Paused };

    // samples: interleaved stereo, kept alive by the caller until detach.
    // output: its latency and the counter between callbacks. Starts stopped at frame 0.
    void attach(const float* samples, std::int64_t frames, int rate, AudioOutput& output);
    void detach();
    // Frames heard later (positive) or earlier than the output reports.
    void setOffsetFrames(std::int64_t frames);

    // The audio callback: the next frames of the track, silence when not
    // playing or past the end.
    void fill(float* out, int frameCount);

    // Transport. Each returns whether the device should now run.
    bool play();  // resumes when paused, otherwise starts at the current position
    bool pause(bool paused);
    bool stop();  // keeps the heard position; play starts from there again
    void seek(std::int64_t frame);  // clamped to the track

    std::int64_t heardFrame() const;
    // The frame heard is the track's last: nothing more will sound.
    bool atEnd() const;
    std::int64_t readFrame() const;
    State state() const;
    int rate() const { return rate_; }

private:
    std::int64_t heardLocked() const;
    void anchorLocked(std::int64_t frame);

    mutable std::mutex mutex_;
    const float* samples_ = nullptr;
    std::int64_t frames_ = 0;
    int rate_ = 0;
    std::int64_t latency_ = 0;  // the output's, with the offset, as of the last callback
    std::int64_t offset_ = 0;
    AudioOutput* output_ = nullptr;
    double countsToFrames_ = 0.0;

    State state_ = State::Stopped;
    std::int64_t read_ = 0;         // next frame the callback hands out
    std::int64_t anchorFrame_ = 0;  // frame heard at anchorCount_
    std::int64_t anchorCount_ = 0;
    std::int64_t floor_ = 0;        // position at the last seek, pause or start
    mutable std::int64_t lastHeard_ = 0;
};

}  // namespace kelm
