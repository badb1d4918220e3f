#pragma once
// The progress of a long run of frames on standard error: "render: 120/7201
// frames, 23.4 frames/s, 5:02 left". On a terminal the line is rewritten in
// place a few times a second; into a file or a pipe a plain line goes out
// every few seconds, so logs stay short.
#include <cstdint>
#include <cstdio>
#include <string>

namespace kelm {

std::string formatProgress(const std::string& label, std::uint64_t done, std::uint64_t total, double seconds);
// The closing line: "render: 7201 frames in 5:08, 23.4 frames/s".
std::string formatProgressEnd(const std::string& label, std::uint64_t done, double seconds);

class ProgressLine {
public:
    ProgressLine(std::FILE* out, std::string label, bool inPlace);
    // For the stream's own kind: in place when it is a terminal.
    ProgressLine(std::FILE* out, std::string label);

    // Called after every frame, `seconds` since the start; prints when due.
    void update(std::uint64_t done, std::uint64_t total, double seconds);
    // Ends the line with the closing text.
    void finish(std::uint64_t done, double seconds);

private:
    std::FILE* out_;
    std::string label_;
    bool inPlace_;
    double nextPrint_ = 0.0;
    bool printed_ = false;
};

}  // namespace kelm
