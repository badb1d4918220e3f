#pragma once
// The notice line: the outcome of a save, a reset, a snapshot or a recovery,
// or what an earlier run left behind, on a line of its own under the status
// line for a few seconds. It ends at the window's right edge and moves left
// as far as its text needs, so it can be read at any window size; a text too
// long for the window is cut at the end.
#include <cstdint>
#include <string>

namespace kelm {

class BitmapFont;

struct EditorNotice {
    enum class Kind { Done, Failed };

    // Shown from the first frame that draws it, for this long.
    static constexpr std::uint32_t kShownMs = 6000;

    void show(std::string line, Kind how);
    // Whether it is still shown at tick `now`; the first call starts its time.
    bool visible(std::uint32_t now);
    // The text as it fits into `room` pixels with this font: whole, or cut
    // with "..." at the end.
    std::string fitted(const BitmapFont& font, int room) const;
    // Draws at the layout's place in a viewport `viewportWidth` pixels wide.
    void draw(BitmapFont& font, int viewportWidth) const;

    std::string text;
    Kind kind = Kind::Done;
    bool started = false;
    std::uint32_t since = 0;
};

}  // namespace kelm
