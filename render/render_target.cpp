/*
 * Draws into off-screen framebuffers and copies between them, and draws camera-facing quads singly
 * or in batches, through fixed-function OpenGL. A RenderTarget is created, then used in pairs of
 * bind and unbind, where unbind goes to the registered screen target or the window. The copies
 * rest on those pairs and on drawFullscreenQuad. drawBillboard and BillboardBatch get their axes
 * from refreshBillboard through two shared vectors; a batch copies them in begin, collects corners
 * in add and sends them in draw.
 */
#include "render/render_target.h"

#include "render/draw_shortcuts.h"

namespace kelm {

namespace {

RenderTarget* g_screenTarget = nullptr;

// Shared by every billboard; refreshed from the model-view matrix by the
// first billboard of a batch.
float gBillboardRight[3] = {0.0f, 0.0f, 0.0f};
float gBillboardUp[3] = {0.0f, 0.0f, 0.0f};

}  // namespace

RenderTarget::~RenderTarget() {
    if (framebuffer_ != 0 || colourTexture_ != 0 || depthBuffer_ != 0) destroy();
    // Never leave the program-wide reference pointing at a dead object.
    if (g_screenTarget == this) g_screenTarget = nullptr;
}

bool RenderTarget::create(const RenderTargetDesc& desc) {
    width_ = desc.width;
    height_ = desc.height;

    glGenFramebuffersEXT(1, &framebuffer_);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
    glGenRenderbuffersEXT(1, &depthBuffer_);

    glGenTextures(1, &colourTexture_);
    glBindTexture(GL_TEXTURE_2D, colourTexture_);
    const GLint filter = static_cast<GLint>(desc.filter);
    const GLint wrap = static_cast<GLint>(desc.wrap);
    // OpenGL's default minifying filter needs mipmaps, and only level 0 is made below, so the
    // filter must be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colourTexture_, 0);

    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer_);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width_, height_);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depthBuffer_);

    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    // Leaves the window's framebuffer bound, even with a screen target registered, so create does
    // not belong between another target's bind and unbind.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return framebuffer_ != 0 && colourTexture_ != 0 && depthBuffer_ != 0;
}

void RenderTarget::destroy() {
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (colourTexture_ != 0) glDeleteTextures(1, &colourTexture_);
    if (depthBuffer_ != 0) glDeleteRenderbuffersEXT(1, &depthBuffer_);
    if (framebuffer_ != 0) glDeleteFramebuffersEXT(1, &framebuffer_);
    // Zeroed so that a second destroy, or the destructor after it, deletes nothing twice.
    colourTexture_ = 0;
    depthBuffer_ = 0;
    framebuffer_ = 0;
}

void RenderTarget::bind() {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer_);
    // Read before it is changed, into a single slot: a second bind without an unbind would save
    // the target's own size and lose the caller's viewport.
    glGetIntegerv(GL_VIEWPORT, savedViewport_);
    glViewport(0, 0, width_, height_);
}

// Goes to the screen target or the window, whatever was bound before bind, so the pairs of two
// ordinary targets do not nest.
void RenderTarget::unbind() {
    // For everything but the screen target, "the screen" is the screen target.
    // With none registered the window is the only sound destination.
    if (this == g_screenTarget || g_screenTarget == nullptr) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    } else {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, g_screenTarget->framebuffer_);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, g_screenTarget->depthBuffer_);
    }
    glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
}

void RenderTarget::bindTexture() const {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, colourTexture_);
}

void RenderTarget::setScreenTarget(RenderTarget* target) { g_screenTarget = target; }

RenderTarget* RenderTarget::screenTarget() { return g_screenTarget; }

namespace {

// Expects source to be bound, and leaves it bound. Its unbind brings back the viewport from before
// its bind, destination saves and restores that same one, and the last bind saves it again for the
// caller's later unbind. Without a screen target, or with it as destination, nothing is copied.
void copyBetween(RenderTarget* source, RenderTarget* destination) {
    if (!destination || !g_screenTarget || destination == g_screenTarget) return;
    source->unbind();
    source->bindTexture();
    destination->bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawFullscreenQuad(false);
    destination->unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    source->bind();
}

}  // namespace

void RenderTarget::copyFromScreen(RenderTarget* destination) { copyBetween(g_screenTarget, destination); }

void RenderTarget::copyTo(RenderTarget* destination) { copyBetween(this, destination); }

void drawFullscreenQuad(bool flip) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 1.0, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glBegin(GL_QUADS);
    // The projection puts y = 0 at the top. With flip, t equals y, so the texture's row t = 0
    // lands at the top; without it t is 1 - y, and a picture rendered by OpenGL stays upright.
    if (flip) {
        glTexCoord2f(0.0f, 1.0f); glVertex2f(0.0f, 1.0f);
        glTexCoord2f(1.0f, 1.0f); glVertex2f(1.0f, 1.0f);
        glTexCoord2f(1.0f, 0.0f); glVertex2f(1.0f, 0.0f);
        glTexCoord2f(0.0f, 0.0f); glVertex2f(0.0f, 0.0f);
    } else {
        glTexCoord2f(0.0f, 0.0f); glVertex2f(0.0f, 1.0f);
        glTexCoord2f(1.0f, 0.0f); glVertex2f(1.0f, 1.0f);
        glTexCoord2f(1.0f, 1.0f); glVertex2f(1.0f, 0.0f);
        glTexCoord2f(0.0f, 1.0f); glVertex2f(0.0f, 0.0f);
    }
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

