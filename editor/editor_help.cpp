/*
 * Holds the help's rows as static tables and turns them into measured, placed text and a box.
 * placeHelp measures every string with the font and derives the whole layout from the window size,
 * keeping nothing between calls. addHelpTexts and drawHelp each call it afresh, one to fill a text
 * batch and the other to draw the box, so text and box line up only when both get the same font
 * and viewport. The batch has to be filled before drawHelp draws it, and filled anew once the
 * viewport changes.
 */
#include "editor/editor_help.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "bitmap_font/bitmap_font.h"
#include "bitmap_font/text_batch.h"
#include "editor/editor_layout.h"

namespace kelm {

namespace {

// These strings are only shown: nothing here binds a gesture to its action, so a change to the
// handlers in editor_input.cpp needs the matching row edited by hand. A longer string widens its
// column and can widen the box.
const HelpRow kMouseRows[] = {
    {"click a key, drag", "select it, move it in time"},
    {"Ctrl+click keys", "add to or take from selection"},
    {"drag over empty handles", "select the keys inside"},
    {"double click a key", "type its time and value"},
    {"Shift, dragging", "snap to the compare keys"},
    {"Alt+drag", "move the selected keys"},
    {"right drag", "change the keys' values"},
    {"Shift+right drag", "ten times finer"},
    {"middle click", "add a key on the curve"},
    {"Delete+right click", "remove a key"},
    {"click the curve", "segment and its buttons"},
    {"drag the value numbers", "move the value view"},
    {"Ctrl+wheel", "zoom the values"},
    {"drag the waveform", "zoom to that range"},
    {"right click waveform", "show the whole track"},
    {"wheel", "zoom at the mouse"},
    {"Shift+wheel", "scroll in time"},
    {"Tab+click", "seek there"},
    {"click a controller", "show and edit it"},
    {"type in CONTROLLERS", "find a controller"},
    {"Shift+click controller", "compare with it"},
    {"play, pause buttons", "play and pause"},
    {"record, then space", "a key per press"},
};

const HelpRow kKeyRows[] = {
    {"Ctrl+Z", "undo"},
    {"Ctrl+Y, Ctrl+Shift+Z", "redo"},
    {"Ctrl+C", "copy the selected keys"},
    {"Ctrl+V", "paste at the play position"},
    {"Ctrl+A", "select the keys in view"},
    {"Ctrl+S", "save"},
    {"Enter", "type the key's time, value"},
    {"Left, Right", "previous, next key"},
    {"Home, End", "first, last key"},
    {"M, Shift+M", "add, remove a marker"},
    {"Page Up, Page Down", "previous, next marker"},
    {"F", "fit the values to the keys"},
    {"G", "snap to the beat grid"},
    {"R", "read the sync file changed on disk"},
    {"[ and ]", "loop start and end here"},
    {"\\", "no loop"},
    {"F1", "this help"},
    {"F5 (held)", "hide the editor"},
    {"F10 (held)", "frame statistics"},
    {"F11", "screenshot"},
    {"PAUSE", "pause and play"},
    {"ESC", "end the program"},
    {"WORKSPACE", "save, undo, reset, help, restore"},
};

// std::size takes the count from the table, so a row can be added or removed without touching a
// number; the layout follows the longer column.
const HelpColumn kMouse{"MOUSE", kMouseRows, std::size(kMouseRows)};
const HelpColumn kKeys{"KEYS", kKeyRows, std::size(kKeyRows)};

struct Rgba {
    float r, g, b, a;
};
constexpr Rgba kBox{0.0f, 0.0f, 0.0f, 0.9f};
constexpr Rgba kOutline{0.8f, 0.8f, 0.8f, 0.65f};
constexpr Rgba kTitleColour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Rgba kKeysColour{1.0f, 0.85f, 0.4f, 1.0f};
constexpr Rgba kDoesColour{0.85f, 0.85f, 0.85f, 1.0f};
constexpr Rgba kFooterColour{0.6f, 0.6f, 0.6f, 1.0f};

// Index 0 is the mouse and 1 the keyboard, the same order as columnX and doesX in HelpPlacement,
// which are filled and read with this index.
const HelpColumn* const kColumns[2] = {&kMouse, &kKeys};

}  // namespace

const HelpColumn& helpMouseColumn() { return kMouse; }
const HelpColumn& helpKeysColumn() { return kKeys; }
// The extern declarations in the header give these two external linkage; a const at namespace
// scope would otherwise be private to this source.
const char* const kHelpTitle = "EDITOR: every gesture and key";
const char* const kHelpFooter = "Any key or click closes this help (ESC also ends the program).";

HelpPlacement placeHelp(const BitmapFont& font, int windowWidth, int windowHeight) {
    const float pad = layout::kHelpPaddingPx;
    const float line = static_cast<float>(font.lineHeight());
    // The rows' gap narrows (to none) where the window is too low for it.
    // The box is 2 pads, 2 lines (title, footer) and 2.5 + rows steps high.
    const std::size_t rowsMost = std::max(kMouse.count, kKeys.count);
    // Two of the four pads lie inside the box, the other two stay free between the box and the
    // window's top and bottom edges.
    const float room = static_cast<float>(windowHeight) - 4 * pad - 2 * line;
    // With 23 rows, a line of 16, a pad of 10 and a window 600 high, room is 528 and 528 / 25.5 -
    // 16 leaves a gap of about 4.7, if the upper limit allows it; the box is then 580 high. Once
    // the gap is down to 0 the rows shrink no further, and a still lower window cuts the box off
    // at both ends.
    const float gap = std::clamp(room / (2.5f + static_cast<float>(rowsMost)) - line, 0.0f, layout::kHelpRowGapPx);
    const float step = line + gap;
    float columnWidth[2] = {0, 0};
    float keysWidth[2] = {0, 0};
    std::size_t rows = 0;
    for (int c = 0; c < 2; ++c) {
        const HelpColumn& col = *kColumns[c];
        float does = 0;
        // The column's title stands above the keys at the same left edge, so its width counts as a
        // key's would.
        keysWidth[c] = static_cast<float>(font.textWidth(col.title));
        for (std::size_t r = 0; r < col.count; ++r) {
            keysWidth[c] = std::max(keysWidth[c], static_cast<float>(font.textWidth(col.rows[r].keys)));
            does = std::max(does, static_cast<float>(font.textWidth(col.rows[r].does)));
        }
        columnWidth[c] = keysWidth[c] + layout::kHelpKeyGapPx + does;
        rows = std::max(rows, col.count);
    }
    // Where the title or the footer is wider than both columns together, the columns stay at the
    // left padding and the spare width falls to their right.
    const float inner = std::max({columnWidth[0] + layout::kHelpColumnGapPx + columnWidth[1],
                                  static_cast<float>(font.textWidth(kHelpTitle)),
                                  static_cast<float>(font.textWidth(kHelpFooter))});
    // Title, a blank row, the columns' titles, their rows, half a blank row, the footer.
    const float height = 2 * pad + line + step * (2.5f + static_cast<float>(rows)) + line;
    HelpPlacement p{};
    // Rounding down keeps the edge on a whole pixel; it is negative when the box is wider than the
    // window.
    p.left = std::floor((static_cast<float>(windowWidth) - inner - 2 * pad) / 2);
    p.right = p.left + inner + 2 * pad;
    p.bottom = std::floor((static_cast<float>(windowHeight) - height) / 2);
    p.top = p.bottom + height;
    const float ascent = static_cast<float>(font.ascent());
    p.titleBaseline = p.top - pad - ascent;
    p.titleX = std::floor((p.left + p.right - static_cast<float>(font.textWidth(kHelpTitle))) / 2);
    // line - ascent is the part of a line below its baseline, so the footer's lowest pixels rest
    // on the padding.
    p.footerBaseline = p.bottom + pad + (line - ascent);
    p.footerX = std::floor((p.left + p.right - static_cast<float>(font.textWidth(kHelpFooter))) / 2);
    p.columnX[0] = p.left + pad;
    p.columnX[1] = p.columnX[0] + columnWidth[0] + layout::kHelpColumnGapPx;
    for (int c = 0; c < 2; ++c) p.doesX[c] = p.columnX[c] + keysWidth[c] + layout::kHelpKeyGapPx;
    p.rowStep = step;
    // This is the baseline of the columns' own titles; the first key row comes one step lower,
    // three steps under the help's title.
    p.firstRowBaseline = p.titleBaseline - 2 * step;
    return p;
}

void addHelpTexts(const BitmapFont& font, const TextViewport& view, TextBatch& texts) {
    const HelpPlacement p = placeHelp(font, view.width, view.height);
    // At least 1, so that a window without width or height does not divide by zero.
    const float w = static_cast<float>(std::max(view.width, 1));
    const float h = static_cast<float>(std::max(view.height, 1));
    // Pixel (x, y) in the unit square; texts start on a whole pixel.
    auto print = [&](float x, float y, const Rgba& c, const char* text) {
        texts.add(font, view, x / w, y / h, c.r, c.g, c.b, c.a, text);
    };
    print(p.titleX, p.titleBaseline, kTitleColour, kHelpTitle);
    for (int c = 0; c < 2; ++c) {
        const HelpColumn& col = *kColumns[c];
        float y = p.firstRowBaseline;
        print(p.columnX[c], y, kTitleColour, col.title);
        for (std::size_t r = 0; r < col.count; ++r) {
            // The step comes before the printing because y still stands on the column's title in
            // the first round.
            y -= p.rowStep;
            print(p.columnX[c], y, kKeysColour, col.rows[r].keys);
            print(p.doesX[c], y, kDoesColour, col.rows[r].does);
        }
    }
    print(p.footerX, p.footerBaseline, kFooterColour, kHelpFooter);
}

void drawHelp(const BitmapFont& font, const TextViewport& view, const TextBatch& texts) {
    const HelpPlacement p = placeHelp(font, view.width, view.height);
    const float w = static_cast<float>(std::max(view.width, 1));
    const float h = static_cast<float>(std::max(view.height, 1));
    auto ux = [&](float x) { return x / w; };
    auto uy = [&](float y) { return y / h; };
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Both passes use the same four corners: first the filled box, then its outline over the
    // fill's edge.
    for (int pass = 0; pass < 2; ++pass) {
        const Rgba& c = pass == 0 ? kBox : kOutline;
        glColor4f(c.r, c.g, c.b, c.a);
        glBegin(pass == 0 ? GL_QUADS : GL_LINE_LOOP);
        glVertex2f(ux(p.left), uy(p.bottom));
        glVertex2f(ux(p.right), uy(p.bottom));
        glVertex2f(ux(p.right), uy(p.top));
        glVertex2f(ux(p.left), uy(p.top));
        glEnd();
    }
    // Blending is off from here on, whatever it was before the call, and the blend function stays
    // as set above. The texts come last so that the box does not cover them.
    glDisable(GL_BLEND);
    texts.draw();
}

}  // namespace kelm
