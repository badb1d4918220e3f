// Render targets, the screen target and the quad helpers, read back from OpenGL.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <cstdlib>
#include <vector>

#include "render/render_target.h"
#include "tests/support/case_name.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
// Alpha is 0 here and 255 in the other colours, so a pixel cleared to this can be told from one
// drawn opaque, even in black.
constexpr Rgba kBlack{0, 0, 0, 0};

std::array<GLint, 4> viewport() {
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

GLint boundFramebuffer() {
    // Starts at -1, which is no object name, so a query that wrote nothing cannot pass for a
    // binding of 0.
    GLint fb = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
    return fb;
}

GLint boundRenderbuffer() {
    GLint rb = -1;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &rb);
    return rb;
}

void clearTo(const Rgba& c) {
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    // glClear ignores the viewport but obeys the scissor box, so a test can colour part of a
    // target by enabling the scissor first.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The pixel of a target at (x, y), counted from its bottom left, leaving the
// current binding as it was.
Rgba pixelOf(const RenderTarget& target, int x, int y) {
    // Binds by hand instead of through bind(), which would also change the viewport and the one
    // saved for unbind(), the very state that some tests check.
    const GLint previous = boundFramebuffer();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer());
    const auto px = test::readPixelsRgba(x, y, 1, 1);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
    return {px[0], px[1], px[2], px[3]};
}

// A 1 x 2 texture: its first row (t = 0) red, its second blue.
GLuint redFirstRowTexture() {
    const std::uint8_t rows[] = {255, 0, 0, 255, 0, 0, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Without this the default minifying filter would want mipmaps, and the texture would count as
    // incomplete. Nearest sampling also keeps red and blue from mixing. The texture stays bound on
    // return, and the caller deletes it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    return texture;
}

// Gives each test a new context with a known viewport, colour, and depth and blend state. Targets
// declared in a test body are destroyed before the context, which is a member of the fixture.
class RenderTargetTest : public ::testing::Test {
protected:
    test::GlTestContext gl{256, 256};
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        glViewport(0, 0, 256, 256);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        // A textured pixel takes the texel's colour as it is, whatever glColor was last set to.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    // The screen target is a program-wide pointer, and the tests point it at local variables, so
    // it must not outlast the test that set it.
    void TearDown() override { RenderTarget::setScreenTarget(nullptr); }
};

// Each sampling mode, and the OpenGL values the colour texture then holds.
struct CreateCase {
    const char* what;
    RenderTargetDesc desc;
    // The one filter value is expected for both minifying and magnifying, and the one wrap value
    // for both S and T.
    GLint filter, wrap;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.what; }

class RenderTargetCreateTest : public RenderTargetTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(RenderTargetCreateTest, MakesACompleteTargetAndLeavesNothingBound) {
    const CreateCase c = GetParam();
    RenderTarget target;
    ASSERT_TRUE(target.create(c.desc));
    EXPECT_EQ(target.width(), 100);
    EXPECT_EQ(target.height(), 36);
    EXPECT_EQ(boundFramebuffer(), 0);
    EXPECT_EQ(boundRenderbuffer(), 0);
    GLint texture = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(texture, 0);

    glBindTexture(GL_TEXTURE_2D, target.colourTexture());
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 100);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
    EXPECT_EQ(value, 36);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, c.filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, c.filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, c.wrap);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, c.wrap);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Completeness and GL_DEPTH_BITS are both asked of the bound framebuffer. Without this bind
    // the depth bits would be those of the window and would say nothing of the target's own depth
    // buffer.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer());
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GT(depthBits, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// The four cases pair both filters with both wrap modes. GoogleTest allows only letters, digits
// and underscores in a name, so the description goes through casePart first.
INSTANTIATE_TEST_SUITE_P(
    Modes, RenderTargetCreateTest,
    ::testing::Values(
        CreateCase{"linear clamped (the defaults)", {.width = 100, .height = 36}, GL_LINEAR, GL_CLAMP_TO_EDGE},
        CreateCase{"nearest repeated",
                   {.width = 100, .height = 36, .filter = Filter::Nearest, .wrap = Wrap::Repeat}, GL_NEAREST,
                   GL_REPEAT},
        CreateCase{"linear repeated", {.width = 100, .height = 36, .wrap = Wrap::Repeat}, GL_LINEAR, GL_REPEAT},
        CreateCase{"nearest clamped", {.width = 100, .height = 36, .filter = Filter::Nearest}, GL_NEAREST,
                   GL_CLAMP_TO_EDGE}),
    [](const auto& i) { return test::casePart(i.param.what); });

TEST_F(RenderTargetTest, DestroyDeletesTheObjectsAndUnbindsEverything) {
    RenderTarget target;
    ASSERT_TRUE(target.create({.width = 32, .height = 32}));
    // The names are read before destroy(), since framebuffer() gives 0 afterwards and there would
    // be nothing left to ask OpenGL about.
    const GLuint fb = target.framebuffer();
    const GLuint texture = target.colourTexture();
    target.bind();
    target.bindTexture();
    target.destroy();
    EXPECT_EQ(boundFramebuffer(), 0);
    EXPECT_EQ(boundRenderbuffer(), 0);
    EXPECT_EQ(glIsFramebufferEXT(fb), GL_FALSE);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
    EXPECT_EQ(target.framebuffer(), 0u);
}

// The target is larger than the window, so its viewport of 512 x 512 and its corner pixel (511,
// 511) cannot come from the window's 256 x 256. Unbinding the target goes to the screen target,
// and unbinding the screen target itself goes to the window.
TEST_F(RenderTargetTest, DrawingGoesIntoTheTargetAndUnbindReturnsToTheScreenTarget) {
    RenderTarget screen, target;
    ASSERT_TRUE(screen.create({.width = 256, .height = 256}));
    ASSERT_TRUE(target.create({.width = 512, .height = 512}));
    RenderTarget::setScreenTarget(&screen);
    screen.bind();
    clearTo(kBlue);

    target.bind();
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(target.framebuffer()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 512, 512}));
    clearTo(kRed);
    target.unbind();

    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(screen.framebuffer()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 256, 256}));
    EXPECT_EQ(pixelOf(target, 511, 511), kRed);
    EXPECT_EQ(pixelOf(screen, 10, 10), kBlue);

    screen.unbind();
    EXPECT_EQ(boundFramebuffer(), 0);
    EXPECT_EQ(boundRenderbuffer(), 0);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 256, 256}));
}

