#pragma once
// An off-screen RGBA colour texture with a depth buffer (EXT framebuffer
// objects). One target is the screen target: unbinding any other returns to it.
#include <GL/glew.h>

namespace kelm {

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool create(int width, int height, bool linearFilter, bool clampToEdge);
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

}  // namespace kelm
