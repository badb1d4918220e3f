#pragma once
// Many texts drawn with one draw call per run of one font: the glyphs of
// BitmapFont's texture as quads, on exactly the pixels that print's glBitmap
// calls would light, in the same order, in the colour each was given.
//
// Texts are given as print takes them, in the unit square over a viewport
// (glOrtho (0, 1, 0, 1) and a model-view that is identity or translated),
// and placed on the CPU as OpenGL places a raster position: one whose point
// lies outside the viewport draws nothing; glyphs may reach past its edges.
// draw works immediately and inside glNewList alike, and leaves the last
// text's colour current, as print does. Text of alpha 0 does not show (the
// quads' unlit texels are dropped by the alpha test).
#include <GL/glew.h>

#include <cstddef>
#include <vector>

namespace kelm {

class BitmapFont;

// The viewport in window pixels that the unit square covers.
struct TextViewport {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    bool operator==(const TextViewport&) const = default;
};

class TextBatch {
public:
    // `text` at raster position (x, y) of the unit square, the model-view
    // translated by (dx, dy) as glTranslatef would. Bytes outside 32..127 are left out.
    void add(const BitmapFont& font, const TextViewport& view, float x, float y, float red, float green, float blue,
             float alpha, const char* text, float dx = 0.0f, float dy = 0.0f);
    void draw() const;
    // Empties the batch and keeps its memory for the next texts.
    void clear();
    bool empty() const { return runs_.empty(); }
    std::size_t glyphCount() const { return vertices_.size() / 4; }

private:
    struct Vertex {
        GLfloat x, y, s, t;
        GLfloat r, g, b, a;
    };
    struct Run {
        const BitmapFont* font;
        GLint first;
        GLsizei count;
    };
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    GLfloat last_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool coloured_ = false;
};

}  // namespace kelm
