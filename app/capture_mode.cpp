#include "app/capture_mode.h"

#include <cstdio>
#include <filesystem>

#include "app/demo.h"
#include "app/demo_window.h"
#include "platform/file_io.h"
#include "platform/png_writer.h"

namespace kelm {

namespace {

std::string frameName(std::uint64_t frame) {
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(frame));
    return name;
}

}  // namespace

FrameCapture::FrameCapture(std::string folder, int fps, Demo& demo, DemoWindow& window)
    : folder_(std::move(folder)), demo_(demo), window_(window), clock_(fps), progress_(stderr, "capture") {}

bool FrameCapture::prepare(std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec || !std::filesystem::is_directory(folder_)) {
        error = "cannot create the capture folder " + folder_ + (ec ? ": " + ec.message() : "");
        return false;
    }
    // The first frame's name, before anything is loaded: a link or a FIFO
    // there, or a folder that takes no file, is told at once.
    const std::string first = folder_ + "/" + frameName(0);
    std::string why;
    if (!canWriteFileAtomically(first, why)) {
        error = "cannot write " + first + ": " + why;
        return false;
    }
    return true;
}

void FrameCapture::begin(std::uint32_t startMs, std::uint32_t endMs) {
    total_ = FixedStepClock::framesBetween(startMs, endMs, clock_.fps());
    started_ = std::chrono::steady_clock::now();
}

void FrameCapture::onBeforePresent() {
    if (!FixedStepClock::frameInRun(demo_)) return;
    const int w = window_.width();
    const int h = window_.height();
    pixels_.resize(static_cast<std::size_t>(w) * h * 3);
    readback_.read(w, h, pixels_.data());

    path_ = folder_ + "/" + frameName(frames_);
    // A new file renamed into place: never through a link, never into a FIFO.
    std::string why;
    if (!writePng(path_, w, h, 3, pixels_.data(), &why)) {
        // A capture with holes is worthless: stop at the first frame that cannot be written.
        std::fprintf(stderr, "capture: cannot write %s: %s; stopping\n", path_.c_str(), why.c_str());
        failed_ = true;
        demo_.shutdown();
        return;
    }
    ++frames_;
    progress_.update(frames_, total_,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
    clock_.nextFrame();
}

void FrameCapture::end() {
    progress_.finish(frames_, std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
}

}  // namespace kelm
