/*
 * Decides which codecs, pixel formats and containers go together, from constant tables with one
 * row per codec. The parsers turn names into enum values, containerForName turns a file name into
 * a container, and checkVideoFormat tests a whole choice against the tables, building its messages
 * from the same rows. Enum values double as indexes, so each enum and its table must keep the same
 * order. Settings left unset are filled in by the small accessors.
 */
#include "video/video_format.h"

#include <strings.h>

#include <vector>

namespace kelm {

namespace {

// The flag arrays are indexed by VideoContainer and PixelFormat, so a new value in either enum
// needs another flag in every row.
struct VideoCodecInfo {
    VideoCodec codec;
    const char* name;
    const char* title;  // as people write it in messages
    bool containers[3];  // mp4, mkv, mov
    bool pixelFormats[5];  // in PixelFormat's order
    PixelFormat defaultFormat;
    bool tunable;  // takes a preset and a constant quality
};

// FFV1 is the archivists' format of Matroska, ProRes QuickTime's; the MP4
// muxer takes neither.
constexpr VideoCodecInfo kVideoCodecs[] = {
    {VideoCodec::H264, "h264", "H.264", {true, true, true}, {true, true, true, false, false}, PixelFormat::Yuv420p, true},
    {VideoCodec::H265, "h265", "H.265", {true, true, true}, {true, true, true, false, false}, PixelFormat::Yuv420p, true},
    {VideoCodec::Ffv1, "ffv1", "FFV1", {false, true, false}, {true, true, true, false, false}, PixelFormat::Yuv420p, false},
    {VideoCodec::ProRes, "prores", "ProRes", {false, false, true}, {false, false, false, true, true},
     PixelFormat::Yuv422p10, false},
};

// A codec that is not lossy has 0 as its default bit rate, and checkVideoFormat refuses an
// explicit one for it.
struct AudioCodecInfo {
    AudioCodec codec;
    const char* name;
    const char* title;
    bool containers[3];
    bool lossy;  // takes a bit rate
    int defaultKbps;
};

// FFmpeg writes Opus into MP4 but not into QuickTime, FLAC into MP4 only as
// an experiment, and PCM into QuickTime and Matroska only.
constexpr AudioCodecInfo kAudioCodecs[] = {
    {AudioCodec::Aac, "aac", "AAC", {true, true, true}, true, 192},
    {AudioCodec::Opus, "opus", "Opus", {true, true, false}, true, 160},
    {AudioCodec::Flac, "flac", "FLAC", {false, true, false}, false, 0},
    {AudioCodec::Pcm, "pcm", "PCM", {false, true, true}, false, 0},
};

// parsePixelFormat casts the position found here straight to PixelFormat, so reordering these
// names alone would silently select other formats.
constexpr const char* kPixelFormatNames[] = {"yuv420p", "yuv444p", "yuv420p10", "yuv422p10", "yuv444p10"};
constexpr const char* kExtensions[] = {".mp4", ".mkv", ".mov"};
constexpr const char* kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                    "medium",    "slow",      "slower",   "veryslow", "placebo"};

// A new codec's row goes at the position of its enum value; a misplaced row would give one codec
// another's name and limits without any error.
const VideoCodecInfo& infoOf(VideoCodec codec) { return kVideoCodecs[static_cast<int>(codec)]; }
const AudioCodecInfo& infoOf(AudioCodec codec) { return kAudioCodecs[static_cast<int>(codec)]; }

// "a, b or c" of the items that pick gives (null: left out).
template <typename Pick>
std::string listOf(int count, Pick pick) {
    std::vector<const char*> items;
    for (int i = 0; i < count; ++i)
        if (const char* item = pick(i)) items.push_back(item);
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last item gets " or ", those between get a comma: H.264's pixel formats read
        // "yuv420p, yuv444p or yuv420p10", ProRes's two "yuv422p10 or yuv444p10", and a single
        // item stands alone.
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

std::string containersFor(const bool (&containers)[3]) {
    return listOf(3, [&](int i) { return containers[i] ? kExtensions[i] : nullptr; });
}

// Taking the array by reference lets N be deduced, so one template serves both codec tables
// whatever their lengths.
template <std::size_t N, typename Info>
std::string namesOf(const Info (&table)[N]) {
    std::string out;
    for (const Info& info : table) out += std::string(out.empty() ? "" : "|") + info.name;
    return out;
}

}  // namespace

const char* nameOf(VideoCodec codec) { return infoOf(codec).name; }
const char* nameOf(PixelFormat format) { return kPixelFormatNames[static_cast<int>(format)]; }
const char* nameOf(AudioCodec codec) { return infoOf(codec).name; }
const char* extensionOf(VideoContainer container) { return kExtensions[static_cast<int>(container)]; }

// The match is exact, letter case included, and out is left untouched when no name fits.
bool parseVideoCodec(const std::string& name, VideoCodec& out) {
    for (const VideoCodecInfo& info : kVideoCodecs)
        if (name == info.name) {
            out = info.codec;
            return true;
        }
    return false;
}

bool parsePixelFormat(const std::string& name, PixelFormat& out) {
    for (int i = 0; i < 5; ++i)
        if (name == kPixelFormatNames[i]) {
            out = static_cast<PixelFormat>(i);
            return true;
        }
    return false;
}

bool parseAudioCodec(const std::string& name, AudioCodec& out) {
    for (const AudioCodecInfo& info : kAudioCodecs)
        if (name == info.name) {
            out = info.codec;
            return true;
        }
    return false;
}

std::string videoCodecNames() { return namesOf(kVideoCodecs); }
std::string audioCodecNames() { return namesOf(kAudioCodecs); }
std::string pixelFormatNames() {
    std::string out;
    for (const char* name : kPixelFormatNames) out += std::string(out.empty() ? "" : "|") + name;
    return out;
}

bool containerForName(const std::string& fileName, VideoContainer& out, std::string& error) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    const std::string supported = "use .mp4, .mkv or .mov";
    // A dot before the last slash belongs to a directory: in "clips.v2/render" the dot is at 5 and
    // the slash at 8, so the name has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        error = "cannot tell the kind of video from the name \"" + fileName + "\": end it in .mp4, .mkv or .mov";
        return false;
    }
    // The dot stays in, as kExtensions has it too: "take.1.MKV" gives ".MKV", which matches ".mkv"
    // because strcasecmp ignores case.
    const std::string extension = fileName.substr(dot);
    for (int i = 0; i < 3; ++i)
        if (strcasecmp(extension.c_str(), kExtensions[i]) == 0) {
            out = static_cast<VideoContainer>(i);
            return true;
        }
    error = "a render cannot write \"" + extension + "\" files: " + supported;
    return false;
}

