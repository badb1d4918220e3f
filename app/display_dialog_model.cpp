/*
 * Decides what the dialog does with input, without touching SDL or OpenGL. Constant tables
 * describe the controls, and free functions turn them into pixel rectangles for hit tests and
 * drawing. In the model, mouse and keyboard handlers first settle which control is focused or
 * held; a completed click, Space, Enter or arrow step then ends in activate(), where the choice
 * changes or the dialog finishes. An id of 0 stands for no control throughout. The resulting size
 * and mode are written only by go(), so any other ending leaves the constructor's values.
 */
#include "app/display_dialog_model.h"

#include "platform/key_codes.h"

namespace kelm {

namespace {

using K = DialogControlKind;

// Table order carries meaning: Tab walks it, hitTestDialog lets the earlier of two overlapping
// controls win, and the painter draws in it.
const std::array<DialogControl, kDialogControlCount> kTemplateControls = {{
    {1020, K::RadioButton, "800 x 600", 124, 136, 48, 10},
    {1021, K::RadioButton, "1024 x 768", 124, 126, 52, 10},
    {kDialogFullscreen, K::CheckBox, "Fullscreen", 12, 155, 49, 10},
    {kDialogGo, K::PushButton, "Go", 106, 153, 48, 13},
    {kDialogLeave, K::PushButton, "Leave", 158, 153, 48, 13},
    {kDialogPicture, K::Picture, "", 4, 3, 204, 95},
    {1022, K::RadioButton, "1368x768", 12, 108, 48, 10},
    {1023, K::RadioButton, "1920 x 1080", 12, 98, 56, 10},
    {1025, K::RadioButton, "1920 x 1200", 124, 98, 56, 10},
    {1024, K::RadioButton, "1600x1200", 124, 117, 52, 10},
    {1026, K::RadioButton, "1680x1050", 124, 108, 52, 10},
    {1027, K::RadioButton, "1280 x 720", 12, 117, 52, 10},
}};

// Arrow keys walk the radio buttons as they are laid out: the left column
// top to bottom, then the right one.
const std::array<int, 8> kRadioLayoutOrder = {1023, 1022, 1027, 1025, 1026, 1024, 1021, 1020};

struct RadioSize {
    int id, width, height;
};
// The order in which "Go" tests the buttons.
const std::array<RadioSize, 8> kGoOrder = {{
    {1020, 800, 600},
    {1021, 1024, 768},
    {1024, 1600, 1200},
    {1026, 1680, 1050},
    {1027, 1280, 720},
    {1022, 1368, 768},
    {1023, 1920, 1080},
    {1025, 1920, 1200},
}};

bool isRadio(int id) {
    const DialogControl* c = findDialogControl(id);
    return c && c->kind == K::RadioButton;
}

bool isTabStop(const DialogControl& c) { return c.kind != K::Picture; }

}  // namespace

const std::array<DialogControl, kDialogControlCount>& dialogTemplate() { return kTemplateControls; }

const DialogControl* findDialogControl(int id) {
    for (const DialogControl& c : kTemplateControls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

// 1.5 and 1.625 px per unit, rounded half up, in integers.
int dialogUnitsToPixelsX(int units) { return (units * 3 + 1) / 2; }
// A y of 153 gives (1989 + 4) / 8 = 249, the exact value being 248.625. Adding half the divisor
// rounds this way only for units of 0 or more.
int dialogUnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

// Converts both edges rather than the size, so controls that touch in units also touch in pixels.
// Heights can then differ by a pixel: the 10-unit row at 98 spans 159 to 176, the one at 108 spans
// 176 to 192.
PixelRect controlPixelRect(const DialogControl& c) {
    return {dialogUnitsToPixelsX(c.x), dialogUnitsToPixelsY(c.y), dialogUnitsToPixelsX(c.x + c.width),
            dialogUnitsToPixelsY(c.y + c.height)};
}

int dialogPixelWidth() { return dialogUnitsToPixelsX(kDialogWidthUnits); }
int dialogPixelHeight() { return dialogUnitsToPixelsY(kDialogHeightUnits); }

// The 1368x768 and 1280 x 720 rectangles both contain pixel (20, 190); the former comes first in
// the table and takes the click.
const DialogControl* hitTestDialog(int x, int y) {
    for (const DialogControl& c : kTemplateControls) {
        if (controlPixelRect(c).contains(x, y)) return c.kind == K::Picture ? nullptr : &c;
    }
    return nullptr;
}

// Only the width counts, so 1920 picks 1920 x 1080 whatever the height was; an unlisted width
// falls back to 800 x 600.
int initialRadioForWidth(int width) {
    switch (width) {
    case 1024: return 1021;
    case 1280: return 1027;
    case 1368: return 1022;
    case 1600: return 1024;
    case 1680: return 1026;
    case 1920: return 1023;
    default: return 1020;
    }
}

DisplayDialogModel::DisplayDialogModel(int width, int height, bool fullScreen)
    : width_(width), height_(height), fullScreen_(fullScreen), fullScreenBox_(fullScreen) {
    radio_ = initialRadioForWidth(width);
}

bool DisplayDialogModel::isChecked(int id) const {
    if (id == kDialogFullscreen) return fullScreenBox_;
    return isRadio(id) && radio_ == id;
}

int DisplayDialogModel::checkedRadio() const { return radio_; }

// A held mouse button takes precedence over Space, and dragging off the control releases it
// visually while it stays held.
int DisplayDialogModel::pushedControl() const {
    if (mouseHeld_) return mouseInside_ ? mouseHeld_ : 0;
    return spaceHeld_;
}

void DisplayDialogModel::checkRadio(int id) {
    if (isRadio(id)) radio_ = id;  // one group: the others clear
}

void DisplayDialogModel::activate(int id) {
    if (finished_) return;
    const DialogControl* c = findDialogControl(id);
    if (!c) return;
    switch (c->kind) {
    case K::RadioButton: checkRadio(id); break;
    case K::CheckBox: fullScreenBox_ = !fullScreenBox_; break;
    case K::PushButton:
        if (id == kDialogGo) {
            go();
        } else if (id == kDialogLeave) {
            result_ = false;
            finished_ = true;
        }
        break;
    case K::Picture: break;
    }
}

void DisplayDialogModel::go() {
    fullScreen_ = fullScreenBox_;
    for (const RadioSize& r : kGoOrder) {
        if (radio_ == r.id) {
            width_ = r.width;
            height_ = r.height;
        }
    }
    result_ = true;
    finished_ = true;
}

void DisplayDialogModel::close() {
    finished_ = true;  // the result stays as it is: false unless "Go" ended it
}

void DisplayDialogModel::mouseDown(int x, int y) {
    if (finished_) return;
    const DialogControl* c = hitTestDialog(x, y);
    if (!c) return;
    focus_ = c->id;
    mouseHeld_ = c->id;
    mouseInside_ = true;
    spaceHeld_ = 0;
}

void DisplayDialogModel::mouseMove(int x, int y) {
    if (!mouseHeld_) return;
    mouseInside_ = controlPixelRect(*findDialogControl(mouseHeld_)).contains(x, y);
}

void DisplayDialogModel::mouseUp(int x, int y) {
    if (!mouseHeld_) return;
    const int held = mouseHeld_;
    mouseHeld_ = 0;
    mouseInside_ = false;
    // A button clicks only when released over itself.
    if (controlPixelRect(*findDialogControl(held)).contains(x, y)) activate(held);
}

void DisplayDialogModel::moveFocus(int step) {
    const int n = kDialogControlCount;
    int index = -1;
    for (int i = 0; i < n; ++i) {
        if (kTemplateControls[i].id == focus_) index = i;
    }
    // With no focus the start lies just outside the table: forward, (-1 + 1 + 12) % 12 = 0 lands
    // on the first control; backward, (12 - 1 + 12) % 12 = 11 lands on the last.
    if (index < 0) index = step > 0 ? -1 : n;
    for (int tries = 0; tries < n; ++tries) {
        index = (index + step + n) % n;
        if (isTabStop(kTemplateControls[index])) {
            focus_ = kTemplateControls[index].id;
            return;
        }
    }
}

// Does nothing unless a radio button has the focus. Adding n before the modulo wraps backward
// steps: from index 0, (0 - 1 + 8) % 8 = 7, so Up on 1920 x 1080 chooses 800 x 600.
void DisplayDialogModel::moveInGroup(int step) {
    const int n = static_cast<int>(kRadioLayoutOrder.size());
    for (int i = 0; i < n; ++i) {
        if (kRadioLayoutOrder[i] == focus_) {
            focus_ = kRadioLayoutOrder[(i + step + n) % n];
            activate(focus_);  // auto radio buttons follow the focus
            return;
        }
    }
}

void DisplayDialogModel::keyDown(int key, bool shift, bool alt) {
    if (finished_) return;
    if (alt && key == DialogKeyF4) {
        close();
        return;
    }
    switch (key) {
    case VK_TAB:
        focusCues_ = true;
        spaceHeld_ = 0;
        moveFocus(shift ? -1 : 1);
        break;
    case VK_SPACE:
        focusCues_ = true;
        if (focus_ && !mouseHeld_) spaceHeld_ = focus_;
        break;
    case VK_RETURN: {
        focusCues_ = true;
        const DialogControl* c = findDialogControl(focus_);
        if (c && c->kind == K::PushButton) activate(focus_);
        break;
    }
    case VK_UP:
    case VK_LEFT:
        focusCues_ = true;
        moveInGroup(-1);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        focusCues_ = true;
        moveInGroup(1);
        break;
    default: break;  // Escape included: the cancel command is ignored
    }
}

void DisplayDialogModel::keyUp(int key) {
    if (finished_ || key != VK_SPACE) return;
    const int held = spaceHeld_;
    spaceHeld_ = 0;
    // The focus may have moved by an arrow key while Space was down; then the release clicks
    // nothing.
    if (held && held == focus_) activate(held);
}

}  // namespace kelm
