#include "app/capture_mode.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/demo.h"
#include "app/demo_window.h"
#include "platform/png_writer.h"

namespace kelm {

namespace {
constexpr std::int64_t kCountsPerFrame = 1000000;
}

FrameCapture::FrameCapture(std::string folder, int fps, Demo& demo, DemoWindow& window)
    : folder_(std::move(folder)),
      fps_(fps),
      demo_(demo),
      window_(window),
      counter_(static_cast<std::int64_t>(fps) * kCountsPerFrame) {}

bool FrameCapture::prepare(std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec || !std::filesystem::is_directory(folder_)) {
        error = "cannot create the capture folder " + folder_ + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

void FrameCapture::onBeforePresent() {
    const int w = window_.width();
    const int h = window_.height();
    const std::size_t row = static_cast<std::size_t>(w) * 3;
    pixels_.resize(row * h);
    flipped_.resize(row * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
    // OpenGL gives the bottom row first; PNG wants the top row first.
    for (int y = 0; y < h; ++y) std::memcpy(&flipped_[row * y], &pixels_[row * (h - 1 - y)], row);

    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(frames_));
    path_ = folder_;
    path_ += name;
    if (!writePng(path_, w, h, 3, reinterpret_cast<const std::uint8_t*>(flipped_.data()))) {
        // A capture with holes is worthless: stop at the first frame that cannot be written.
        std::fprintf(stderr, "capture: cannot write %s; stopping\n", path_.c_str());
        failed_ = true;
        demo_.shutdown();
        return;
    }
    ++frames_;
    if (frames_ % static_cast<std::uint64_t>(fps_) == 0) {
        std::fprintf(stderr, "capture: %llu frames, demo time %.2f s\n",
                     static_cast<unsigned long long>(frames_), demo_.clock().now());
    }
    counter_.advance(kCountsPerFrame);
}

}  // namespace kelm