namespace {

// The matrix is stored by columns, so elements 0, 4, 8 and 1, 5, 9 come from its first two rows:
// for a pure rotation, the view's right and up in the coordinates the quads are given in. size is
// half an edge: with the identity and size 2, right is (2, 0, 0), up is (0, 2, 0) and the quad is
// 4 wide.
void refreshBillboard(float size) {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    gBillboardRight[0] = size * m[0];
    gBillboardRight[1] = size * m[4];
    gBillboardRight[2] = size * m[8];
    gBillboardUp[0] = size * m[1];
    gBillboardUp[1] = size * m[5];
    gBillboardUp[2] = size * m[9];
}

}  // namespace

void drawBillboard(float x, float y, float z, float size, bool refresh) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Without refresh, size is ignored and the axes of the last refresh or batch begin are used.
    if (refresh) refreshBillboard(size);
    glTranslatef(x, y, z);
    const float* r = gBillboardRight;
    const float* u = gBillboardUp;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f); glVertex3f(-r[0] - u[0], -r[1] - u[1], -r[2] - u[2]);
    glTexCoord2f(1.0f, 1.0f); glVertex3f(r[0] - u[0], r[1] - u[1], r[2] - u[2]);
    glTexCoord2f(1.0f, 0.0f); glVertex3f(r[0] + u[0], r[1] + u[1], r[2] + u[2]);
    glTexCoord2f(0.0f, 0.0f); glVertex3f(u[0] - r[0], u[1] - r[1], u[2] - r[2]);
    glEnd();
    glPopMatrix();
}

void BillboardBatch::reserve(std::size_t capacity, bool colours) {
    // Floats per corner; 100 billboards with colours take 100 * 4 * 8 = 3200.
    stride_ = colours ? 8 : 5;
    capacity_ = capacity;
    vertices_.assign(capacity * 4 * stride_, 0.0f);
    centres_.assign(capacity * 3, 0.0f);
    count_ = 0;
}

void BillboardBatch::begin(float size) {
    glMatrixMode(GL_MODELVIEW);
    refreshBillboard(size);
    size_ = size;
    for (int i = 0; i < 3; ++i) {
        // Own copies, so a drawBillboard that refreshes between two adds does not turn the later
        // ones.
        right_[i] = gBillboardRight[i];
        up_[i] = gBillboardUp[i];
    }
    count_ = 0;
}

void BillboardBatch::place(float x, float y, float z) {
    // The corners and texture coordinates of drawBillboard, in its order.
    static constexpr float kCorner[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
    // The caller has checked for room. With colours, the third billboard's corners start at float
    // 2 * 4 * 8 = 64.
    float* centre = &centres_[count_ * 3];
    centre[0] = x;
    centre[1] = y;
    centre[2] = z;
    float* v = &vertices_[count_ * 4 * stride_];
    for (const auto& c : kCorner) {
        v[0] = x + (c[0] * right_[0] + c[1] * up_[0]);
        v[1] = y + (c[0] * right_[1] + c[1] * up_[1]);
        v[2] = z + (c[0] * right_[2] + c[1] * up_[2]);
        v[3] = c[2];
        v[4] = c[3];
        v += stride_;
    }
    ++count_;
}

void BillboardBatch::add(float x, float y, float z, float r, float g, float b) {
    if (count_ >= capacity_ || stride_ != 8) return;
    place(x, y, z);
    float* v = &vertices_[(count_ - 1) * 4 * stride_];
    for (int k = 0; k < 4; ++k, v += stride_) {
        v[5] = r;
        v[6] = g;
        v[7] = b;
    }
    last_[0] = r;
    last_[1] = g;
    last_[2] = b;
}

void BillboardBatch::draw() {
    if (count_ == 0) return;
    if (!takeShortcut(Shortcut::WithinCheck)) {
        for (std::size_t i = 0; i < count_; ++i) {
            if (stride_ == 8) glColor3fv(&vertices_[i * 4 * stride_ + 5]);
            // The first call reads the model-view matrix again, so it must still have the rotation
            // begin saw for both ways to agree.
            drawBillboard(centres_[i * 3], centres_[i * 3 + 1], centres_[i * 3 + 2], size_, i == 0);
        }
        return;
    }
    const GLsizei stride = static_cast<GLsizei>(stride_ * sizeof(float));
    // With a buffer bound, the pointers below would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, vertices_.data());
    glTexCoordPointer(2, GL_FLOAT, stride, vertices_.data() + 3);
    if (stride_ == 8) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, stride, vertices_.data() + 5);
    }
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(count_ * 4));
    if (stride_ == 8) {
        glDisableClientState(GL_COLOR_ARRAY);
        // The colour of a colour array is undefined after the draw.
        glColor3f(last_[0], last_[1], last_[2]);
    }
    // Left enabled, the arrays would feed later draws from vertices_.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace kelm
