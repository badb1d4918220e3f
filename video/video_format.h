#pragma once
// What kind of video file a render writes: the container (from the file
// name's extension), the picture's codec and pixel format, the sound's codec
// and their knobs, and which of them go together. Checked before anything is
// loaded, so a choice that cannot be written is told at once, with what would
// work instead.
#include <optional>
#include <string>

namespace kelm {

enum class VideoContainer { Mp4, Mkv, Mov };
enum class VideoCodec { H264, H265, Ffv1, ProRes };
enum class PixelFormat { Yuv420p, Yuv444p, Yuv420p10, Yuv422p10, Yuv444p10 };
enum class AudioCodec { Aac, Opus, Flac, Pcm };

constexpr int kDefaultVideoQuality = 18;
constexpr int kMaxVideoQuality = 51;
constexpr const char* kDefaultPreset = "medium";
constexpr int kMinAudioBitrateKbps = 32;
constexpr int kMaxAudioBitrateKbps = 510;

struct VideoFormat {
    VideoCodec videoCodec = VideoCodec::H264;
    std::optional<PixelFormat> pixelFormat;  // unset: the codec's default
    std::optional<int> quality;              // constant rate factor of H.264 and H.265
    std::optional<std::string> preset;       // x264's and x265's presets
    AudioCodec audioCodec = AudioCodec::Aac;
    std::optional<int> audioBitrateKbps;  // AAC and Opus only
};

// The names the command line takes: "h264", "yuv420p10", "opus" ...
const char* nameOf(VideoCodec codec);
const char* nameOf(PixelFormat format);
const char* nameOf(AudioCodec codec);
const char* extensionOf(VideoContainer container);
bool parseVideoCodec(const std::string& name, VideoCodec& out);
bool parsePixelFormat(const std::string& name, PixelFormat& out);
bool parseAudioCodec(const std::string& name, AudioCodec& out);
// "h264|h265|ffv1|prores" and the like, for the usage text and messages.
std::string videoCodecNames();
std::string pixelFormatNames();
std::string audioCodecNames();

// The container that the name's extension (any letter case) names; false
// with the supported ones in `error` otherwise.
bool containerForName(const std::string& fileName, VideoContainer& out, std::string& error);

// The values a choice left unset take.
PixelFormat pixelFormatOf(const VideoFormat& format);
int qualityOf(const VideoFormat& format);
std::string presetOf(const VideoFormat& format);
int audioBitrateKbpsOf(const VideoFormat& format);

// Whether the container holds these codecs and the codecs take these
// settings; false with the reason and what would work in `error`. `sound`:
// whether the file gets a sound stream at all.
bool checkVideoFormat(VideoContainer container, const VideoFormat& format, bool sound, std::string& error);

// The same choice in a stable text, "h264 yuv420p medium 18", for telling the
// pieces of one render from those of another.
std::string describeVideoChoice(const VideoFormat& format);

}  // namespace kelm
