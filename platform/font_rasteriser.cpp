/*
 * Finds a font file for a face name and renders its characters into 1-bit images with metrics in
 * whole pixels. rasteriseFont drives the work: findFontFile asks fontconfig for a file and face
 * index, FreeType loads, styles and renders each glyph, and copyMonoBitmap unpacks the result into
 * one byte per pixel. measureText later needs only the stored advances and cell height, so no
 * FreeType object outlives rasteriseFont.
 */
#include "platform/font_rasteriser.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cstring>

namespace kelm {

namespace {

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// 26.6 fixed point to whole pixels, away from the baseline.
int ceilPixels(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

// Copies the pixels out because the slot's bitmap is overwritten by the next glyph. An empty
// bitmap, as a space gives, succeeds with no ink; a pixel format other than mono or grey returns
// false.
bool copyMonoBitmap(const FT_Bitmap& bitmap, GlyphImage& glyph) {
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.ink.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
    if (glyph.width == 0 || glyph.height == 0) return true;
    // The pitch is the number of bytes per row, padding included, so rows are stepped by it and
    // not by the width.
    const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    for (int y = 0; y < glyph.height; ++y) {
        // A negative pitch means the rows are stored bottom first.
        const int sourceRow = bitmap.pitch < 0 ? glyph.height - 1 - y : y;
        const unsigned char* row = bitmap.buffer + static_cast<size_t>(sourceRow) * pitch;
        for (int x = 0; x < glyph.width; ++x) {
            bool on = false;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Eight pixels share a byte, the leftmost in the highest bit: x = 10 reads byte 1
                // with mask 0x20.
                on = (row[x >> 3] & (0x80 >> (x & 7))) != 0;
            } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                on = row[x] >= 128;
            } else {
                return false;
            }
            glyph.ink[static_cast<size_t>(y) * glyph.width + x] = on ? 1 : 0;
        }
    }
    return true;
}

}  // namespace

std::string findFontFile(const std::string& face, int weight, bool italic, int* faceIndex) {
    if (!FcInit()) return {};
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    // The weight is reduced to two steps, so 300 and 500 ask for the same regular font.
    FcPatternAddInteger(pattern, FC_WEIGHT, isBoldWeight(weight) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before the match: they apply the configured aliases and fill in
    // the properties left unset. FcFontMatch then returns the closest font, which may belong to
    // another family.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return {};
    std::string file;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        // The path string belongs to the match, so it is copied before the match is destroyed.
        file = reinterpret_cast<const char*>(path);
    }
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // A font collection holds several faces in one file; the index says which one to load. It is
    // left untouched when nothing matches.
    if (faceIndex) *faceIndex = index;
    FcPatternDestroy(match);
    return file;
}

bool rasteriseFont(const std::string& faceName, int pixelHeight, int weight, bool italic,
                   RasterFont& out, std::string* error) {
    out = RasterFont{};
    if (pixelHeight <= 0 || pixelHeight > 1000) {
        setError(error, "Font: pixel height out of range");
        return false;
    }
    int faceIndex = 0;
    const std::string file = findFontFile(faceName, weight, italic, &faceIndex);
    if (file.empty()) {
        setError(error, "Font: no font file for \"" + faceName + "\"");
        return false;
    }

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        setError(error, "Font: FreeType cannot start");
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), faceIndex, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        // FT_New_Face may have succeeded and only the size failed, so the face is released when
        // there is one, and before its library.
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
        setError(error, "Font: cannot read " + file);
        return false;
    }

    // When the matched file lacks the asked style, make it up the way GDI does.
    const bool fakeBold = isBoldWeight(weight) && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    const bool fakeItalic = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);

    out.file = file;
    out.pixelHeight = pixelHeight;
    out.ascent = ceilPixels(face->size->metrics.ascender);
    // FreeType gives the descender as negative below the baseline, hence the sign change. A
    // descender of -200 is 3.125 pixels and becomes a descent of 4.
    out.descent = ceilPixels(-face->size->metrics.descender);

    bool ok = true;
    for (int i = 0; i < kFontCharCount && ok; ++i) {
        GlyphImage& glyph = out.glyphs[i];
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(kFirstFontChar + i));
        if (index == 0) continue;  // no glyph: draws nothing, moves nothing
        // A glyph that cannot be loaded or rendered is skipped like a missing one; it does not
        // fail the whole font.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        // Slanting and emboldening change the outline, so they come before rendering. Emboldening
        // also widens the advance, which is why the advance is read afterwards.
        if (fakeItalic) FT_GlyphSlot_Oblique(slot);
        if (fakeBold) FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) continue;
        glyph.bearingX = slot->bitmap_left;
        glyph.bearingY = slot->bitmap_top;
        // Rounds 26.6 fixed point to the nearest pixel: 500 is 7.8 pixels and gives 8.
        glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (!copyMonoBitmap(slot->bitmap, glyph)) {
            setError(error, "Font: unexpected glyph format in " + file);
            // Ends the loop without returning, so the face and library are still released below.
            ok = false;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

// Null text gives width 0 but still the full cell height. The cast to unsigned char keeps bytes
// above 127 from turning negative; glyph returns null for them and they add nothing.
TextExtent measureText(const RasterFont& font, const char* text) {
    TextExtent extent;
    extent.height = font.ascent + font.descent;
    if (!text) return extent;
    for (const char* p = text; *p; ++p) {
        if (const GlyphImage* g = font.glyph(static_cast<unsigned char>(*p))) extent.width += g->advance;
    }
    return extent;
}

}  // namespace kelm
