#pragma once
// Draws the display dialog in classic 3D-look style with OpenGL 1.1 calls
// only (the dialog's context has no extension loader).
#include <cstdint>
#include <vector>

#include "app/display_dialog_model.h"

namespace kelm {

class BitmapFont;

struct DialogImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top first
};

class DisplayDialogPainter {
public:
    // Needs the dialog's GL context current; picture may have no pixels.
    explicit DisplayDialogPainter(const DialogImage& picture);
    ~DisplayDialogPainter();
    DisplayDialogPainter(const DisplayDialogPainter&) = delete;
    DisplayDialogPainter& operator=(const DisplayDialogPainter&) = delete;

    void draw(const DisplayDialogModel& model, int drawableWidth, int drawableHeight);

private:
    void drawPicture(const PixelRect& r);
    void drawRadio(const DialogControl& c, const DisplayDialogModel& model);
    void drawCheckBox(const DialogControl& c, const DisplayDialogModel& model);
    void drawPushButton(const DialogControl& c, const DisplayDialogModel& model);
    void drawLabel(const DialogControl& c, int textLeft, const DisplayDialogModel& model);

    BitmapFont* font_ = nullptr;
    BitmapFont* titleFont_ = nullptr;
    unsigned pictureTexture_ = 0;
    std::vector<std::uint8_t> sprite_;
};

}  // namespace kelm
