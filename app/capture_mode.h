#pragma once
// Capture mode: a fixed time step of 1/fps seconds per frame from a driven
// counter, every presented frame written as DIR/frame_NNNNNN.png.
#include <cstdint>
#include <string>

#include "app/performance_counter.h"

namespace kelm {

class DemoWindow;
class Demo;

class FrameCapture {
public:
    FrameCapture(std::string folder, int fps, Demo& demo, DemoWindow& window);

    bool prepare(std::string& error);
    PerformanceCounter& counter() { return counter_; }
    // Called right before each frame is presented.
    void onBeforePresent();
    std::uint64_t framesWritten() const { return frames_; }
    bool failed() const { return failed_; }

private:
    std::string folder_;
    int fps_;
    Demo& demo_;
    DemoWindow& window_;
    ManualCounter counter_;
    std::uint64_t frames_ = 0;
    bool failed_ = false;
    std::string pixels_;
    std::string flipped_;
    std::string path_;
};

}  // namespace kelm
