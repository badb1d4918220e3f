/*
 * Runs a demo at a fixed frame step and turns the pictures it draws into a video file, either the
 * whole range or one numbered piece of it. begin() checks the settings, fixes the frame range and
 * starts the encoder on a partial file; onBeforePresent() then reads back and submits one picture
 * per call; end() completes and commits the file, or discards it. A stop midway leaves its reason
 * in stopReason_ for end() to report.
 */
#include "app/video_render.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/demo.h"
#include "app/demo_window.h"
#include "video/piece_plan.h"
#include "platform/debug_output.h"
#include "platform/run_failures.h"
#include "platform/run_folder.h"

namespace kelm {

namespace {

// Any rate will do for asking whether the container takes AAC.
constexpr int kProbeAudioRate = 44100;

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

// A piece ends half a frame after its last frame: well clear of both the
// last and the next one, whatever the rounding of their times.
std::uint32_t pieceEndMs(std::uint32_t startMs, std::uint64_t endFrame, int fps) {
    // With endFrame 150 at 30 frames/s this adds 299 * 1000 / 60 = 4983 ms, between frame 149 at
    // 4966 and frame 150 at 5000. endFrame must be at least 1 or the unsigned subtraction wraps;
    // begin() ensures that by refusing fewer frames than pieces.
    return startMs + static_cast<std::uint32_t>((2 * endFrame - 1) * 1000 / (2 * static_cast<std::uint64_t>(fps)));
}

std::string secondsText(const std::optional<double>& s, const char* otherwise) {
    if (!s) return otherwise;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", *s);
    return text;
}

}  // namespace

// Goes into each piece's record, so it holds the range as requested: an absent start stays "the
// start". Times are kept to the millisecond, so 1.0001 and 1.0002 both read 1.000 s. Changing the
// wording makes new pieces differ from those already rendered.
std::string renderRecordText(const RenderRequest& r, int width, int height) {
    return "from " + secondsText(r.startSeconds, "the start") + " to " + secondsText(r.endSeconds, "the end") +
           ", " + std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(r.fps) +
           " frames/s, " + describeVideoChoice(r.format);
}

// clock_ takes its rate from request_, not from the moved-from parameter, so request_ has to be
// declared before clock_ in the class.
VideoRender::VideoRender(RenderRequest request, Demo& demo, DemoWindow& window)
    : request_(std::move(request)), demo_(demo), window_(window), clock_(request_.fps), progress_(stderr, "render") {}

// The encoder was started on file_, so it is aborted before the file is discarded; this covers an
// object destroyed without end().
VideoRender::~VideoRender() {
    encoder_.abort();
    file_.discard();
}

VideoSettings VideoRender::settings(int width, int height) const {
    VideoSettings s;
    s.fileName = request_.path;
    s.width = width;
    s.height = height;
    s.fps = request_.fps;
    s.format = request_.format;
    return s;
}

VideoSettings VideoRender::pieceSettings(int width, int height) const {
    VideoSettings s = settings(width, height);
    s.fileName = piecePath(request_.path, request_.piece, request_.pieces);
    // Pictures only: the join encodes the sound once for the whole range.
    s.audioRate = 0;
    return s;
}

// For 100 frames at 30 frames/s, piece 2 of 3 starts with frame 33, so 33 * 1000 / 30 = 1100 ms
// after startMs. The total is counted over the whole range, as in begin(), or the two would
// disagree on the first frame.
std::uint32_t VideoRender::firstFrameMs(std::uint32_t startMs, std::uint32_t endMs) const {
    if (!isPiece()) return startMs;
    const std::uint64_t total = FixedStepClock::framesBetween(startMs, endMs, request_.fps);
    const std::uint64_t first = firstFrameOf(total, request_.pieces, request_.piece);
    return startMs + static_cast<std::uint32_t>(first * 1000 / static_cast<std::uint64_t>(request_.fps));
}

double VideoRender::secondsSinceStart() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

// A piece is checked twice: first the joined output with sound, so that settings the join could
// not use fail before the piece is rendered, then the silent piece itself. Only the file about to
// be written is tested for creation.
bool VideoRender::check(int width, int height, std::string& error) {
    VideoSettings s = settings(width, height);
    s.audioRate = kProbeAudioRate;
    if (!VideoEncoder::check(s, error)) return false;
    if (!isPiece()) return PartialFile::canCreateBeside(request_.path, error);
    const VideoSettings piece = pieceSettings(width, height);
    return VideoEncoder::check(piece, error) && PartialFile::canCreateBeside(piece.fileName, error);
}

bool VideoRender::begin(std::uint32_t startMs, std::uint32_t endMs, const std::string& soundtrack,
                        std::string& error) {
    if (!window_.created()) {
        error = "no OpenGL window could be opened to draw in";
        return false;
    }
    const int w = window_.width();
    const int h = window_.height();
    if (!check(w, h, error)) return false;
    total_ = FixedStepClock::framesBetween(startMs, endMs, request_.fps);
    VideoSettings s = settings(w, h);
    std::unique_ptr<SoundtrackReader> reader;
    if (isPiece()) {
        // Fewer frames than pieces would leave a range empty: 2 frames in 3 pieces give starts 0,
        // 0 and 1, so piece 1 would hold nothing.
        if (total_ < static_cast<std::uint64_t>(request_.pieces)) {
            error = "a render of " + std::to_string(total_) + " frames cannot be split into " +
                    std::to_string(request_.pieces) + " pieces";
            return false;
        }
        PieceRecord record;
        record.render = renderRecordText(request_, w, h);
        record.piece = request_.piece;
        record.pieces = request_.pieces;
        record.firstFrame = firstFrameOf(total_, request_.pieces, request_.piece);
        record.endFrame = firstFrameOf(total_, request_.pieces, request_.piece + 1);
        record.totalFrames = total_;
        record.startMs = startMs;
        s = pieceSettings(w, h);
        s.tagName = kPieceTag;
        s.tagValue = formatPieceRecord(record);
        clock_.startAfterFrames(record.firstFrame);
        // The last piece sets no limit and runs to the end the demo already has.
        if (record.endFrame < total_) demo_.limitEndMs(pieceEndMs(startMs, record.endFrame, request_.fps));
        // From here total_ counts this piece's frames only, to be set against frames_; the record
        // and the total sent to progressFd_ keep the count of the whole render.
        total_ = record.endFrame - record.firstFrame;
        if (const char* fd = std::getenv("KELM_PROGRESS_FD")) progressFd_ = std::atoi(fd);
        if (progressFd_ >= 0) {
            char line[48];
            const int n = std::snprintf(line, sizeof line, "total %llu\n",
                                        static_cast<unsigned long long>(record.totalFrames));
            if (::write(progressFd_, line, static_cast<std::size_t>(n)) != n) progressFd_ = -1;
        }
    } else {
        reader = std::make_unique<SoundtrackReader>();
        std::string why;
        if (!reader->open(readablePath(soundtrack), startMs, why)) {
            // A track named and not usable is a file the run needed, as in
            // play; none named is a silent demo by choice.
            const std::string line = "render: " + why + "; the video has no sound\n";
            if (soundtrack.empty())
                warningOutput(line);
            else
                reportFileFailure(soundtrack, line);
            reader.reset();
        }
    }
    output_ = s.fileName;
    if (!file_.create(output_, error)) return false;
    // reader is null for a piece and when the soundtrack did not open. The partial file exists by
    // now, so a failed start has to discard it.
    if (!encoder_.start(s, file_, std::move(reader), error)) {
        file_.discard();
        return false;
    }
    signals_ = std::make_unique<StopSignals>();
    started_ = std::chrono::steady_clock::now();
    begun_ = true;
    running_ = true;
    return true;
}

void VideoRender::stop(std::string reason) {
    stopReason_ = std::move(reason);
    // Cleared before the shutdown, so a further onBeforePresent() returns at once and adds no
    // picture.
    running_ = false;
    demo_.shutdown();
}

void VideoRender::onBeforePresent() {
    if (!running_ || !FixedStepClock::frameInRun(demo_)) return;
    if (const int signal = StopSignals::received()) {
        stop(std::string("stopped by ") + signalName(signal));
        return;
    }
    std::uint8_t* buffer = encoder_.frameBuffer();
    if (!buffer) {
        // The encoder's own reason comes out of finish.
        stop("");
        return;
    }
    readback_.read(window_.width(), window_.height(), buffer);
    encoder_.submitFrame();
    ++frames_;
    progress_.update(frames_, total_, secondsSinceStart());
    reportProgress();
    // The clock moves on only after the current picture is submitted, so a stop above leaves both
    // the clock and frames_ where they were.
    clock_.nextFrame();
}

void VideoRender::reportProgress() {
    if (progressFd_ < 0) return;
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%llu\n", static_cast<unsigned long long>(frames_));
    // A reader that went away must not stop the render.
    if (::write(progressFd_, line, static_cast<std::size_t>(n)) != n) progressFd_ = -1;
}

bool VideoRender::end() {
    if (frames_ > 0) progress_.finish(frames_, secondsSinceStart());
    std::string error;
    if (!begun_) {
        error = "the render did not start";
    } else if (!stopReason_.empty()) {
        error = stopReason_;
    } else if (!encoder_.failed()) {
        // The encoder's own failure comes out of finish below.
        if (demo_.state() == DemoState::Created)
            error = "the demo did not load";
        else if (demo_.state() == DemoState::Stopped)
            error = "the demo was ended at frame " + std::to_string(frames_) + " of " + std::to_string(total_);
        else if (frames_ == 0)
            error = "there is no frame between the start and the end";
    }
    // finish() is skipped once a reason is known, and commit() below needs its success, so an
    // incomplete video is never committed.
    bool ok = error.empty() && encoder_.finish(error);
    // A stop asked for while the file was being completed still counts.
    if (ok && StopSignals::received()) {
        ok = false;
        error = std::string("stopped by ") + signalName(StopSignals::received());
    }
    if (ok) ok = file_.commit(error);
    // Runs on success too, and ahead of discard() so that the encoder has let go of file_ first.
    encoder_.abort();
    signals_.reset();
    running_ = false;
    if (!ok) {
        file_.discard();
        // output_ is still empty when begin() failed before choosing a file name, so the requested
        // path is named instead.
        std::fprintf(stderr, "render: %s; %s was not written\n", error.c_str(),
                     (output_.empty() ? request_.path : output_).c_str());
        return false;
    }
    std::fprintf(stderr, "render: %llu frames (%.3f s at %d frames/s) written to %s\n",
                 static_cast<unsigned long long>(frames_), static_cast<double>(frames_) / request_.fps,
                 request_.fps, output_.c_str());
    return true;
}

}  // namespace kelm
