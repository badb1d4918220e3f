#pragma once
// The ffmpeg and ffprobe programs as outside readers of what the encoder
// wrote: stream facts, the pictures as RGB and the sound as floats.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kelm::test {

// Standard output of a shell command; empty when it fails.
inline std::string commandOutput(const std::string& command) {
    std::string out;
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (::pclose(pipe) != 0) out.clear();
    return out;
}

// "key=value" lines of ffprobe for one stream ("v:0", "a:0") and the
// given entries, e.g. "codec_name,width".
inline std::string probeStream(const std::string& file, const std::string& stream, const std::string& entries) {
    return commandOutput("ffprobe -v error -select_streams " + stream + " -show_entries stream=" + entries +
                         " -of default=noprint_wrappers=1 '" + file + "'");
}

inline int streamCount(const std::string& file, const std::string& type) {
    const std::string lines = commandOutput("ffprobe -v error -select_streams " + type +
                                            " -show_entries stream=index -of csv=p=0 '" + file + "'");
    int n = 0;
    for (char c : lines) n += c == '\n';
    return n;
}

// Sound frames that the sound stream starts before the pictures: where the
// container keeps an encoder's priming samples, the pictures start later.
inline std::int64_t soundLead(const std::string& file, int rate) {
    auto start = [&](const char* stream) {
        return std::atof(commandOutput("ffprobe -v error -select_streams " + std::string(stream) +
                                       " -show_entries stream=start_time -of csv=p=0 '" + file + "'")
                             .c_str());
    };
    return std::llround((start("v:0") - start("a:0")) * rate);
}

// Every picture as RGB rows top first, converted by the file's own colour tags.
inline std::vector<std::uint8_t> decodePictures(const std::string& file) {
    const std::string raw =
        commandOutput("ffmpeg -v error -i '" + file + "' -map 0:v:0 -f rawvideo -pix_fmt rgb24 -");
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

// The first sound stream as interleaved stereo floats at its own rate.
inline std::vector<float> decodeSound(const std::string& file) {
    const std::string raw = commandOutput("ffmpeg -v error -i '" + file + "' -map 0:a:0 -f f32le -ac 2 -");
    std::vector<float> out(raw.size() / sizeof(float));
    if (!out.empty()) std::memcpy(out.data(), raw.data(), out.size() * sizeof(float));
    return out;
}

}  // namespace kelm::test