TEST_F(RenderTargetTest, UnbindRestoresTheViewportOfTheLastBindOnly) {
    RenderTarget screen, target;
    ASSERT_TRUE(screen.create({.width = 64, .height = 64}));
    ASSERT_TRUE(target.create({.width = 16, .height = 8}));
    RenderTarget::setScreenTarget(&screen);
    // The first bind saves (3, 4, 50, 60) and the second overwrites it with the target's own (0,
    // 0, 16, 8). One viewport is kept, not a stack, so a bind repeated before its unbind loses the
    // caller's.
    glViewport(3, 4, 50, 60);
    target.bind();
    target.bind();  // saves (0, 0, 16, 8), losing the first viewport
    target.unbind();
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 16, 8}));
}

TEST_F(RenderTargetTest, UnbindWithoutAScreenTargetBindsTheWindow) {
    RenderTarget target;
    ASSERT_TRUE(target.create({.width = 32, .height = 32}));
    // An off-centre viewport that is not the target's size shows that the saved values come back,
    // and not a default worked out from a size.
    glViewport(1, 2, 30, 40);
    target.bind();
    target.unbind();
    EXPECT_EQ(boundFramebuffer(), 0);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{1, 2, 30, 40}));
}

TEST_F(RenderTargetTest, BindTextureEnablesTexturingWithTheColourTexture) {
    RenderTarget target;
    ASSERT_TRUE(target.create({.width = 8, .height = 8}));
    glDisable(GL_TEXTURE_2D);
    target.bindTexture();
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(static_cast<GLuint>(texture), target.colourTexture());
}

TEST_F(RenderTargetTest, CopyToCopiesUprightAndBindsTheSourceAgain) {
    RenderTarget screen, source, destination;
    ASSERT_TRUE(screen.create({.width = 256, .height = 256}));
    ASSERT_TRUE(source.create({.width = 64, .height = 64, .filter = Filter::Nearest}));
    ASSERT_TRUE(destination.create({.width = 32, .height = 32, .filter = Filter::Nearest}));
    RenderTarget::setScreenTarget(&screen);
    screen.bind();

    source.bind();
    clearTo(kRed);
    glEnable(GL_SCISSOR_TEST);
    // Window coordinates count from the bottom, so a box starting at y = 32 is the top half of the
    // 64 rows, and the rows below it stay red.
    glScissor(0, 32, 64, 32);  // top half green
    clearTo(kGreen);
    // The scissor test would clip the copy as well as the clears, so it goes off before anything
    // else is drawn.
    glDisable(GL_SCISSOR_TEST);

    destination.bind();
    clearTo(kBlue);
    destination.unbind();
    source.bind();  // viewport as a layer would leave it: its own

    source.copyTo(&destination);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(source.framebuffer()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 64, 64}));
    GLint texture = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(texture, 0);
    // Half the size in each direction: row 4 of the destination samples the source near row 9,
    // which is red, and row 28 samples it near row 57, which is green. A copy turned upside down
    // would swap the two.
    EXPECT_EQ(pixelOf(destination, 16, 4), kRed);
    EXPECT_EQ(pixelOf(destination, 16, 28), kGreen);
    EXPECT_EQ(pixelOf(source, 10, 10), kRed);
}

