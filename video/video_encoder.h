#pragma once
// Frames and sound into one video file in the container that the file name's
// extension names (.mp4, .mkv, .mov), with the codecs of its VideoFormat
// (H.264 and AAC unless told), written to a ByteSink. MP4 and QuickTime files
// get their index first, so that a player can start before the whole file is
// there. Pictures come as RGB rows, top row first; sound as interleaved
// stereo floats.
#include <cstdint>
#include <memory>
#include <string>

struct AVCodecParameters;
struct AVPacket;

#include "video/byte_sink.h"
#include "video/video_format.h"

namespace kelm {

struct VideoSettings {
    std::string fileName;  // only its extension matters: it picks the container
    int width = 0;
    int height = 0;
    int fps = 30;
    VideoFormat format;
    int audioRate = 0;  // rate of the sound handed to writeAudio; 0 for a silent video
    // Written into the file's tags (Matroska keeps them).
    std::string tagName;
    std::string tagValue;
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
    // The same with the video stream copied, not encoded: its packets come
    // through copyPacket with `copied`'s codec.
    bool openCopying(const VideoSettings& settings, const AVCodecParameters& copied, ByteSink& sink,
                     std::string& error);
    // One packet of the copied stream, its times in frames (1 / fps).
    bool copyPacket(AVPacket& packet);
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
