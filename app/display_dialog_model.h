#pragma once
// What the display settings dialog does, apart from drawing it: the controls
// of dialog template 101, their pixel rectangles, mouse and keyboard handling
// as the platform's dialog manager would do it, and the result of "Go".
//
// Keyboard: Tab and Shift+Tab walk the controls in template order (the picture
// is no tab stop); nothing has the focus at first. Space presses the focused
// control and releasing it activates it. The arrow keys move within the radio
// group (down the left column, then the right) and choose the button they land
// on. Enter activates a focused push button and is ignored elsewhere (the
// template has no default button). Escape does nothing. Alt+F4 closes.
#include <array>

namespace kelm {

enum class DialogControlKind { Picture, RadioButton, CheckBox, PushButton };

struct DialogControl {
    int id;
    DialogControlKind kind;
    const char* text;
    int x, y, width, height;  // dialog units
};

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

constexpr int kDialogGo = 1000;
constexpr int kDialogLeave = 1001;
constexpr int kDialogFullscreen = 1002;
constexpr int kDialogPicture = -1;
constexpr int kDialogWidthUnits = 210;
constexpr int kDialogHeightUnits = 169;
constexpr int kDialogControlCount = 12;
constexpr int DialogKeyF4 = 0x73;  // VK_F4, for Alt+F4

// The controls in template order.
const std::array<DialogControl, kDialogControlCount>& dialogTemplate();
const DialogControl* findDialogControl(int id);

// Dialog units to pixels: 1.5 px across, 1.625 px down, each edge rounded.
int dialogUnitsToPixelsX(int units);
int dialogUnitsToPixelsY(int units);
PixelRect controlPixelRect(const DialogControl& control);
int dialogPixelWidth();   // 315
int dialogPixelHeight();  // 275

// The control that takes a click at pixel (x, y), or null (the picture and the
// dialog face take none). Earlier controls lie on top of later ones.
const DialogControl* hitTestDialog(int x, int y);

// The radio button that the incoming width chooses.
int initialRadioForWidth(int width);

class DisplayDialogModel {
public:
    DisplayDialogModel(int width, int height, bool fullScreen);

    // Input in dialog pixels and virtual-key codes (platform/key_codes.h).
    void mouseDown(int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(int x, int y);
    void keyDown(int virtualKey, bool shift, bool alt);
    void keyUp(int virtualKey);
    void close();  // the window is closed: the result stays false
    // A control's click notification (BN_CLICKED).
    void activate(int id);

    bool isChecked(int id) const;
    int checkedRadio() const;  // 0 when none
    int focus() const { return focus_; }  // 0 when none
    // The control drawn pushed in: held by the mouse (while over it) or Space.
    int pushedControl() const;
    bool showFocusCues() const { return focusCues_; }

    bool finished() const { return finished_; }
    bool result() const { return result_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool fullScreen() const { return fullScreen_; }

private:
    void checkRadio(int id);
    void moveFocus(int step);
    void moveInGroup(int step);
    void go();

    int width_;
    int height_;
    bool fullScreen_;
    bool fullScreenBox_ = false;
    int radio_ = 0;
    int focus_ = 0;
    int mouseHeld_ = 0;
    bool mouseInside_ = false;
    int spaceHeld_ = 0;
    bool focusCues_ = false;
    bool finished_ = false;
    bool result_ = false;
};

}  // namespace kelm
