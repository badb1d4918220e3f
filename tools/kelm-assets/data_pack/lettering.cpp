/*
 * Turns text into coverage masks: fontconfig picks a font file for a pattern, FreeType opens it,
 * and the glyphs are drawn into a mask that is cropped to the visible ink. The constructor records
 * a failure in error_ instead of throwing it, so ok() tells whether there is a face to draw with.
 * Rendering sets the pixel size on the one shared face even though the method is const, so an
 * object must not be used from two threads at once.
 */
#include "tools/kelm-assets/data_pack/lettering.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>

namespace kelm::assets {

// A null handle means that step was not reached; ok() and the destructor rely on this.
struct Lettering::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

namespace {

std::string findFontFile(const std::string& pattern) {
    std::string file;
    if (!FcInit()) return file;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return file;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    // Fontconfig returns the closest font it has, so an unknown family name usually yields a
    // substitute, not a failure.
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* path = nullptr;
        // The path belongs to match, so it is copied into file before match is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return file;
}

}  // namespace

Lettering::Lettering(const std::string& pattern) : impl_(std::make_unique<Impl>()) {
    const std::string file = findFontFile(pattern);
    if (file.empty()) {
        error_ = "no font matches \"" + pattern + "\"";
        return;
    }
    if (FT_Init_FreeType(&impl_->library) != 0) {
        error_ = "FreeType cannot start";
        return;
    }
    if (FT_New_Face(impl_->library, file.c_str(), 0, &impl_->face) != 0) {
        error_ = "cannot open font " + file;
        impl_->face = nullptr;
    }
}

Lettering::~Lettering() {
    // The face goes first, because closing the library would free it as well.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

bool Lettering::ok() const { return impl_->face != nullptr; }

Mask Lettering::render(const std::string& text, int pixelSize, float tracking) const {
    if (!ok() || text.empty()) return Mask(1, 1);
    FT_Face face = impl_->face;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    // FreeType metrics count 64ths of a pixel: 1216 >> 6 is 19. The descender is negative below
    // the baseline, hence the sign change.
    const int ascent = int(face->size->metrics.ascender >> 6);
    const int descent = int(-(face->size->metrics.descender >> 6));
    // First pass measures the pen path, second draws into a mask that fits it.
    struct Placed {
        unsigned char ch;
        float pen;
    };
    std::vector<Placed> placed;
    float pen = 0.0f;
    FT_UInt previous = 0;
    // Each byte is taken as one character code, so text is expected to be plain ASCII.
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            // Kerning belongs between the previous glyph and this one, so it is added before the
            // pen position is stored.
            pen += float(k.x) / 64.0f;
        }
        placed.push_back({ch, pen});
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) pen += float(face->glyph->advance.x) / 64.0f;
        pen += tracking;
        previous = index;
    }
    const int margin = 2;
    // Half a pixel size of slack leaves room for a last glyph whose ink reaches past its advance.
    const int width = int(std::ceil(pen)) + pixelSize / 2 + 2 * margin;
    const int height = ascent + descent + 2 * margin;
    Mask m(width, height);
    for (const Placed& p : placed) {
        if (FT_Load_Char(face, p.ch, FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& bmp = face->glyph->bitmap;
        const int ox = margin + int(std::lround(p.pen)) + face->glyph->bitmap_left;
        const int oy = margin + ascent - face->glyph->bitmap_top;
        for (unsigned y = 0; y < bmp.rows; ++y)
            for (unsigned x = 0; x < bmp.width; ++x) {
                int mx = ox + int(x), my = oy + int(y);
                if (mx < 0 || my < 0 || mx >= width || my >= height) continue;
                float v = bmp.buffer[y * bmp.pitch + x] / 255.0f;
                // Neighbouring glyphs can overlap, and the maximum keeps the stronger coverage of
                // the two.
                m.ref(mx, my) = std::max(m.ref(mx, my), v);
            }
    }
    // Trim to the ink so callers can place text by its visible box.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (m.at(x, y) > 0.0f) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    // x1 is still -1 when nothing was inked, as with a text of spaces.
    if (x1 < 0) return Mask(1, 1);
    Mask t(x1 - x0 + 1 + 2 * margin, y1 - y0 + 1 + 2 * margin);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) t.ref(x - x0 + margin, y - y0 + margin) = m.at(x, y);
    return t;
}

// Binary search for the largest size whose trimmed mask, margins included, fits maxWidth; it
// relies on width growing with size. The result is 4 even if that is still too wide.
int Lettering::sizeToFit(const std::string& text, int maxWidth, int maxSize, float trackingPerEm) const {
    int lo = 4, hi = maxSize;
    while (lo < hi) {
        // Rounding up is needed for the loop to end: with lo = 4 and hi = 5, rounding down would
        // pick 4 again and again.
        int mid = (lo + hi + 1) / 2;
        if (render(text, mid, trackingPerEm * float(mid)).width <= maxWidth) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

}  // namespace kelm::assets
