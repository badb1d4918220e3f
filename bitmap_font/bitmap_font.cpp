/*
 * Turns a rasterised font into two GL forms of each glyph: a display list holding one glBitmap
 * call, and a patch of one shared alpha texture. The constructor does all the building, filling
 * the per-character tables as it compiles the lists and leaving the texture places to buildAtlas.
 * After that print replays lists, while textWidth and glyph read only the tables in memory. Lists
 * and tables share one index, the character less kFirstFontChar, and listBase_ or atlas_ at 0
 * means that form does not exist.
 */
#include "bitmap_font/bitmap_font.h"

#include <algorithm>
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
    // Rounded up to whole bytes: a glyph 9 wide takes (9 + 7) / 8 = 2 bytes a row.
    const int rowBytes = (glyph.width + 7) / 8;
    bits.assign(static_cast<size_t>(rowBytes) * glyph.height, 0);
    for (int y = 0; y < glyph.height; ++y) {
        GLubyte* row = bits.data() + static_cast<size_t>(glyph.height - 1 - y) * rowBytes;
        for (int x = 0; x < glyph.width; ++x) {
            // Pixel x = 10 lands in byte 1 under the mask 0x80 >> 2 = 0x20.
            if (glyph.at(x, y)) row[x >> 3] |= static_cast<GLubyte>(0x80 >> (x & 7));
        }
    }
}

}  // namespace

BitmapFont::BitmapFont(const char* faceName, int height, int weight, bool italic) {
    listBase_ = glGenLists(kFontCharCount);
    // Returning here leaves both GL names 0 and the tables zeroed, so print draws nothing and
    // every width is 0.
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

    // glNewList copies each bitmap as it compiles, under the unpack state of that moment, so the
    // caller's settings must not leak in. The rows from packGlyph are tightly packed, hence
    // alignment 1. buildAtlas uploads under the same settings, which is why the pop comes after
    // it.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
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
        glyphs_[i].width = glyph.width;
        glyphs_[i].height = glyph.height;
        glyphs_[i].xOrigin = static_cast<float>(-glyph.bearingX);
        // A glyph 10 high with a bearing of 8 gets yOrigin 2, so its lowest row starts two pixels
        // below the baseline.
        glyphs_[i].yOrigin = static_cast<float>(glyph.height - glyph.bearingY);
        glyphs_[i].advance = static_cast<float>(glyph.advance);
    }
    buildAtlas(font);
    glPopClientAttrib();
}

// The glyphs side by side in rows, a texel apart so that no quad reaches
// into a neighbour's ink.
void BitmapFont::buildAtlas(const RasterFont& font) {
    // Two passes: the first only assigns places, since the texture's height is not known until the
    // last row is full, and the second copies the ink.
    constexpr int kWidth = 512;
    int x = 1, y = 1, rowHeight = 0;
    for (int i = 0; i < kFontCharCount; ++i) {
        const GlyphImage& g = font.glyphs[static_cast<std::size_t>(i)];
        // The extra 1 keeps a free column at the right edge: at x = 500 a glyph 11 wide still fits
        // (512), one 12 wide starts a new row.
        if (x + g.width + 1 > kWidth) {
            x = 1;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        glyphs_[static_cast<std::size_t>(i)].atlasX = x;
        glyphs_[static_cast<std::size_t>(i)].atlasY = y;
        x += g.width + 1;
        rowHeight = std::max(rowHeight, g.height);
    }
    // The height is held to the same 512 limit. On this way out atlas_ stays 0 but the lists
    // remain good, so print still works.
    if (y + rowHeight + 1 > kWidth) {
        warningOutput("BitmapFont: glyphs too large for the glyph texture; batched text does not show\n");
        return;
    }
    std::vector<GLubyte> texels(static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(y + rowHeight + 1), 0);
    for (int i = 0; i < kFontCharCount; ++i) {
        const GlyphImage& g = font.glyphs[static_cast<std::size_t>(i)];
        const Glyph& at = glyphs_[static_cast<std::size_t>(i)];
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if (g.at(gx, gy)) {
                    // Texture rows bottom first, glyph rows top first.
                    const int ty = at.atlasY + g.height - 1 - gy;
                    texels[static_cast<std::size_t>(ty) * kWidth + static_cast<std::size_t>(at.atlasX + gx)] = 255;
                }
    }
    // The caller's texture binding is put back at the end, so building a font in mid-frame does
    // not disturb it.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // Only level 0 is uploaded, so a mipmapping filter would leave the texture incomplete. Nearest
    // sampling also keeps the ink hard-edged, as glBitmap draws it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlasWidth_ = kWidth;
    atlasHeight_ = y + rowHeight + 1;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlasWidth_, atlasHeight_, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

// Needs the context that made the names to be current. Zeroing them makes a second call do nothing
// and turns valid() false.
void BitmapFont::deleteLists() {
    if (listBase_ != 0) glDeleteLists(listBase_, kFontCharCount);
    listBase_ = 0;
    if (atlas_ != 0) glDeleteTextures(1, &atlas_);
    atlas_ = 0;
}

const BitmapFont::Glyph* BitmapFont::glyph(unsigned char c) const {
    if (c < kFirstFontChar || c >= kFirstFontChar + kFontCharCount) return nullptr;
    return &glyphs_[static_cast<std::size_t>(c - kFirstFontChar)];
}

// Sums advances, not ink, and skips the bytes that print drops. A null or empty text gives 0.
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
    // vsnprintf returns the length the whole text would have had, so a longer text is cut to the
    // 4095 characters that fit.
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    if (length >= static_cast<int>(sizeof text)) length = sizeof text - 1;

    // Other bytes would reach lists that are not ours.
    int kept = 0;
    // Filtering in place works because kept never runs ahead of i.
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= kFirstFontChar && c < kFirstFontChar + kFontCharCount) text[kept++] = text[i];
    }

    // The colour must come first: glRasterPos latches the current colour, and glBitmap draws in
    // the latched one.
    glColor4f(red, green, blue, alpha);
    glRasterPos2f(x, y);
    glPushAttrib(GL_LIST_BIT);
    // With this base a byte serves directly as list number: 'A' (65) calls listBase_ + 33. The
    // list base is GL state, so the push and pop around it restore the caller's.
    glListBase(listBase_ - kFirstFontChar);
    glCallLists(kept, GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

}  // namespace kelm
