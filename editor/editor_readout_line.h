#pragma once
// The readout line beside the status line: the time and value under the
// mouse, the name of the controller there, and the flags (unsaved, grid
// snap). When the window is too narrow for it, it says less before it is
// cut: first without the words "time" and "value", then with the name
// shortened in its middle, then without the name.
#include <functional>
#include <string>

namespace kelm {

class BitmapFont;

struct ReadoutLine {
    // Empty parts are left out. `time` and `value` are formatted already.
    void set(const std::string& time, const std::string& value, const std::string& name, bool unsaved,
             bool gridSnap);
    // The line as it fits into `room` pixels, each text as wide as `width` says.
    std::string fitted(const std::function<int(const std::string&)>& width, int room) const;
    std::string fitted(const BitmapFont& font, int room) const;

    std::string text;  // the whole line

private:
    std::string compose(bool words, const std::string& name, bool withFlags) const;
    std::string time_, value_, name_;
    bool unsaved_ = false, gridSnap_ = false;
};

// "1:05.250": minutes, seconds and milliseconds of a time in seconds.
std::string minutesAndSeconds(float seconds);

}  // namespace kelm
