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
class TextBatch;
struct TextViewport;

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
    // Adds itself with its baseline at `y` in `view` to `texts`.
    void draw(const BitmapFont& font, const TextViewport& view, float y, TextBatch& texts);

    // The line as the last draw placed it, and where it began.
    const std::string& shownLine() const { return fittedLine_; }
    float shownX() const { return fittedX_; }

    std::string text;
    Kind kind = Kind::Done;
    bool started = false;
    std::uint32_t since = 0;

private:
    // The fitted line for the text and room it was made for, so that a
    // notice costs its fitting once and not every frame.
    std::string fittedFrom_;
    int fittedRoom_ = -1;
    const BitmapFont* fittedFont_ = nullptr;
    std::string fittedLine_;
    float fittedX_ = 0.0f;
};

}  // namespace kelm
