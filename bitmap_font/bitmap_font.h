#pragma once
// Text drawn into the OpenGL picture from display lists, one glBitmap list per
// character 32 to 127, made from a system font. Used for the editor's labels,
// the frame statistics and the display dialog. The same glyphs also lie in one
// texture, from which TextBatch draws many texts with a single draw call.
//
// Construct and print with a current GL context. The lists and the texture
// belong to that context; the owner calls deleteLists before dropping the font.
#include <GL/glew.h>

#include <array>

namespace kelm {

struct RasterFont;

class BitmapFont {
public:
    // height: character height in pixels; weight: Windows weight (< 550 regular,
    // >= 550 bold). An unknown face falls back to the system's sans face.
    BitmapFont(const char* faceName, int height, int weight, bool italic);
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Frees the lists and the glyph texture.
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

    // Where a character's glyph lies in the glyph texture (texels, rows bottom
    // first) and how glBitmap places it: lower left corner at the raster
    // position less (xOrigin, yOrigin), then the position moves by advance.
    struct Glyph {
        int atlasX = 0, atlasY = 0, width = 0, height = 0;
        float xOrigin = 0.0f, yOrigin = 0.0f, advance = 0.0f;
    };
    // Null for bytes outside 32..127.
    const Glyph* glyph(unsigned char c) const;
    // GL_ALPHA texture, 1 where a glyph has ink; 0 when there is none.
    GLuint atlasTexture() const { return atlas_; }
    int atlasWidth() const { return atlasWidth_; }
    int atlasHeight() const { return atlasHeight_; }

private:
    void buildAtlas(const RasterFont& font);

    int lineHeight_ = 0;
    int ascent_ = 0;
    GLuint listBase_ = 0;
    std::array<int, 96> advances_{};
    std::array<Glyph, 96> glyphs_{};
    GLuint atlas_ = 0;
    int atlasWidth_ = 0;
    int atlasHeight_ = 0;
};

}  // namespace kelm
