/*
 * Turns a system font into one glBitmap display list per character and prints formatted text with
 * them. The constructor rasterises the face, packs each glyph into bits and records its list;
 * print and textWidth then apply the same character range, so both skip the same bytes. listBase_
 * is the state they share: zero means there are no lists, and print then draws nothing.
 */
#include "app/bitmap_font.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/font_rasteriser.h"

namespace kelm {

namespace {

// glBitmap wants rows bottom first, eight pixels a byte, leftmost in the high bit.
void packGlyph(const GlyphImage& glyph, std::vector<GLubyte>& bits) {
    const int rowBytes = (glyph.width + 7) / 8;
    bits.assign(static_cast<size_t>(rowBytes) * glyph.height, 0);
    for (int y = 0; y < glyph.height; ++y) {
        // Image row 0 goes to the last packed row. For a glyph 10 wide and 3 high rowBytes is 2,
        // so pixel (9, 0) lands in byte 5 (row start 4, plus 1) as 0x80 >> 1 = 0x40.
        GLubyte* row = bits.data() + static_cast<size_t>(glyph.height - 1 - y) * rowBytes;
        for (int x = 0; x < glyph.width; ++x) {
            if (glyph.at(x, y)) row[x >> 3] |= static_cast<GLubyte>(0x80 >> (x & 7));
        }
    }
}

}  // namespace

BitmapFont::BitmapFont(const char* faceName, int height, int weight, bool italic) {
    listBase_ = glGenLists(kFontCharCount);
    if (listBase_ == 0) {
        warningOutput("BitmapFont: no display lists (is a GL context current?)\n");
        return;
    }
    RasterFont font;
    std::string error;
    if (!rasteriseFont(faceName ? faceName : "", height, weight, italic, font, &error)) {
        // The lists stay empty: text simply does not show.
        warningOutput("BitmapFont: " + error + "\n");
    }
    lineHeight_ = measureText(font, "abq").height;
    ascent_ = font.ascent;

    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows are packed to whole bytes, so the default alignment of 4 would misread them. glBitmap
    // unpacks while the list is compiled, which lets bits be reused for the next glyph.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    std::vector<GLubyte> bits;
    for (int i = 0; i < kFontCharCount; ++i) {
        const GlyphImage& glyph = font.glyphs[i];
        advances_[i] = glyph.advance;
        packGlyph(glyph, bits);
        // Some drivers fail on a null bitmap even for an empty glyph (space).
        if (bits.empty()) bits.assign(1, 0);
        glNewList(listBase_ + i, GL_COMPILE);
        // The origin sits on the baseline at the pen position.
        glBitmap(glyph.width, glyph.height, static_cast<GLfloat>(-glyph.bearingX),
                 static_cast<GLfloat>(glyph.height - glyph.bearingY), static_cast<GLfloat>(glyph.advance),
                 0.0f, bits.data());
        glEndList();
    }
    glPopClientAttrib();
}

void BitmapFont::deleteLists() {
    if (listBase_ != 0) glDeleteLists(listBase_, kFontCharCount);
    // Zero makes a second call harmless and print a no-op.
    listBase_ = 0;
}

int BitmapFont::textWidth(const char* text) const {
    int width = 0;
    for (const char* p = text; p && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= kFirstFontChar && c < kFirstFontChar + kFontCharCount) width += advances_[c - kFirstFontChar];
    }
    return width;
}

void BitmapFont::print(float x, float y, float red, float green, float blue, float alpha,
                       const char* format, ...) {
    if (listBase_ == 0 || !format) return;
    char text[4096];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    if (length >= static_cast<int>(sizeof text)) length = sizeof text - 1;

    // Other bytes would reach lists that are not ours.
    int kept = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= kFirstFontChar && c < kFirstFontChar + kFontCharCount) text[kept++] = text[i];
    }

    // The colour comes first because glRasterPos latches the current colour for the bitmaps that
    // follow.
    glColor4f(red, green, blue, alpha);
    glRasterPos2f(x, y);
    glPushAttrib(GL_LIST_BIT);
    // The subtraction may wrap below zero, and adding the character wraps it back: base 1 and 'A'
    // (65) give list 34.
    glListBase(listBase_ - kFirstFontChar);
    glCallLists(kept, GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

}  // namespace kelm
