/*
 * Feeds pictures to an encoder on a worker thread. start opens the encoder on the caller's thread,
 * so a failure there is returned directly, then builds the queue and launches run, which encodes
 * until the queue gives null. finish closes the queue and joins before completing the file, while
 * abort ends the queue and joins without completing it.
 */
#include "video/video_encoding_thread.h"

namespace kelm {

namespace {
// Enough for the encoder to work on one frame while the next ones are drawn.
constexpr int kQueuedFrames = 4;
}  // namespace

VideoEncodingThread::~VideoEncodingThread() { abort(); }

bool VideoEncodingThread::start(VideoSettings settings, ByteSink& sink, std::unique_ptr<SoundtrackReader> soundtrack,
                                std::string& error) {
    // An earlier run must be joined first: assigning to a thread_ that is still joinable would
    // terminate the program.
    abort();
    settings.audioRate = soundtrack ? soundtrack->rate() : 0;
    if (!encoder_.open(settings, sink, error)) return false;
    settings_ = settings;
    soundtrack_ = std::move(soundtrack);
    // One picture's share of sound, rounded up.
    if (soundtrack_)
        sound_.assign(2 * (static_cast<std::size_t>(settings.audioRate) / settings.fps + 2), 0.0f);
    queue_ = std::make_unique<FrameQueue>(static_cast<std::size_t>(settings.width) * settings.height * 3,
                                          kQueuedFrames);
    failed_ = false;
    encoded_ = 0;
    soundFrames_ = 0;
    thread_ = std::thread([this] { run(); });
    return true;
}

std::uint8_t* VideoEncodingThread::frameBuffer() { return queue_ ? queue_->acquire() : nullptr; }

void VideoEncodingThread::submitFrame() {
    if (queue_) queue_->publish();
}

void VideoEncodingThread::run() {
    while (const std::uint8_t* picture = queue_->next()) {
        bool ok = encoder_.writeFrame(picture);
        queue_->release();
        const std::int64_t frames = encoded_.load() + 1;
        if (ok && soundtrack_) {
            // The sound from the start up to the end of this picture.
            const std::int64_t until = frames * settings_.audioRate / settings_.fps;
            // Counting from the total keeps rounding from adding up: at 44100 Hz and 24 fps, until
            // is 1837, then 3675, so the counts are 1837 and 1838, within sound_'s 1839 frames.
            const int count = static_cast<int>(until - soundFrames_);
            soundtrack_->read(sound_.data(), count);
            ok = encoder_.writeAudio(sound_.data(), count);
            soundFrames_ = until;
        }
        if (!ok) {
            failed_ = true;
            queue_->abort();
            return;
        }
        encoded_ = frames;
    }
}

bool VideoEncodingThread::finish(std::string& error) {
    if (!queue_) {
        error = "the encoder was not started";
        return false;
    }
    queue_->close();
    // Only after the join may this thread use encoder_, which run was using until then.
    if (thread_.joinable()) thread_.join();
    const bool ok = !failed_ && encoder_.finish();
    if (!ok) error = encoder_.error();
    queue_.reset();
    return ok;
}

void VideoEncodingThread::abort() {
    if (queue_) queue_->abort();
    if (thread_.joinable()) thread_.join();
    queue_.reset();
}

}  // namespace kelm
