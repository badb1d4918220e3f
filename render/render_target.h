#pragma once
// An off-screen RGBA colour texture with a depth buffer (EXT framebuffer
// objects). One target is the screen target: unbinding any other returns to it.
#include <GL/glew.h>

#include <cstddef>
#include <vector>

#include "render/texture.h"

namespace kelm {

// The size and the colour texture's sampling; the defaults are what layers
// mostly draw into: target.create({.width = 512, .height = 512}).
struct RenderTargetDesc {
    int width = 0;
    int height = 0;
    Filter filter = Filter::Linear;
    Wrap wrap = Wrap::ClampToEdge;  // on both axes
};

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool create(const RenderTargetDesc& desc);
    void destroy();
    void bind();
    void unbind();
    void bindTexture() const;
    void copyFromScreen(RenderTarget* destination);
    void copyTo(RenderTarget* destination);

    int width() const { return width_; }
    int height() const { return height_; }
    GLuint framebuffer() const { return framebuffer_; }
    GLuint colourTexture() const { return colourTexture_; }

    static void setScreenTarget(RenderTarget* target);
    static RenderTarget* screenTarget();

private:
    GLuint framebuffer_ = 0;
    GLuint colourTexture_ = 0;
    GLuint depthBuffer_ = 0;
    GLint savedViewport_[4] = {0, 0, 0, 0};
    int width_ = 0;
    int height_ = 0;
};

void drawFullscreenQuad(bool flip);
void drawBillboard(float x, float y, float z, float size, bool refresh);

// Many billboards of one size in one draw call: the same quads as a run of
// drawBillboard calls with refresh on the first only, with the corners worked
// out here instead of a matrix push and a quad each. begin reads the
// orientation from the model-view matrix and keeps it for later billboards.
class BillboardBatch {
public:
    // Room for `capacity` billboards, allocated here once; with colours, each
    // billboard takes the colour given with it, as a glColor before its quad.
    void reserve(std::size_t capacity, bool colours);
    void begin(float size);
    void add(float x, float y, float z) {
        if (count_ < capacity_) place(x, y, z);
    }
    void add(float x, float y, float z, float r, float g, float b);
    // Draws what was added with the texture and state current; with colours
    // the last billboard's colour stays current, as it would after its quad.
    // Without shortcuts (draw_shortcuts.h), as the run of drawBillboard calls.
    void draw();

private:
    void place(float x, float y, float z);

    std::vector<float> vertices_;  // per corner: x, y, z, s, t, and r, g, b with colours
    std::vector<float> centres_;   // per billboard: x, y, z, for the longer way
    float size_ = 0.0f;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    std::size_t stride_ = 5;
    float right_[3] = {0, 0, 0};
    float up_[3] = {0, 0, 0};
    float last_[3] = {1, 1, 1};
};

}  // namespace kelm
