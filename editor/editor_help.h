#pragma once
// The help overlay: every gesture and key of the editor in two columns, the
// mouse's and the keyboard's, in a dark box in the middle of the window. F1
// or the workspace panel's "help" row shows it; any key or click closes it.
#include <cstddef>

namespace kelm {

class BitmapFont;
class TextBatch;
struct TextViewport;

struct HelpRow {
    const char* keys;
    const char* does;
};

struct HelpColumn {
    const char* title;
    const HelpRow* rows;
    std::size_t count;
};

// The mouse's column and the keyboard's.
const HelpColumn& helpMouseColumn();
const HelpColumn& helpKeysColumn();
extern const char* const kHelpTitle;
extern const char* const kHelpFooter;

// Where the overlay's parts go in a window of this size, in pixels from the
// bottom left: the box, the title's and the footer's baselines, each
// column's left edge and where its descriptions begin, the first row's
// baseline and the distance between rows.
struct HelpPlacement {
    float left, right, bottom, top;
    float titleX, titleBaseline;
    float footerX, footerBaseline;
    float columnX[2];
    float doesX[2];
    float firstRowBaseline;
    float rowStep;
};
HelpPlacement placeHelp(const BitmapFont& font, int windowWidth, int windowHeight);

// The help's texts for a viewport, to be kept while the viewport stays.
void addHelpTexts(const BitmapFont& font, const TextViewport& view, TextBatch& texts);
// Draws the box in the unit square of the current projection over `view`,
// and the texts that addHelpTexts gave for it.
void drawHelp(const BitmapFont& font, const TextViewport& view, const TextBatch& texts);

}  // namespace kelm
