/*
 * Joins the parts of the readout into one line and shortens it to a pixel width. set stores the
 * parts and composes the whole line; fitted measures ever shorter compositions, made by the same
 * compose, and returns the first that fits.
 */
#include "editor/editor_readout_line.h"

#include <cmath>
#include <cstdio>

#include "bitmap_font/bitmap_font.h"

namespace kelm {

namespace {
constexpr const char* kGap = "   ";
// A name is shortened no further than this many characters (and "...").
constexpr std::size_t kShortestName = 6;
}  // namespace

std::string minutesAndSeconds(float seconds) {
    if (!std::isfinite(seconds)) return "-";
    const bool negative = seconds < 0.0f;
    // Rounded to whole milliseconds before it is split, so that a carry reaches the minutes:
    // 59.9996 becomes 60000 ms and prints "1:00.000", not "0:60.000".
    const long long ms = std::llround(std::fabs(static_cast<double>(seconds)) * 1000.0);
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", negative ? "-" : "", ms / 60000, (ms / 1000) % 60,
                  ms % 1000);
    return text;
}

void ReadoutLine::set(const std::string& time, const std::string& value, const std::string& name, bool unsaved,
                      bool gridSnap) {
    time_ = time;
    value_ = value;
    name_ = name;
    unsaved_ = unsaved;
    gridSnap_ = gridSnap;
    text = compose(true, name_, true);
}

std::string ReadoutLine::compose(bool words, const std::string& name, bool withFlags) const {
    std::string line;
    auto part = [&](const std::string& p) {
        if (p.empty()) return;
        if (!line.empty()) line += kGap;
        line += p;
    };
    if (!time_.empty()) part(words ? "time " + time_ : time_);
    if (!value_.empty()) part(words ? "value " + value_ : value_);
    part(name);
    if (withFlags) {
        if (unsaved_) part("unsaved");
        if (gridSnap_) part("grid snap");
    }
    return line;
}

std::string ReadoutLine::fitted(const std::function<int(const std::string&)>& width, int room) const {
    if (width(text) <= room) return text;
    std::string line = compose(false, name_, true);
    if (width(line) <= room) return line;
    // The name's middle goes, a character at a time.
    for (std::size_t keep = name_.size(); keep > kShortestName; --keep) {
        // An odd count gives the extra character to the head: with 7 kept, "ABCDEFGHIJ" becomes
        // "ABCD...HIJ".
        const std::size_t head = (keep + 1) / 2, tail = keep / 2;
        const std::string shortName = name_.substr(0, head) + "..." + name_.substr(name_.size() - tail);
        line = compose(false, shortName, true);
        if (width(line) <= room) return line;
    }
    line = compose(false, "", true);
    if (width(line) <= room) return line;
    // The last resort drops the flags too and cuts from the end. If not even one character fits
    // with the dots, the result is empty, without dots.
    line = compose(false, "", false);
    while (!line.empty() && width(line + "...") > room) line.pop_back();
    return line.empty() ? line : line + "...";
}

std::string ReadoutLine::fitted(const BitmapFont& font, int room) const {
    return fitted([&](const std::string& s) { return font.textWidth(s.c_str()); }, room);
}

}  // namespace kelm
