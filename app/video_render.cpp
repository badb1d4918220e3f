#include "app/video_render.h"

#include <csignal>
#include <cstdio>

#include "app/demo.h"
#include "app/demo_window.h"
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

}  // namespace

VideoRender::VideoRender(RenderRequest request, Demo& demo, DemoWindow& window)
    : request_(std::move(request)), demo_(demo), window_(window), clock_(request_.fps), progress_(stderr, "render") {}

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

double VideoRender::secondsSinceStart() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

bool VideoRender::check(int width, int height, std::string& error) {
    VideoSettings s = settings(width, height);
    s.audioRate = kProbeAudioRate;
    return VideoEncoder::check(s, error) && PartialFile::canCreateBeside(request_.path, error);
}

bool VideoRender::begin(std::uint32_t startMs, std::uint32_t endMs, const std::string& soundtrack,
                        std::string& error) {
    if (!window_.created()) {
        error = "no OpenGL window could be opened to draw in";
        return false;
    }
    const int w = window_.width();
    const int h = window_.height();
    if (!check(w, h, error) || !file_.create(request_.path, error)) return false;
    auto reader = std::make_unique<SoundtrackReader>();
    std::string why;
    if (!reader->open(readablePath(soundtrack), startMs, why)) {
        // A track named and not usable is a file the run needed, as in play;
        // none named is a silent demo by choice.
        const std::string line = "render: " + why + "; the video has no sound\n";
        if (soundtrack.empty())
            warningOutput(line);
        else
            reportFileFailure(soundtrack, line);
        reader.reset();
    }
    if (!encoder_.start(settings(w, h), file_, std::move(reader), error)) {
        file_.discard();
        return false;
    }
    total_ = FixedStepClock::framesBetween(startMs, endMs, request_.fps);
    signals_ = std::make_unique<StopSignals>();
    started_ = std::chrono::steady_clock::now();
    begun_ = true;
    running_ = true;
    return true;
}

void VideoRender::stop(std::string reason) {
    stopReason_ = std::move(reason);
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
    clock_.nextFrame();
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
    bool ok = error.empty() && encoder_.finish(error);
    // A stop asked for while the file was being completed still counts.
    if (ok && StopSignals::received()) {
        ok = false;
        error = std::string("stopped by ") + signalName(StopSignals::received());
    }
    if (ok) ok = file_.commit(error);
    encoder_.abort();
    signals_.reset();
    running_ = false;
    if (!ok) {
        file_.discard();
        std::fprintf(stderr, "render: %s; %s was not written\n", error.c_str(), request_.path.c_str());
        return false;
    }
    std::fprintf(stderr, "render: %llu frames (%.3f s at %d frames/s) written to %s\n",
                 static_cast<unsigned long long>(frames_), static_cast<double>(frames_) / request_.fps,
                 request_.fps, request_.path.c_str());
    return true;
}

}  // namespace kelm