PixelFormat pixelFormatOf(const VideoFormat& format) {
    return format.pixelFormat.value_or(infoOf(format.videoCodec).defaultFormat);
}

int qualityOf(const VideoFormat& format) { return format.quality.value_or(kDefaultVideoQuality); }

std::string presetOf(const VideoFormat& format) { return format.preset.value_or(kDefaultPreset); }

int audioBitrateKbpsOf(const VideoFormat& format) {
    return format.audioBitrateKbps.value_or(infoOf(format.audioCodec).defaultKbps);
}

// Stops at the first rule broken, and error is written only then. The bit rate rules apply even to
// a silent video; only the last test, whether the container holds the audio codec, depends on
// sound.
bool checkVideoFormat(VideoContainer container, const VideoFormat& format, bool sound, std::string& error) {
    const VideoCodecInfo& video = infoOf(format.videoCodec);
    const int c = static_cast<int>(container);
    const std::string file = std::string("a ") + kExtensions[c] + " file";
    if (!video.containers[c]) {
        error = file + " cannot hold " + video.title + " video: " + video.title + " goes in " +
                containersFor(video.containers);
        return false;
    }
    const PixelFormat pixels = pixelFormatOf(format);
    // This tests the format after the default is filled in. Each codec's default is marked as
    // accepted in its own row, so only an explicit choice can fail here.
    if (!video.pixelFormats[static_cast<int>(pixels)]) {
        error = std::string(video.title) + " takes " +
                listOf(5, [&](int i) { return video.pixelFormats[i] ? kPixelFormatNames[i] : nullptr; }) +
                ", not " + nameOf(pixels);
        return false;
    }
    // With both options set, the message names --preset alone.
    if (!video.tunable && (format.preset || format.quality)) {
        error = std::string(format.preset ? "--preset" : "--quality") + " is for h264 and h265; " + video.title +
                (format.videoCodec == VideoCodec::Ffv1 ? " is lossless"
                                                       : "'s quality follows its profile (422 HQ, or 4444 with "
                                                         "yuv444p10)");
        return false;
    }
    // Both ends are allowed, 0 and 51; an unset quality skips the test.
    if (format.quality && (*format.quality < 0 || *format.quality > kMaxVideoQuality)) {
        error = "the quality runs from 0 (best) to " + std::to_string(kMaxVideoQuality);
        return false;
    }
    // Preset names must match exactly. An unset one needs no lookup, since the default "medium" is
    // in the list.
    if (format.preset) {
        bool known = false;
        for (const char* preset : kPresets) known = known || *format.preset == preset;
        if (!known) {
            error = "there is no preset \"" + *format.preset + "\": " +
                    listOf(10, [](int i) { return kPresets[i]; });
            return false;
        }
    }
    const AudioCodecInfo& audio = infoOf(format.audioCodec);
    if (!audio.lossy && format.audioBitrateKbps) {
        error = std::string("--audio-bitrate is for aac and opus; ") + audio.title + " is lossless";
        return false;
    }
    // Lossless codecs with a bit rate were turned away above, so a rate that gets here belongs to
    // AAC or Opus.
    if (format.audioBitrateKbps &&
        (*format.audioBitrateKbps < kMinAudioBitrateKbps || *format.audioBitrateKbps > kMaxAudioBitrateKbps)) {
        error = "the sound's bit rate runs from " + std::to_string(kMinAudioBitrateKbps) + " to " +
                std::to_string(kMaxAudioBitrateKbps) + " kbit/s";
        return false;
    }
    if (sound && !audio.containers[c]) {
        error = file + " cannot hold " + audio.title + " sound: " + audio.title + " goes in " +
                containersFor(audio.containers);
        return false;
    }
    return true;
}

// Defaults are resolved first, so an unset quality and an explicit 18 give the same text. Codecs
// without a preset stop after the pixel format, as in "prores yuv422p10". The sound's settings are
// not part of it: choices differing only there compare equal.
std::string describeVideoChoice(const VideoFormat& format) {
    std::string text = std::string(nameOf(format.videoCodec)) + " " + nameOf(pixelFormatOf(format));
    if (infoOf(format.videoCodec).tunable) text += " " + presetOf(format) + " " + std::to_string(qualityOf(format));
    return text;
}

}  // namespace kelm
