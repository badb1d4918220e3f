/*
 * Paints the whole dialog from the model's state with immediate-mode OpenGL, in dialog pixels with
 * y pointing down. draw sets the projection, fills the background and walks the template, handing
 * each control to the routine for its kind. Those routines are built from fill, bevel and the
 * edges nested out of bevels, with text from bitmap fonts and the radio mark from a computed
 * sprite. Fonts and picture texture are made in the constructor and released in the destructor, so
 * both need the same GL context current. The model is only read, so a frame can be repeated at
 * will.
 */
#include "app/display_dialog_painter.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "bitmap_font/bitmap_font.h"

namespace kelm {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb kFace = {212, 208, 200};
constexpr Rgb kHighlight = {255, 255, 255};
constexpr Rgb kShadow = {128, 128, 128};
constexpr Rgb kDarkShadow = {64, 64, 64};
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kWindow = {255, 255, 255};
constexpr Rgb kPanel = {26, 28, 36};
constexpr Rgb kPanelText = {170, 176, 196};

constexpr int kMarkSize = 13;  // radio circle and check box square, in pixels

// The right and bottom edges are exclusive: fill(0, 0, 1, 1) covers one pixel. The colour stays
// current in OpenGL afterwards.
void fill(int x0, int y0, int x1, int y1, Rgb c) {
    glColor3ub(c.r, c.g, c.b);
    glBegin(GL_QUADS);
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glVertex2i(x0, y1);
    glEnd();
}

void fill(const PixelRect& r, Rgb c) { fill(r.left, r.top, r.right, r.bottom, c); }

// One-pixel frame: topLeft on the top and left edges, bottomRight on the others.
void bevel(const PixelRect& r, Rgb topLeft, Rgb bottomRight) {
    // The top and left strips stop one pixel short, which gives the top right and bottom left
    // corners to bottomRight. In a 10 x 10 rectangle the top strip covers x 0 to 8 and the right
    // one fills column 9 from top to bottom.
    fill(r.left, r.top, r.right - 1, r.top + 1, topLeft);
    fill(r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
    fill(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    fill(r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

// The rectangle must be at least twice `by` wide and high, or its edges cross.
PixelRect inset(const PixelRect& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// The two-pixel sunken edge of fields and check boxes.
void sunkenEdge(const PixelRect& r) {
    // Dark above and light below reads as sunken under light from the top left. The two nested
    // frames take two pixels, so contents start at inset 2.
    bevel(r, kShadow, kHighlight);
    bevel(inset(r, 1), kDarkShadow, kFace);
}

// The same two-pixel build as sunkenEdge with the light side on top, so it looks raised.
void raisedEdge(const PixelRect& r) {
    bevel(r, kHighlight, kDarkShadow);
    bevel(inset(r, 1), kFace, kShadow);
}

// A dotted focus frame, every other pixel.
void focusFrame(const PixelRect& r) {
    glColor3ub(kBlack.r, kBlack.g, kBlack.b);
    glBegin(GL_QUADS);
    auto dot = [](int x, int y) {
        glVertex2i(x, y);
        glVertex2i(x + 1, y);
        glVertex2i(x + 1, y + 1);
        glVertex2i(x, y + 1);
    };
    for (int x = r.left; x < r.right; x += 2) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
    glEnd();
}

// t runs from 0 (all a) to 1 (all b); inside that range the result fits a byte. Halfway from 128
// to 255 is 191.5, rounded to 192.
Rgb mix(Rgb a, Rgb b, float t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// How much of a pixel a disc covers, as a ramp one pixel wide around its rim: for radius 6,
// distance 5.5 gives 1, 6 gives 0.5 and 6.5 gives 0.
float coverage(float radius, float distance) { return std::clamp(radius - distance + 0.5f, 0.0f, 1.0f); }

// The round radio mark, antialiased by hand: a sunken two-tone ring around a
// white well, with a dot when chosen. RGB rows bottom first, for glDrawPixels.
void radioSprite(bool checked, bool pushed, std::vector<std::uint8_t>& out) {
    // 13 x 13 x 3 = 507 bytes; the caller's vector is reused, so later calls need no new memory.
    out.assign(kMarkSize * kMarkSize * 3, 0);
    const float centre = kMarkSize / 2.0f;
    for (int y = 0; y < kMarkSize; ++y) {
        for (int x = 0; x < kMarkSize; ++x) {
            // Distances are measured from pixel centres: with the centre at 6.5, column 6 gives dx
            // = 0, which keeps the mark symmetric.
            const float dx = static_cast<float>(x) + 0.5f - centre;
            const float dy = static_cast<float>(y) + 0.5f - centre;
            const float d = std::sqrt(dx * dx + dy * dy);
            // 0 towards the top left, 1 towards the bottom right.
            const float side = std::clamp(0.5f + (dx + dy) / 6.0f, 0.0f, 1.0f);
            // Discs of shrinking radius are laid over each other, so each leaves a ring one pixel
            // wide of the one before. Pixels outside the outermost disc keep the face colour,
            // which lets the opaque square blend into the dialog.
            Rgb c = kFace;
            c = mix(c, mix(kShadow, kHighlight, side), coverage(6.0f, d));
            c = mix(c, mix(kDarkShadow, kFace, side), coverage(5.0f, d));
            c = mix(c, pushed ? kFace : kWindow, coverage(4.0f, d));
            if (checked) c = mix(c, kBlack, coverage(2.0f, d));
            // Flips the rows for glDrawPixels: y = 0, the top, goes to row 12 and starts at byte
            // 12 * 13 * 3 = 468.
            std::uint8_t* p = &out[((kMarkSize - 1 - y) * kMarkSize + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
}

// The classic 7 x 7 check mark.
const char* const kCheckMark[7] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

void drawSprite(int x, int y, int w, int h, const std::vector<std::uint8_t>& rgbBottomFirst) {
    // A 13-pixel RGB row has 39 bytes. Under OpenGL's default alignment of 4 each row would be
    // read as 40, and the mark would come out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(x, y + h);  // the lower left corner on screen
    glDrawPixels(w, h, GL_RGB, GL_UNSIGNED_BYTE, rgbBottomFirst.data());
}

}  // namespace

DisplayDialogPainter::DisplayDialogPainter(const DialogImage& picture) {
    // 8-point text at 96 dots per inch.
    font_ = new BitmapFont("Arial", 11, 400, false);
    titleFont_ = new BitmapFont("Arial", 26, 700, false);
    // The size check keeps glTexImage2D from reading past the pixels. An empty picture, as after a
    // failed load, makes no texture.
    if (picture.width > 0 && picture.height > 0 &&
        picture.rgba.size() == static_cast<size_t>(picture.width) * picture.height * 4) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Only one level is uploaded, and the default minifying filter wants mipmaps; without this
        // line the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, picture.rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // OpenGL may refuse the upload, for example when the picture is larger than it supports.
        // The name is then given back and drawPicture shows its panel.
        if (glGetError() == GL_NO_ERROR) {
            pictureTexture_ = name;
        } else {
            glDeleteTextures(1, &name);
        }
    }
}

DisplayDialogPainter::~DisplayDialogPainter() {
    if (pictureTexture_) {
        GLuint name = pictureTexture_;
        glDeleteTextures(1, &name);
    }
    // The lists live in the GL context, so they go while it is current, before the font objects
    // themselves.
    font_->deleteLists();
    titleFont_->deleteLists();
    delete font_;
    delete titleFont_;
}

void DisplayDialogPainter::draw(const DisplayDialogModel& model, int drawableWidth, int drawableHeight) {
    const int w = dialogPixelWidth();
    const int h = dialogPixelHeight();
    glViewport(0, 0, drawableWidth, drawableHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection keeps the dialog's own size whatever the drawable's: on a 630 x 550 drawable,
    // one unit of the 315 x 275 dialog spans two pixels each way.
    glOrtho(0.0, w, h, 0.0, -1.0, 1.0);  // dialog pixels, y down
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With depth test and blending off, whatever is drawn later simply covers what was there, so
    // the order of the calls below decides the picture.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);

    fill(0, 0, w, h, kFace);
    bevel({0, 0, w, h}, kBlack, kBlack);  // the window's thin border

    for (const DialogControl& c : dialogTemplate()) {
        switch (c.kind) {
        case DialogControlKind::Picture: drawPicture(controlPixelRect(c)); break;
        case DialogControlKind::RadioButton: drawRadio(c, model); break;
        case DialogControlKind::CheckBox: drawCheckBox(c, model); break;
        case DialogControlKind::PushButton: drawPushButton(c, model); break;
        }
    }
    glColor3ub(255, 255, 255);
}

void DisplayDialogPainter::drawPicture(const PixelRect& r) {
    // The control's one-pixel border outermost, its sunken client edge inside.
    bevel(r, kBlack, kBlack);
    const PixelRect edge = inset(r, 1);
    sunkenEdge(edge);
    // Three pixels in from the control's edge in all: one of border and two of sunken edge.
    const PixelRect inside = inset(edge, 2);
    if (pictureTexture_) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, pictureTexture_);
        // Texture colours are multiplied by the current colour by default, so white shows the
        // picture unchanged.
        glColor3ub(255, 255, 255);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2i(inside.left, inside.top);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2i(inside.right, inside.top);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2i(inside.right, inside.bottom);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2i(inside.left, inside.bottom);
        glEnd();
        // Texturing has to be off again, as the flat fills of the following controls would
        // otherwise pick up a texel's colour.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        return;
    }
    fill(inside, kPanel);
    const char* name = "Orbweave";
    const int x = (inside.left + inside.right - titleFont_->textWidth(name)) / 2;
    // y is the text's baseline, placed below the middle so that the letters look centred: ascent
    // 24 and line height 28 put it about 8 pixels down.
    const int y = (inside.top + inside.bottom + titleFont_->ascent() - titleFont_->lineHeight() / 4) / 2;
    titleFont_->print(static_cast<float>(x), static_cast<float>(y), kPanelText.r / 255.0f,
                      kPanelText.g / 255.0f, kPanelText.b / 255.0f, 1.0f, "%s", name);
}

void DisplayDialogPainter::drawLabel(const DialogControl& c, int textLeft, const DisplayDialogModel& model) {
    const PixelRect r = controlPixelRect(c);
    const int cell = font_->lineHeight();
    const int top = r.top + (r.height() - cell) / 2;
    // The text goes through "%s" so that a percent sign in a label would print as itself.
    font_->print(static_cast<float>(textLeft), static_cast<float>(top + font_->ascent()), 0.0f, 0.0f, 0.0f,
                 1.0f, "%s", c.text);
    if (model.showFocusCues() && model.focus() == c.id) {
        // The frame stands two pixels clear of the text on both sides but never passes the
        // control's right edge. Text 50 wide starting at 20 gets a frame from 18 to 72.
        const int right = std::min(r.right, textLeft + font_->textWidth(c.text) + 2);
        focusFrame({textLeft - 2, top - 1, right, top + cell + 1});
    }
}

void DisplayDialogPainter::drawRadio(const DialogControl& c, const DisplayDialogModel& model) {
    const PixelRect r = controlPixelRect(c);
    const int top = r.top + (r.height() - kMarkSize) / 2;
    radioSprite(model.isChecked(c.id), model.pushedControl() == c.id, sprite_);
    drawSprite(r.left, top, kMarkSize, kMarkSize, sprite_);
    // The label starts 17 pixels in: the 13-pixel mark and a gap of 4.
    drawLabel(c, r.left + kMarkSize + 4, model);
}

void DisplayDialogPainter::drawCheckBox(const DialogControl& c, const DisplayDialogModel& model) {
    const PixelRect r = controlPixelRect(c);
    const PixelRect box = {r.left, r.top + (r.height() - kMarkSize) / 2, r.left + kMarkSize,
                           r.top + (r.height() - kMarkSize) / 2 + kMarkSize};
    sunkenEdge(box);
    // The well inside the edge is 9 x 9 and is repainted on each draw; it turns to the face colour
    // while the box is held down.
    fill(inset(box, 2), model.pushedControl() == c.id ? kFace : kWindow);
    if (model.isChecked(c.id)) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                // An offset of 3 centres the 7 x 7 mark in the 13-pixel box: 3 + 7 + 3.
                if (kCheckMark[y][x] == '#') fill(box.left + 3 + x, box.top + 3 + y, box.left + 4 + x,
                                                 box.top + 4 + y, kBlack);
            }
        }
    }
    drawLabel(c, r.left + kMarkSize + 4, model);
}

void DisplayDialogPainter::drawPushButton(const DialogControl& c, const DisplayDialogModel& model) {
    PixelRect r = controlPixelRect(c);
    const bool pushed = model.pushedControl() == c.id;
    const bool focused = model.focus() == c.id;
    fill(r, kFace);
    if (focused) {
        // A focused push button is the default one: a black frame around it.
        bevel(r, kBlack, kBlack);
        // The frame takes a pixel from every side, so the edge drawn next lands inside it while
        // the text's centre stays put.
        r = inset(r, 1);
    }
    if (pushed) {
        bevel(r, kShadow, kShadow);
    } else {
        raisedEdge(r);
    }
    // A pushed button's label moves one pixel right and down with its face.
    const int shift = pushed ? 1 : 0;
    const int cell = font_->lineHeight();
    const int x = (r.left + r.right - font_->textWidth(c.text)) / 2 + shift;
    const int top = r.top + (r.height() - cell) / 2 + shift;
    font_->print(static_cast<float>(x), static_cast<float>(top + font_->ascent()), 0.0f, 0.0f, 0.0f, 1.0f,
                 "%s", c.text);
    // Inset 3 keeps the dots clear of the two-pixel raised edge. Unlike the black frame, they wait
    // for the model to show focus cues.
    if (focused && model.showFocusCues()) focusFrame(inset(r, 3));
}

}  // namespace kelm
