#pragma once
// The encoding side of a render, on a thread of its own: pictures handed over
// through a FrameQueue are encoded in order, and after each one the soundtrack
// up to the end of that picture, so sound and picture stay in step to the
// sample. The drawing thread only copies each frame into a free buffer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "video/frame_queue.h"
#include "video/soundtrack_reader.h"
#include "video/video_encoder.h"

namespace kelm {

class VideoEncodingThread {
public:
    VideoEncodingThread() = default;
    ~VideoEncodingThread();
    VideoEncodingThread(const VideoEncodingThread&) = delete;
    VideoEncodingThread& operator=(const VideoEncodingThread&) = delete;

    // Opens the encoder on `sink` and starts the thread. With a soundtrack
    // (may be null: a silent video) settings.audioRate is taken from it; it
    // must already be at the start time of the first frame.
    bool start(VideoSettings settings, ByteSink& sink, std::unique_ptr<SoundtrackReader> soundtrack,
               std::string& error);

    // A buffer for the next picture (width x height x 3, RGB rows top first);
    // waits while the encoder is behind. Null once the encoder has failed.
    std::uint8_t* frameBuffer();
    // The buffer from frameBuffer is filled.
    void submitFrame();

    // Encodes what was handed over, completes the file and joins the thread.
    bool finish(std::string& error);
    // Stops at once and joins; the file is left incomplete.
    void abort();

    bool failed() const { return failed_.load(); }
    std::int64_t framesEncoded() const { return encoded_.load(); }

private:
    void run();

    VideoSettings settings_;
    VideoEncoder encoder_;
    std::unique_ptr<SoundtrackReader> soundtrack_;
    std::unique_ptr<FrameQueue> queue_;
    std::vector<float> sound_;
    std::thread thread_;
    std::atomic<bool> failed_{false};
    std::atomic<std::int64_t> encoded_{0};
    std::int64_t soundFrames_ = 0;
};

}  // namespace kelm
