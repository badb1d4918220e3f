#pragma once
// Capture mode: the fixed step of the capture clock, every frame from the start
// up to and including the end written as DIR/frame_NNNNNN.png.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/fixed_step_clock.h"
#include "app/frame_readback.h"
#include "video/progress_line.h"

namespace kelm {

class DemoWindow;
class Demo;

class FrameCapture {
public:
    FrameCapture(std::string folder, int fps, Demo& demo, DemoWindow& window);

    // Makes the folder and checks that the first frame can be written there;
    // false with the reason.
    bool prepare(std::string& error);
    // The run's first and last times, for the progress line.
    void begin(std::uint32_t startMs, std::uint32_t endMs);
    PerformanceCounter& counter() { return clock_.counter(); }
    // Called right before each frame is presented.
    void onBeforePresent();
    // Ends the progress line.
    void end();
    std::uint64_t framesWritten() const { return frames_; }
    // Frames from the start to the end, as begin was told.
    std::uint64_t framesPlanned() const { return total_; }
    bool failed() const { return failed_; }

private:
    std::string folder_;
    Demo& demo_;
    DemoWindow& window_;
    FixedStepClock clock_;
    FrameReadback readback_;
    ProgressLine progress_;
    std::chrono::steady_clock::time_point started_;
    std::uint64_t total_ = 0;
    std::uint64_t frames_ = 0;
    bool failed_ = false;
    std::vector<std::uint8_t> pixels_;
    std::string path_;
};

}  // namespace kelm
