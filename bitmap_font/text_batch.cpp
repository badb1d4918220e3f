/*
 * Places text on the CPU and stores it as textured, coloured quads in window pixels, to be drawn
 * later in few calls. add turns each glyph into four vertices and extends the current run, or
 * starts a new one when the font changes; draw sends the runs in that order. draw changes nothing
 * in the batch, so it can be repeated until clear. Runs keep pointers to their fonts, so a font
 * and its texture must live as long as the batch may still be drawn.
 */
#include "bitmap_font/text_batch.h"

#include <cmath>

#include "bitmap_font/bitmap_font.h"

namespace kelm {

namespace {

// The quads are drawn in window pixels over a viewport as large as OpenGL
// allows, so that a glyph past the editor's viewport still shows, as a bitmap does.
GLint maxViewport() {
    // Asked once, at the first draw that has quads, so a context must be current then. The smaller
    // dimension is taken because the viewport is square.
    static GLint size = [] {
        GLint dims[2] = {4096, 4096};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
        return dims[0] < dims[1] ? dims[0] : dims[1];
    }();
    return size;
}

}  // namespace

void TextBatch::add(const BitmapFont& font, const TextViewport& view, float x, float y, float red, float green,
                    float blue, float alpha, const char* text, float dx, float dy) {
    if (!text || !font.valid()) return;
    // print sets the colour even where its raster position draws nothing.
    auto clampUnit = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
    const GLfloat colour[4] = {clampUnit(red), clampUnit(green), clampUnit(blue), clampUnit(alpha)};
    for (int i = 0; i < 4; ++i) last_[i] = colour[i];
    coloured_ = true;
    // Such a text leaves only its colour: no run is added, and empty() is unaffected.
    if (font.atlasTexture() == 0) return;
    // The raster position as OpenGL computes it in 32-bit floats: clip
    // coordinates of glOrtho (0, 1, 0, 1) after the translation, then the
    // viewport transform.
    const float cx = 2.0f * x + (2.0f * dx - 1.0f);
    const float cy = 2.0f * y + (2.0f * dy - 1.0f);
    // Written as a negated test so that NaN coordinates are rejected too. Points exactly on the
    // edge count as inside.
    if (!(cx >= -1.0f && cx <= 1.0f && cy >= -1.0f && cy <= 1.0f)) return;
    const float halfW = static_cast<float>(view.width) * 0.5f;
    const float halfH = static_cast<float>(view.height) * 0.5f;
    // For x = 0.25 and no dx, cx is -0.5; in a viewport 1280 wide starting at 100 that gives -320
    // + 740 = 420.
    float rx = cx * halfW + (static_cast<float>(view.x) + halfW);
    const float ry = cy * halfH + (static_cast<float>(view.y) + halfH);
    // Only neighbouring texts share a run: fonts A, B, A make three, which keeps later text on
    // top. first is an index, so it survives growth of vertices_.
    if (runs_.empty() || runs_.back().font != &font)
        runs_.push_back(Run{&font, static_cast<GLint>(vertices_.size()), 0});
    const float sw = 1.0f / static_cast<float>(font.atlasWidth());
    const float th = 1.0f / static_cast<float>(font.atlasHeight());
    // glBitmap's own rounding: the corner at floor (position + 0.0001 - origin).
    constexpr float kEpsilon = 0.0001f;
    for (const char* p = text; *p; ++p) {
        const BitmapFont::Glyph* g = font.glyph(static_cast<unsigned char>(*p));
        if (!g) continue;
        if (g->width > 0 && g->height > 0) {
            // The epsilon absorbs float error: a position of 99.99995 with origin 0 lands on pixel
            // 100, not 99.
            const float left = std::floor(rx + kEpsilon - g->xOrigin);
            const float bottom = std::floor(ry + kEpsilon - g->yOrigin);
            const float right = left + static_cast<float>(g->width);
            const float top = bottom + static_cast<float>(g->height);
            const float s0 = static_cast<float>(g->atlasX) * sw;
            const float s1 = static_cast<float>(g->atlasX + g->width) * sw;
            const float t0 = static_cast<float>(g->atlasY) * th;
            const float t1 = static_cast<float>(g->atlasY + g->height) * th;
            const Vertex corners[4] = {{left, bottom, s0, t0, colour[0], colour[1], colour[2], colour[3]},
                                       {right, bottom, s1, t0, colour[0], colour[1], colour[2], colour[3]},
                                       {right, top, s1, t1, colour[0], colour[1], colour[2], colour[3]},
                                       {left, top, s0, t1, colour[0], colour[1], colour[2], colour[3]}};
            vertices_.insert(vertices_.end(), corners, corners + 4);
            runs_.back().count += 4;
        }
        // A space has no quad but still moves the position. It stays fractional; only the corners
        // are rounded.
        rx += g->advance;
    }
}

void TextBatch::clear() {
    vertices_.clear();
    runs_.clear();
    coloured_ = false;
}

void TextBatch::draw() const {
    if (!vertices_.empty()) {
        const GLint size = maxViewport();
        // These bits cover the enables, texture binding and environment, alpha function and
        // viewport changed below. The matrices are saved on their own stacks, and the matrix mode
        // is left at GL_MODELVIEW.
        glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glViewport(0, 0, size, size);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Same extent as the viewport, so one unit is one pixel and the whole-number corners from
        // add meet pixel edges.
        glOrtho(0.0, static_cast<double>(size), 0.0, static_cast<double>(size), -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        // With a buffer bound, the pointers below would be read as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // An array left enabled by earlier drawing would be read through its old pointer.
        glDisableClientState(GL_NORMAL_ARRAY);
        const Vertex* v = vertices_.data();
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->s);
        glColorPointer(4, GL_FLOAT, sizeof(Vertex), &v->r);
        for (const Run& run : runs_) {
            // A run stays empty when its texts hold nothing but spaces or skipped bytes.
            if (run.count == 0) continue;
            glBindTexture(GL_TEXTURE_2D, run.font->atlasTexture());
            glDrawArrays(GL_QUADS, run.first, run.count);
        }
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
    }
    // Comes last because drawing with a colour array leaves the current colour undefined, and
    // outside the block because a text without quads still sets it.
    if (coloured_) glColor4f(last_[0], last_[1], last_[2], last_[3]);
}

}  // namespace kelm
