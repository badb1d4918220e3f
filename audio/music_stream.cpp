#include "audio/music_stream.h"

#include "audio/audio_output.h"
#include "audio/decoded_track.h"
#include "audio/playback_cursor.h"
#include "platform/debug_output.h"
#include "platform/run_failures.h"

#include <new>
#include <thread>

namespace kelm {

struct MusicStream::Impl {
    std::unique_ptr<AudioOutput> ownedOutput;
    AudioOutput* output = nullptr;
    // The "stream handle": a track with a device behind it.
    bool hasStream = false;
    DecodedTrack track;
    PlaybackCursor cursor;
    // Kept in milliseconds because the frame count depends on the track's rate: 50 ms is 2205
    // frames at 44100 Hz and 2400 at 48000.
    std::int64_t offsetMs = 0;

    // A track decoded ahead of open, on a thread of its own.
    std::thread prefetcher;
    std::string prefetchPath;
    DecodedTrack prefetched;
    bool prefetchOk = false;
    bool prefetchOutOfMemory = false;
    std::string prefetchError;

    void finishPrefetch() {
        if (prefetcher.joinable()) prefetcher.join();
    }

    bool decode(const char* path, std::string& error) {
        finishPrefetch();
        if (!prefetchPath.empty() && path != nullptr && prefetchPath == path) {
            prefetchPath.clear();
            // Memory ran out on the decoding thread: the run cannot go on as it should.
            if (prefetchOutOfMemory) {
                prefetchOutOfMemory = false;
                throw std::bad_alloc();
            }
            track = std::move(prefetched);
            prefetched = DecodedTrack{};
            error = prefetchError;
            return prefetchOk;
        }
        prefetchPath.clear();
        prefetched = DecodedTrack{};
        return decodeTrack(path, track, error);
    }

    // The device takes a plain function pointer, so the Impl travels as the user argument given to
    // open.
    static void fill(void* self, float* frames, int frameCount) {
        static_cast<Impl*>(self)->cursor.fill(frames, frameCount);
    }

    void runDevice(bool run) { output->setPaused(!run); }

    // The order matters: the cursor points into the track's samples, so the device is closed
    // first, then the cursor let go, and only then the samples freed. A second call finds no
    // stream and returns.
    void release() {
        if (!hasStream) return;
        output->setPaused(true);
        output->close();  // the callback is done with the track after this
        cursor.detach();
        track = DecodedTrack{};
        hasStream = false;
    }
};

MusicStream::MusicStream() : impl_(std::make_unique<Impl>()) {
    impl_->ownedOutput = makeSdlAudioOutput();
    impl_->output = impl_->ownedOutput.get();
}

MusicStream::MusicStream(AudioOutput& output) : impl_(std::make_unique<Impl>()) { impl_->output = &output; }

// The prefetch thread writes into Impl, so it is joined before Impl goes; destroying a std::thread
// that is still joinable would also end the program.
MusicStream::~MusicStream() {
    impl_->finishPrefetch();
    impl_->release();
}

void MusicStream::prefetch(const char* path) {
    Impl& impl = *impl_;
    impl.finishPrefetch();
    impl.prefetchPath = path != nullptr ? path : "";
    if (impl.prefetchPath.empty()) return;
    impl.prefetchOutOfMemory = false;
    impl.prefetcher = std::thread([&impl] {
        try {
            impl.prefetchOk = decodeTrack(impl.prefetchPath.c_str(), impl.prefetched, impl.prefetchError);
        } catch (const std::bad_alloc&) {
            impl.prefetched = DecodedTrack{};
            impl.prefetchOk = false;
            impl.prefetchOutOfMemory = true;
        }
    });
}

bool MusicStream::initSound() { return impl_->output->init(); }

bool MusicStream::open(const char* path) {
    open_ = true;
    impl_->release();
    std::string error;
    // Decoded whole up front: the callback then only copies from memory, and
    // seeking is exact and immediate. A four-minute stereo track is ~85 MB.
    if (!impl_->decode(path, error)) {
        // No track named is a silent demo by choice (or the settings' loss,
        // reported with them).
        const std::string named = path != nullptr ? path : "";
        const std::string line = "Music: cannot read \"" + named + "\": " + error + "\n";
        if (named.empty()) debugOutput(line);
        else reportFileFailure(named, line);
        open_ = false;
        return false;
    }
    // The device starts paused, which leaves time to attach the cursor before frames are wanted.
    // It must be open by then, as attach asks it for its latency.
    if (impl_->output->open(impl_->track.rate, &Impl::fill, impl_.get()) <= 0) {
        warningPrintf("Music: no audio device for \"%s\"\n", path);
        impl_->track = DecodedTrack{};
        open_ = false;
        return false;
    }
    impl_->cursor.attach(impl_->track.samples.data(), impl_->track.frames, impl_->track.rate, *impl_->output);
    impl_->cursor.setOffsetFrames(impl_->offsetMs * impl_->track.rate / 1000);
    impl_->hasStream = true;
    return true;
}

void MusicStream::play() {
    if (impl_->hasStream) impl_->runDevice(impl_->cursor.play());
}

void MusicStream::pause(bool paused) {
    if (impl_->hasStream) impl_->runDevice(impl_->cursor.pause(paused));
}

void MusicStream::stop() {
    if (impl_->hasStream) impl_->runDevice(impl_->cursor.stop());
}

void MusicStream::close() {
    // The open flag stays as it was: only open changes it.
    impl_->release();
}

void MusicStream::setTimeMs(std::int32_t positionMs) {
    if (!impl_->hasStream) return;
    // Widened before multiplying: 60,000 ms at 48000 Hz is 2,880,000,000, too large for 32 bits.
    // The cursor clamps the result to the track.
    impl_->cursor.seek(static_cast<std::int64_t>(positionMs) * impl_->track.rate / 1000);
}

bool MusicStream::atEnd() const { return impl_->hasStream && impl_->cursor.atEnd(); }

void MusicStream::setLatencyOffsetMs(std::int32_t ms) {
    impl_->offsetMs = ms;
    if (impl_->hasStream) impl_->cursor.setOffsetFrames(impl_->offsetMs * impl_->track.rate / 1000);
}

float MusicStream::timeSeconds() const {
    if (!impl_->hasStream) return 0.0f;
    return static_cast<float>(static_cast<double>(impl_->cursor.heardFrame()) / impl_->track.rate);
}

}  // namespace kelm
