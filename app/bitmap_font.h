#pragma once
// Text drawn into the OpenGL picture from display lists, one glBitmap list per
// character 32 to 127, made from a system font. Used for the editor's labels,
// the frame statistics and the display dialog.
//
// Construct and print with a current GL context. The lists belong to that
// context; the owner calls deleteLists before dropping the font.
#include <GL/glew.h>

#include <array>

namespace kelm {

class BitmapFont {
public:
    // height: character height in pixels; weight: Windows weight (< 550 regular,
    // >= 550 bold). An unknown face falls back to the system's sans face.
    BitmapFont(const char* faceName, int height, int weight, bool italic);
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    void deleteLists();

    // printf-style text at raster position (x, y) of the current projection,
    // the baseline of the first character there. Bytes outside 32..127 draw nothing.
    void print(float x, float y, float red, float green, float blue, float alpha, const char* format,
               ...) __attribute__((format(printf, 8, 9)));

    // Height of the text "abq" (the font's cell height).
    int lineHeight() const { return lineHeight_; }
    int ascent() const { return ascent_; }
    GLuint listBase() const { return listBase_; }
    bool valid() const { return listBase_ != 0; }
    // Pixel width of a text as print would advance over it.
    int textWidth(const char* text) const;

private:
    int lineHeight_ = 0;
    int ascent_ = 0;
    GLuint listBase_ = 0;
    std::array<int, 96> advances_{};
};

}  // namespace kelm