TEST_F(RenderTargetTest, CopyFromScreenCopiesTheScreenTarget) {
    RenderTarget screen, destination;
    ASSERT_TRUE(screen.create({.width = 128, .height = 128, .filter = Filter::Nearest}));
    ASSERT_TRUE(destination.create({.width = 64, .height = 64, .filter = Filter::Nearest}));
    RenderTarget::setScreenTarget(&screen);
    screen.bind();
    clearTo(kGreen);
    // The destination is half the screen target's size, and the copy leaves the screen target
    // bound with its own 128 x 128 viewport.
    screen.copyFromScreen(&destination);
    EXPECT_EQ(pixelOf(destination, 32, 32), kGreen);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(screen.framebuffer()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 128, 128}));
}

TEST_F(RenderTargetTest, CopiesThatHaveNoSensibleDestinationDoNothing) {
    RenderTarget screen, other;
    ASSERT_TRUE(screen.create({.width = 64, .height = 64, .filter = Filter::Nearest}));
    ASSERT_TRUE(other.create({.width = 64, .height = 64, .filter = Filter::Nearest}));

    // No screen target registered yet.
    other.bind();
    clearTo(kRed);
    // These numbers match no target's size, so a copy that bound something and then put back a
    // default viewport would show.
    glViewport(5, 6, 7, 8);
    other.copyFromScreen(&other);
    screen.copyTo(&other);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(other.framebuffer()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{5, 6, 7, 8}));

    RenderTarget::setScreenTarget(&screen);
    screen.bind();
    clearTo(kBlue);
    // Three refusals with a screen target registered: it may not be the destination of copyTo, and
    // a null destination is ignored by both calls. Had the first one drawn, the blue screen target
    // would have turned red.
    other.copyTo(&screen);
    other.copyTo(nullptr);
    screen.copyFromScreen(nullptr);
    EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(screen.framebuffer()));
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 64, 64}));
    EXPECT_EQ(pixelOf(screen, 1, 1), kBlue);
    EXPECT_EQ(pixelOf(other, 1, 1), kRed);
}

TEST_F(RenderTargetTest, FullscreenQuadLeavesBothMatricesAndTheModelViewModeCurrent) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Neither matrix is an identity or a plain orthographic one, so a helper that left its own
    // matrices behind would be caught below.
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.0f, 2.0f, -3.0f);
    glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
    GLfloat projection[16], modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);

    for (bool flip : {false, true}) {
        // The first pass starts in projection mode and the second in model-view mode. Both must
        // end in model-view mode, so a caller that was working on the projection has to select it
        // again.
        glMatrixMode(flip ? GL_MODELVIEW : GL_PROJECTION);
        drawFullscreenQuad(flip);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLfloat p[16], m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 16; ++i) {
            // Compared exactly: the matrices must come back as they were, and undoing the change
            // by arithmetic could leave rounding differences.
            EXPECT_EQ(p[i], projection[i]) << i;
            EXPECT_EQ(m[i], modelView[i]) << i;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, FullscreenQuadPutsTheFirstTextureRowAtTheBottomUnlessFlipped) {
    RenderTarget target;
    ASSERT_TRUE(target.create({.width = 32, .height = 32, .filter = Filter::Nearest}));
    const GLuint texture = redFirstRowTexture();
    glEnable(GL_TEXTURE_2D);
    for (bool flip : {false, true}) {
        target.bind();
        // Clearing in each pass keeps the picture of the unflipped quad from standing in for the
        // flipped one.
        clearTo(kBlack);
        glBindTexture(GL_TEXTURE_2D, texture);
        drawFullscreenQuad(flip);
        target.unbind();
        EXPECT_EQ(pixelOf(target, 0, 0), flip ? kBlue : kRed) << flip;
        EXPECT_EQ(pixelOf(target, 31, 31), flip ? kRed : kBlue) << flip;
        // The bottom right corner must match the bottom left one, which shows that the quad
        // reaches across the width and that flipping works up and down, not sideways.
        EXPECT_EQ(pixelOf(target, 31, 0), flip ? kBlue : kRed) << flip;
    }
    glDeleteTextures(1, &texture);
}

