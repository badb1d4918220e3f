/*
 * Formats the progress of a frame run and decides when a line is due. update drops calls that come
 * before nextPrint_, and finish prints the closing line whatever the time. In place, lines
 * overwrite each other without a newline until finish adds one, so finish should come last.
 */
#include "video/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

constexpr double kTerminalInterval = 0.25;
constexpr double kPlainInterval = 5.0;

// Rounds to whole seconds and takes negative times as 0: 65 gives "1:05", 3725 gives "1:02:05".
std::string clockText(double seconds) {
    const long s = std::lround(std::max(0.0, seconds));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

std::string formatProgress(const std::string& label, std::uint64_t done, std::uint64_t total, double seconds) {
    std::string line = label + ": " + std::to_string(done) + "/" + std::to_string(total) + " frames";
    // Without a frame or any time there is no rate, and the division for the time left would be by
    // zero.
    if (done == 0 || seconds <= 0.0) return line;
    const double rate = static_cast<double>(done) / seconds;
    char text[64];
    std::snprintf(text, sizeof text, ", %.1f frames/s", rate);
    line += text;
    // The guard keeps the unsigned difference from wrapping when more frames are done than
    // announced. 100 of 400 frames in 10 s is 10.0 frames/s, so 300 / 10 gives "0:30 left".
    if (total >= done) line += ", " + clockText(static_cast<double>(total - done) / rate) + " left";
    return line;
}

std::string formatProgressEnd(const std::string& label, std::uint64_t done, double seconds) {
    std::string line = label + ": " + std::to_string(done) + " frames in " + clockText(seconds);
    if (done > 0 && seconds > 0.0) {
        char text[64];
        std::snprintf(text, sizeof text, ", %.1f frames/s", static_cast<double>(done) / seconds);
        line += text;
    }
    return line;
}

ProgressLine::ProgressLine(std::FILE* out, std::string label, bool inPlace)
    : out_(out), label_(std::move(label)), inPlace_(inPlace) {}

ProgressLine::ProgressLine(std::FILE* out, std::string label)
    : ProgressLine(out, std::move(label), isatty(fileno(out)) == 1) {}

void ProgressLine::update(std::uint64_t done, std::uint64_t total, double seconds) {
    if (seconds < nextPrint_) return;
    // Counted from this call, not from a fixed grid, so a slow frame does not cause a burst of
    // lines after it.
    nextPrint_ = seconds + (inPlace_ ? kTerminalInterval : kPlainInterval);
    // The first line waits for a rate to show.
    if (!printed_ && seconds <= 0.0) return;
    const std::string line = formatProgress(label_, done, total, seconds);
    // Carriage return and clear to the end of the line.
    if (inPlace_)
        std::fprintf(out_, "\r%s\033[K", line.c_str());
    else
        std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    printed_ = true;
}

void ProgressLine::finish(std::uint64_t done, double seconds) {
    const std::string line = formatProgressEnd(label_, done, seconds);
    if (inPlace_)
        std::fprintf(out_, "\r%s\033[K\n", line.c_str());
    else
        std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

}  // namespace kelm
