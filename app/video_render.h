#pragma once
// Render mode: the capture clock's frames, read back exactly as capture writes
// them, encoded with the soundtrack into one video file. The file is written
// under a temporary name beside its own and renamed when complete; a render
// that fails or is stopped (Ctrl+C, SIGTERM, a full disk, an encoder error)
// leaves nothing under either name and says why.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/fixed_step_clock.h"
#include "app/frame_readback.h"
#include "video/partial_file.h"
#include "video/progress_line.h"
#include "video/stop_signals.h"
#include "video/video_encoding_thread.h"

namespace kelm {

class Demo;
class DemoWindow;

struct RenderRequest {
    std::string path;
    int fps = 30;
    VideoFormat format;
    std::optional<double> startSeconds;  // as asked; unset: the timeline's
    std::optional<double> endSeconds;
    int pieces = 0;  // a piece of a render: the piece-th of pieces
    int piece = 0;
};

// What the pieces of one render share, as their records keep it: the range,
// size and rate asked for and the video's codec and options.
std::string renderRecordText(const RenderRequest& request, int width, int height);

class VideoRender {
public:
    VideoRender(RenderRequest request, Demo& demo, DemoWindow& window);
    ~VideoRender();

    // Before the long work: the container, the encoders, the size and the
    // output folder.
    bool check(int width, int height, std::string& error);
    // Opens the temporary file, the soundtrack (none or unreadable: a silent
    // video, with a warning) and the encoder; the frame loop then runs on
    // counter() from startMs to endMs.
    bool begin(std::uint32_t startMs, std::uint32_t endMs, const std::string& soundtrack, std::string& error);
    PerformanceCounter& counter() { return clock_.counter(); }
    // The time of the first frame this render draws (a piece's own first).
    std::uint32_t firstFrameMs(std::uint32_t startMs, std::uint32_t endMs) const;
    // Called right before each frame is presented.
    void onBeforePresent();
    // After the frame loop: the complete file under its name, or none. Says
    // which on standard error.
    bool end();

private:
    VideoSettings settings(int width, int height) const;
    VideoSettings pieceSettings(int width, int height) const;
    bool isPiece() const { return request_.piece > 0; }
    void reportProgress();
    double secondsSinceStart() const;
    void stop(std::string reason);

    RenderRequest request_;
    Demo& demo_;
    DemoWindow& window_;
    FixedStepClock clock_;
    FrameReadback readback_;
    PartialFile file_;
    VideoEncodingThread encoder_;
    std::unique_ptr<StopSignals> signals_;
    ProgressLine progress_;
    std::chrono::steady_clock::time_point started_;
    std::string output_;  // the file written: OUT, or the piece's
    int progressFd_ = -1;  // where --jobs reads the frames done
    std::uint64_t total_ = 0;
    std::uint64_t frames_ = 0;
    bool begun_ = false;
    bool running_ = false;
    std::string stopReason_;
};

}  // namespace kelm