// Billboards are drawn into a 64 x 64 target whose projection maps
// [-1, 1] x [-1, 1] onto it.
class BillboardTest : public RenderTargetTest {
protected:
    RenderTarget target;
    void SetUp() override {
        // The base set-up comes first because it checks the context that the target needs. The
        // target is still bound when a test body starts, so tests draw straight into it.
        RenderTargetTest::SetUp();
        ASSERT_TRUE(target.create({.width = 64, .height = 64, .filter = Filter::Nearest}));
        target.bind();
        clearTo(kBlack);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A coordinate c lands at pixel (c + 1) * 32, so 0 is at 32 and 0.5 at 48. The expected
        // pixels in the tests below follow from this.
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Works on alpha: the background was cleared to alpha 0, so an opaque billboard shows whatever
    // its colour.
    bool covered(int x, int y) { return pixelOf(target, x, y)[3] != 0; }
};

TEST_F(BillboardTest, FacesTheCameraWhateverTheRotation) {
    glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawBillboard(0.0f, 0.0f, 0.0f, 0.5f, true);
    target.unbind();
    // An upright square of half size 0.5 around the centre: pixels 16 to 47.
    EXPECT_TRUE(covered(17, 17));
    EXPECT_TRUE(covered(46, 46));
    EXPECT_TRUE(covered(17, 46));
    // A square turned by the rotation (read from columns, not rows) reaches these.
    EXPECT_FALSE(covered(36, 12));
    // Vectors read from the columns would add the rotation to itself, 60 degrees in all, with
    // corners near (10, 26) and (38, 10). This pixel and the one before it lie just inside those
    // corners, and both are outside the upright square.
    EXPECT_FALSE(covered(12, 27));
    EXPECT_FALSE(covered(14, 14));
    GLfloat m[16];
    // The rotation is still in the model-view matrix, its first element being cos 30 degrees, so
    // facing the camera did not cost the caller its matrix.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_NEAR(m[0], std::cos(30.0 * M_PI / 180.0), 1e-6);
}

TEST_F(BillboardTest, UnrefreshedBillboardsReuseTheLastVectorsAndSize) {
    drawBillboard(0.0f, 0.0f, 0.0f, 0.25f, true);
    // The first billboard covers columns 24 to 39. Left there, it would fill (38, 32), which must
    // be empty below.
    clearTo(kBlack);
    drawBillboard(0.5f, 0.0f, 0.0f, 0.9f, false);
    target.unbind();
    // Centre at x = 0.5, half size 0.25 from the refreshing call, not 0.9.
    EXPECT_TRUE(covered(48, 32));
    EXPECT_TRUE(covered(41, 25));
    // The second billboard spans columns 40 to 55 and rows 24 to 39. A half size of 0.9 would have
    // covered both this pixel and (48, 42).
    EXPECT_FALSE(covered(38, 32));
    EXPECT_FALSE(covered(48, 42));
}

TEST_F(BillboardTest, TextureTopRowIsAtTheTop) {
    const GLuint texture = redFirstRowTexture();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    drawBillboard(0.0f, 0.0f, 0.0f, 1.0f, true);
    target.unbind();
    // With half size 1 the billboard fills the target. The first texture row comes out on top, the
    // opposite of what drawFullscreenQuad does when it is not flipped.
    EXPECT_EQ(pixelOf(target, 32, 60), kRed);
    EXPECT_EQ(pixelOf(target, 32, 3), kBlue);
    glDeleteTextures(1, &texture);
}

TEST_F(BillboardTest, ABatchDrawsTheQuadsOfARunOfBillboards) {
    // Additive, textured, coloured squares under a turned and scaled camera:
    // once as billboards one by one, once as one batch; the same pixels.
    const GLuint texture = redFirstRowTexture();
    struct Spot {
        float x, y, z, r, g, b;
    };
    // The first and last spots are 0.02 apart with a half size of 0.2, so they overlap, and
    // additive blending shows whether both were drawn.
    const Spot spots[] = {{0.1f, 0.2f, 0.0f, 0.5f, 0.2f, 0.1f},
                          {-0.4f, -0.3f, 0.3f, 0.1f, 0.6f, 0.2f},
                          {0.35f, -0.5f, -0.2f, 0.3f, 0.3f, 0.9f},
                          {0.12f, 0.22f, 0.1f, 0.4f, 0.1f, 0.4f}};
    // Run before each drawing so that the pictures compared start from the same background, matrix
    // and blending. glLoadIdentity acts on the model-view matrix, which the fixture left selected.
    const auto setup = [&] {
        clearTo(kBlack);
        glLoadIdentity();
        glRotatef(25.0f, 0.3f, 0.2f, 1.0f);
        glScalef(1.2f, 0.9f, 1.0f);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    };
    for (bool colours : {false, true}) {
        setup();
        glColor3f(0.7f, 0.7f, 0.7f);
        bool first = true;
        for (const Spot& s : spots) {
            if (colours) glColor3f(s.r, s.g, s.b);
            // The first of the run refreshes the shared vectors and size, and the others reuse
            // them, which is the pattern that the batch has to match.
            drawBillboard(s.x, s.y, s.z, 0.2f, first);
            first = false;
        }
        const std::vector<std::uint8_t> oneByOne = test::readPixelsRgba(0, 0, 64, 64);
        GLfloat afterOne[4];
        glGetFloatv(GL_CURRENT_COLOR, afterOne);

        setup();
        glColor3f(0.7f, 0.7f, 0.7f);
        BillboardBatch batch;
        batch.reserve(4, colours);
        batch.begin(0.2f);
        for (const Spot& s : spots) {
            if (colours)
                batch.add(s.x, s.y, s.z, s.r, s.g, s.b);
            else
                batch.add(s.x, s.y, s.z);
        }
        batch.draw();
        const std::vector<std::uint8_t> batched = test::readPixelsRgba(0, 0, 64, 64);
        GLfloat afterBatch[4];
        glGetFloatv(GL_CURRENT_COLOR, afterBatch);

        int lit = 0, off = 0;
        for (std::size_t i = 0; i < batched.size(); ++i) {
            // Counts colour bytes, not pixels. Two empty pictures would agree perfectly, so the
            // comparison means something only when enough bytes are lit.
            lit += oneByOne[i] > 0;
            off = std::max(off, std::abs(int(oneByOne[i]) - int(batched[i])));
        }
        EXPECT_GT(lit, 500) << "the squares show";
        // One step in 255 is allowed for rounding between the two ways of drawing.
        EXPECT_LE(off, 1) << (colours ? "with colours" : "one colour");
        // With colours, the one left current is that of the last spot, (0.4, 0.1, 0.4). Without
        // them it is the 0.7 grey set before drawing.
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(afterBatch[c], afterOne[c]) << "the colour left current";
        // A billboard drawn after the batch without refreshing takes its orientation and size.
        setup();
        // The size passed here is 0.9, but the result must equal the refreshed billboard of size
        // 0.2 drawn next, since begin(0.2f) set the shared size.
        drawBillboard(0.0f, 0.0f, 0.0f, 0.9f, false);
        const std::vector<std::uint8_t> kept = test::readPixelsRgba(0, 0, 64, 64);
        setup();
        drawBillboard(0.0f, 0.0f, 0.0f, 0.2f, true);
        EXPECT_EQ(kept, test::readPixelsRgba(0, 0, 64, 64));
    }
    glDisable(GL_BLEND);
    glDeleteTextures(1, &texture);
}

// Runs in a fresh process: 0 when a billboard drawn before any refreshing call
// leaves the target untouched.
int unrefreshedBillboardExitCode() {
    test::GlTestContext gl{64, 64};
    RenderTarget target;
    // Code 2 means that the set-up failed and code 1 that something was drawn, so neither can pass
    // for the expected 0.
    if (!gl.ok() || !target.create({.width = 64, .height = 64, .filter = Filter::Nearest})) return 2;
    target.bind();
    clearTo(kBlack);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    // With half size 1 this would cover the whole target if the size passed were used.
    drawBillboard(0.0f, 0.0f, 0.0f, 1.0f, false);
    for (std::uint8_t b : test::readPixelsRgba(0, 0, 64, 64))
        if (b != 0) return 1;
    return 0;
}

// The vectors are program-wide, so the state before any refreshing call is
// only seen in a new process.
TEST(BillboardFreshProcessTest, WithoutAnyRefreshingCallItHasZeroExtent) {
    // In this style GoogleTest runs the test binary again for the child process instead of just
    // forking, so the child does not inherit vectors set by billboard tests that ran earlier.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child with the code at once, without running static destructors or exit
    // handlers that could disturb it.
    EXPECT_EXIT(std::_Exit(unrefreshedBillboardExitCode()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kelm
