/*
 * Feeds a track's samples to the device callback and works out which frame the listener hears now.
 * While playing, each callback sets an anchor, a heard frame paired with a counter value, and
 * heardLocked moves it on by the counter between callbacks. The device's thread and the callers
 * share this state under one mutex, which the functions ending in Locked expect to be held
 * already.
 */
#include "audio/playback_cursor.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_output.h"

namespace kelm {

void PlaybackCursor::attach(const float* samples, std::int64_t frames, int rate, AudioOutput& output) {
    std::lock_guard lock(mutex_);
    samples_ = samples;
    frames_ = frames;
    rate_ = rate;
    output_ = &output;
    // Must be set before anchorLocked below, which subtracts it.
    latency_ = output.latencyFrames() + offset_;
    const std::int64_t frequency = output.counterFrequency();
    countsToFrames_ = frequency > 0 ? static_cast<double>(rate) / static_cast<double>(frequency) : 0.0;
    state_ = State::Stopped;
    read_ = floor_ = lastHeard_ = 0;
    anchorLocked(0);
}

void PlaybackCursor::detach() {
    std::lock_guard lock(mutex_);
    samples_ = nullptr;
    frames_ = 0;
    state_ = State::Stopped;
    read_ = floor_ = lastHeard_ = anchorFrame_ = 0;
    output_ = nullptr;
}

// Only the change is applied, so the new offset counts at once without waiting for a callback:
// going from 0 to 480 moves the anchor back 480 frames.
void PlaybackCursor::setOffsetFrames(std::int64_t frames) {
    std::lock_guard lock(mutex_);
    latency_ += frames - offset_;
    anchorFrame_ -= frames - offset_;
    offset_ = frames;
}

void PlaybackCursor::fill(float* out, int frameCount) {
    std::lock_guard lock(mutex_);
    if (frameCount <= 0) return;
    std::int64_t copied = 0;
    if (state_ == State::Playing && samples_ != nullptr) {
        copied = std::clamp<std::int64_t>(frames_ - read_, 0, frameCount);
        std::memcpy(out, samples_ + read_ * 2, static_cast<std::size_t>(copied) * 2 * sizeof(float));
        // Right after this callback the path holds `latency_` frames up to the
        // last of these: the frame heard now lies that far back.
        latency_ = output_->latencyFrames() + offset_;
        // With read_ at 4096, 1024 frames asked for and a latency of 2048, the frame heard now is
        // 3072. This needs read_ as it was before the advance below.
        anchorFrame_ = read_ + frameCount - latency_;
        anchorCount_ = output_->counter();
        read_ += copied;
    }
    std::memset(out + copied * 2, 0, static_cast<std::size_t>(frameCount - copied) * 2 * sizeof(float));
}

void PlaybackCursor::anchorLocked(std::int64_t frame) {
    anchorFrame_ = frame - latency_;
    anchorCount_ = output_ != nullptr ? output_->counter() : 0;
}

// From an anchor at 3072, 480 frames' worth of counts gives 3552. The result is held at or below
// read_, as later frames have not been handed out, and at or above the last answer, so a latency
// reading that rises does not move the position back.
std::int64_t PlaybackCursor::heardLocked() const {
    if (state_ != State::Playing) return floor_;
    const std::int64_t elapsed = std::max<std::int64_t>(0, output_->counter() - anchorCount_);
    std::int64_t heard = anchorFrame_ + static_cast<std::int64_t>(static_cast<double>(elapsed) * countsToFrames_);
    heard = std::min(heard, read_);
    heard = std::max({heard, floor_, lastHeard_});
    lastHeard_ = heard;
    return heard;
}

bool PlaybackCursor::play() {
    std::lock_guard lock(mutex_);
    if (samples_ == nullptr) return false;
    if (state_ == State::Playing) return true;  // never a second copy
    if (state_ == State::Stopped) read_ = floor_;
    // Resuming: what the device held at the pause has played out by now and
    // silence is queued, so the next frames are heard one buffer from now.
    anchorLocked(read_);
    lastHeard_ = floor_;
    state_ = State::Playing;
    return true;
}

// The result, as with play and stop, says whether the device should run. Pausing a stopped track
// leaves it stopped.
bool PlaybackCursor::pause(bool paused) {
    std::unique_lock lock(mutex_);
    if (samples_ == nullptr) return false;
    if (paused && state_ == State::Playing) {
        // Taken before the state changes, because heardLocked returns the old floor_ once the
        // state is not Playing.
        floor_ = heardLocked();
        state_ = State::Paused;
        return false;
    }
    if (!paused && state_ == State::Paused) {
        // play takes the mutex itself, so it is released first.
        lock.unlock();
        return play();
    }
    return state_ == State::Playing;
}

// Keeps the position heard instead of rewinding to the start. Unlike pause, it also moves read_
// back: with 5120 read and 3072 heard, the next play copies from 3072 again.
bool PlaybackCursor::stop() {
    std::lock_guard lock(mutex_);
    if (samples_ == nullptr) return false;
    if (state_ == State::Playing) floor_ = heardLocked();
    read_ = floor_;
    state_ = State::Stopped;
    return false;
}

void PlaybackCursor::seek(std::int64_t frame) {
    std::lock_guard lock(mutex_);
    if (samples_ == nullptr) return;
    frame = std::clamp<std::int64_t>(frame, 0, frames_);
    // Setting lastHeard_ as well lets the position jump backwards, which heardLocked would
    // otherwise prevent.
    read_ = floor_ = lastHeard_ = frame;
    anchorLocked(frame);
}

std::int64_t PlaybackCursor::heardFrame() const {
    std::lock_guard lock(mutex_);
    return heardLocked();
}

bool PlaybackCursor::atEnd() const {
    std::lock_guard lock(mutex_);
    // After detach both the position and frames_ are 0, which would count as the end without the
    // samples_ test.
    return samples_ != nullptr && heardLocked() >= frames_;
}

std::int64_t PlaybackCursor::readFrame() const {
    std::lock_guard lock(mutex_);
    return read_;
}

PlaybackCursor::State PlaybackCursor::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

}  // namespace kelm
