#pragma once
// Frames and sound into one video file: H.264 (libx264, yuv420p, constant
// quality) and AAC (FFmpeg's own encoder), in the container that the file
// name's extension names (.mp4, .mkv, .mov ...), written to a ByteSink.
// Pictures come as RGB rows, top row first; sound as interleaved stereo floats.
#include <cstdint>
#include <memory>
#include <string>

#include "app/video/byte_sink.h"

namespace kelm {

constexpr int kDefaultVideoQuality = 18;
constexpr int kMaxVideoQuality = 51;

struct VideoSettings {
    std::string fileName;  // only its extension matters: it picks the container
    int width = 0;
    int height = 0;
    int fps = 30;
    int quality = kDefaultVideoQuality;  // constant rate factor: 0 best ... 51 smallest
    std::string preset = "medium";
    int audioRate = 0;  // rate of the sound handed to writeAudio; 0 for a silent video
};

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Whether the container and the encoders are there and take these settings.
    static bool check(const VideoSettings& settings, std::string& error);

    // Sets up both encoders and writes the file's header.
    bool open(const VideoSettings& settings, ByteSink& sink, std::string& error);
    // One picture of width x height x 3 bytes.
    bool writeFrame(const std::uint8_t* rgbTopRowFirst);
    // Sound in step with the pictures, at the settings' audio rate.
    bool writeAudio(const float* stereo, int frames);
    // Drains both encoders and completes the file.
    bool finish();

    // Why the last call failed.
    const std::string& error() const;
    std::int64_t framesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelm
