/*
 * Drives the line-logo layer in an off-screen GL context and checks what it traces and draws.
 * Tests write small images into the work directory, call loadLayer, which loads the layer, zeroes
 * its controllers and updates it at time 0, and then draw and read pixels back. The images must be
 * written before loadLayer, because a missing file leaves its paths empty without failing the
 * load. Pictures are judged against hand-traced points, a slower reference drawing or a small ray
 * model. The GLEW header has to come before any other GL header, here glu.h.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <ostream>

#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/controller_set.h"
#include "layers/layer_vexlor_logo.h"
#include "platform/debug_output.h"
#include "platform/png_writer.h"
#include "render/draw_shortcuts.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "tests/layers/effect_test_images.h"
#include "tests/layers/view_model.h"
#include "tests/support/case_name.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::setController;

// Size of the images the paths are traced from. The sharp-line target is twice this in both
// directions and the glow target an eighth, so probe positions are scaled by 2 or divided by 8.
constexpr int kLineWidth = 1024, kLineHeight = 256;

// Line images with one short path per level.
class LineDrawing {
public:
    // Starts as opaque black: the buffer is zeroed, then the alpha bytes at 3, 7, 11 and so on are
    // set to 255.
    LineDrawing() : px_(std::size_t(kLineWidth) * kLineHeight * 4, 0) {
        for (std::size_t i = 3; i < px_.size(); i += 4) px_[i] = 255;
    }
    // Sets the red byte of count pixels, stepping by (dx, dy) from the start, which counts as the
    // first: run(100, 40, 1, 0, 200, 255) ends at x = 299, not 300. There is no bounds check, so a
    // run must stay inside the image. Returning the drawing lets runs be chained.
    LineDrawing& run(int x0, int y0, int dx, int dy, int count, std::uint8_t level) {
        for (int i = 0; i < count; ++i) px_[(std::size_t(y0 + i * dy) * kLineWidth + x0 + i * dx) * 4] = level;
        return *this;
    }
    // A failed ASSERT leaves this method but not the test that called it; the test is marked as
    // failed and carries on.
    void write(const std::string& name) const {
        ASSERT_TRUE(writePng("data/" + name, kLineWidth, kLineHeight, 4, px_.data()));
    }

private:
    std::vector<std::uint8_t> px_;
};

// Six paths share the first image and are told apart by level, from 255 down to 210; the main line
// has an image of its own. The two runs of level 240 form one path with a corner: the second
// begins at (509, 21), one pixel below the end of the first, so the pixels touch without
// overlapping.
void writeLineImages() {
    LineDrawing()
        .run(100, 40, 1, 0, 200, 255)
        .run(400, 20, 0, 1, 100, 250)
        .run(500, 20, 1, 0, 10, 240)
        .run(509, 21, 0, 1, 9, 240)
        .run(600, 150, 1, 0, 100, 230)
        .run(600, 170, 1, 0, 100, 220)
        .run(600, 190, 1, 0, 100, 210)
        .write("vexlor-logo-lines2.png");
    LineDrawing().run(50, 230, 1, 0, 900, 255).write("vexlor-logo-lines-main.png");
}

// The controllers loadLayer puts at zero, so that a test starts from a known state and raises just
// those it looks at.
const char* const kControllers[4] = {"vexlor-logo", "vexlor-blurglow", "vexlor-overlay alpha",
                                     "vexlor-lensflar pos"};

class VexlorLogo : public testing::Test {
protected:
    // An empty listener takes the debug output during a test, and TearDown clears it again so that
    // it does not stay set for later tests.
    void SetUp() override {
        ASSERT_TRUE(gl->ok());
        setDebugOutputListener([](const char*) {});
    }
    void TearDown() override { setDebugOutputListener(nullptr); }

    // The update at time 0 comes last and fixes the moment that is drawn; the camera positions
    // written out in the frame tests hold for that time.
    void loadLayer() {
        ASSERT_TRUE(layer.load(textures, controllers));
        for (const char* name : kControllers) setController(controllers, name, 0.0f);
        FrameTime t;
        t.time = 0.0f;
        layer.update(t);
    }

    // Bright pixels in a column window around (x, y) of the bound target, y down.
    int brightest(int x, int y, int height, int radius = 3) {
        int best = 0;
        for (int dy = -radius; dy <= radius; ++dy) {
            // GL counts rows from the bottom, so y is flipped: with height 512, y = 80 is read
            // from row 431. The window is one pixel wide and 2 * radius + 1 rows high, which
            // allows for a line landing a row or two off.
            const std::vector<std::uint8_t> p = test::readPixelsRgba(x, height - 1 - (y + dy), 1, 1);
            best = std::max({best, int(p[0]), int(p[1]), int(p[2])});
        }
        return best;
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the layer and the textures go while the GL context still exists, and the work
    // directory goes last.
    test::ScopedWorkDir dir;
    std::unique_ptr<test::GlTestContext> gl = std::make_unique<test::GlTestContext>(256, 144);
    TextureManager textures;
    ControllerSet controllers;
    Layer_VexlorLogo layer;
};

// Flattens a path into x, y, step for its points, followed by the step count, so that one vector
// comparison covers the whole path.
std::vector<std::uint32_t> summary(const LogoPath& path) {
    std::vector<std::uint32_t> out;
    for (const LogoPoint& p : path.points) out.insert(out.end(), {p.x, p.y, p.step});
    out.push_back(path.stepCount);
    return out;
}

TEST_F(VexlorLogo, LoadTracesSixOutlinesAndTheMainLineInOrder) {
    writeLineImages();
    // glGetError hands out one recorded error per call, so the loop empties what is pending; the
    // check after loadLayer then sees errors from loading alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    loadLayer();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<LogoPath>& paths = layer.paths();
    ASSERT_EQ(paths.size(), 7u);
    // A row is x, y, step per point, then the total. The third path starts at (500, 20), turns at
    // (509, 20) after 10 steps and ends at (509, 29) after 20. It has 19 pixels but 20 steps, as
    // the corner pixel counts for both stretches.
    const std::vector<std::vector<std::uint32_t>> expected = {
        {100, 40, 0, 299, 40, 200, 200},
        {400, 20, 0, 400, 119, 100, 100},
        {500, 20, 0, 509, 20, 10, 509, 29, 20, 20},
        {600, 150, 0, 699, 150, 100, 100},
        {600, 170, 0, 699, 170, 100, 100},
        {600, 190, 0, 699, 190, 100, 100},
        {50, 230, 0, 949, 230, 900, 900},
    };
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(summary(paths[i]), expected[i]) << "path " << i;
    EXPECT_EQ(layer.lineTarget().width(), 2048);
    EXPECT_EQ(layer.lineTarget().height(), 512);
    EXPECT_EQ(layer.glowTarget().width(), 128);
    EXPECT_EQ(layer.glowTarget().height(), 32);
}

TEST_F(VexlorLogo, MissingLineImagesTraceNothingAndLoadStillSucceeds) {
    loadLayer();
    ASSERT_EQ(layer.paths().size(), 7u);
    for (const LogoPath& path : layer.paths()) EXPECT_TRUE(path.points.empty());
    // Nothing to draw but the heads at the corner; no crash without any texture.
    layer.draw();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// One pen position: the path, the share of it revealed, and where the pen should then be.
struct HeadCase {
    const char* what;
    LogoPath path;
    float progress;
    float x, y;  // line-image pixels
};

// gtest finds this overload by argument lookup and prints the case's text in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.what; }

class VexlorLogoHead : public VexlorLogo, public testing::WithParamInterface<HeadCase> {};

// Checks the same pen position twice: in image pixels from headPixel, and as drawPath returns it,
// scaled so that the image spans -1 to 1. Half way along the straight path (199.5, 40) becomes
// about (-0.610, -0.6875); y is not flipped, so the upper rows are negative.
TEST_P(VexlorLogoHead, IsWhereThePenHasGot) {
    const HeadCase& c = GetParam();
    loadLayer();
    const LogoHead pixel = Layer_VexlorLogo::headPixel(c.path, c.progress);
    EXPECT_FLOAT_EQ(pixel.x, c.x);
    EXPECT_FLOAT_EQ(pixel.y, c.y);
    const LogoHead unit = layer.drawPath(c.path, c.progress);
    EXPECT_FLOAT_EQ(unit.x, (c.x - 512.0f) / 512.0f);
    EXPECT_FLOAT_EQ(unit.y, (c.y - 128.0f) / 128.0f);
}

// Points carry the step at which the pen reaches them, and positions between two points are
// interpolated by step. On the straight path 50 of 200 steps give 100 + 199 * 50 / 200 = 149.75.
// On the corner path 0.75 is step 15, half way between steps 10 and 20, so y is 10 + 9 * 0.5 =
// 14.5.
const LogoPath kStraight{{{100, 40, 0}, {299, 40, 200}}, 200};
const LogoPath kCorner{{{10, 10, 0}, {19, 10, 10}, {19, 19, 20}}, 20};

// At progress 0 the pen is at (0, 0), not at the path's first point, and an empty path gives the
// same at any progress tried here. The case texts contain spaces and punctuation, which gtest does
// not accept in test names, so casePart derives the names.
INSTANTIATE_TEST_SUITE_P(
    Progress, VexlorLogoHead,
    testing::Values(HeadCase{"nothing revealed: the corner", kStraight, 0.0f, 0.0f, 0.0f},
                    HeadCase{"half way", kStraight, 0.5f, 199.5f, 40.0f},
                    HeadCase{"complete: the end point", kStraight, 1.0f, 299.0f, 40.0f},
                    HeadCase{"steps truncated: 50.98 counts as 50", kStraight, 0.2549f, 149.75f, 40.0f},
                    HeadCase{"just past the corner", kCorner, 0.75f, 19.0f, 14.5f},
                    HeadCase{"on the corner", kCorner, 0.5f, 19.0f, 10.0f},
                    HeadCase{"empty path", LogoPath{}, 0.7f, 0.0f, 0.0f}),
    [](const testing::TestParamInfo<HeadCase>& paramInfo) { return test::casePart(paramInfo.param.what); });

struct ProgressCase {
    float logo;
    float progress;
};

class VexlorLogoProgress : public testing::TestWithParam<ProgressCase> {};

// The expected values follow 3t² - 2t³ with t clamped to 0..1: 0.25 gives 0.1875 - 0.03125 =
// 0.15625, while -0.5 and 3 end at 0 and 1.
TEST_P(VexlorLogoProgress, EasesTheLogoController) {
    EXPECT_FLOAT_EQ(Layer_VexlorLogo::progressFor(GetParam().logo), GetParam().progress);
}

INSTANTIATE_TEST_SUITE_P(Values, VexlorLogoProgress,
                         testing::Values(ProgressCase{-0.5f, 0.0f}, ProgressCase{0.0f, 0.0f},
                                         ProgressCase{0.25f, 0.15625f}, ProgressCase{0.5f, 0.5f},
                                         ProgressCase{1.0f, 1.0f}, ProgressCase{3.0f, 1.0f}),
                         [](const auto& i) { return test::caseName("Logo", i.param.logo); });

// The sharp-line target, in line-image pixels (2 target pixels each).
TEST_F(VexlorLogo, LineTargetShowsThePathUpToThePen) {
    writeLineImages();
    test::writeFlatJpeg("simple-particle.jpg", 16, 16, 255);
    loadLayer();
    struct Probe {
        float progress;
        int x, y;
        bool lit;
    };
    // At 0.5 the first path's pen is at x = 199.5, the second's at y = 20 + 99 * 0.5 = 69.5 and
    // the main line's at x = 499.5, which decides the lit and dark probes around them. At 1 the
    // pens have left the corner, so the probe at (2, 2) must be dark again.
    const Probe probes[] = {
        {0.0f, 200, 40, false},  {0.0f, 2, 2, true},      // only the head sprite, at the corner
        {0.0f, 500, 230, false}, {0.5f, 150, 40, true},   // revealed half of the first path
        {0.5f, 280, 40, false},  {0.5f, 199, 40, true},   // not yet drawn; the pen
        {0.5f, 400, 40, true},   {0.5f, 400, 100, false}, // second path half done
        {0.5f, 300, 230, true},  {0.5f, 700, 230, false}, // the main line too
        {1.0f, 280, 40, true},   {1.0f, 690, 190, true},  {1.0f, 900, 230, true},
        {1.0f, 2, 2, false},     {1.0f, 350, 100, false},
    };
    for (const Probe& probe : probes) {
        layer.renderPaths(probe.progress);
        layer.lineTarget().bind();
        // Searches seven target rows around the doubled position. A lit probe needs one bright row
        // among them, whereas a dark one needs all seven to be exactly black.
        const int v = brightest(probe.x * 2, probe.y * 2, 512);
        layer.lineTarget().unbind();
        if (probe.lit)
            EXPECT_GT(v, 150) << "progress " << probe.progress << " at " << probe.x << "," << probe.y;
        else
            EXPECT_EQ(v, 0) << "progress " << probe.progress << " at " << probe.x << "," << probe.y;
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// The particles and pens, turned on the CPU and drawn as one batch per path,
// light the line target as the squares turned by a matrix each do: within
// the picture check's rule (a block's mean within 6 levels), and at a few
// edge pixels at most.
TEST_F(VexlorLogo, BatchedSquaresLightTheTargetAsTurnedQuadsDo) {
    writeLineImages();
    test::writeFlatJpeg("simple-particle.jpg", 16, 16, 200);
    loadLayer();
    FrameTime ft;
    ft.time = 13.37f;  // the squares turned by 40 x 13.37 degrees and more
    layer.update(ft);
    // Draws the same moment with the given shortcuts switched off and returns the line target. The
    // switch is set back to None before reading, so a later draw does not inherit it.
    auto lines = [&](ShortcutsOff off) {
        setShortcutsOff(off);
        layer.renderPaths(0.6f);
        setShortcutsOff(ShortcutsOff::None);
        layer.lineTarget().bind();
        auto px = test::readPixelsRgba(0, 0, Layer_VexlorLogo::kLineTargetWidth, Layer_VexlorLogo::kLineTargetHeight);
        layer.lineTarget().unbind();
        return px;
    };
    const auto batched = lines(ShortcutsOff::None);
    const auto turned = lines(ShortcutsOff::All);
    constexpr int kW = Layer_VexlorLogo::kLineTargetWidth, kH = Layer_VexlorLogo::kLineTargetHeight;
    int lit = 0, differing = 0;
    double worst = 0.0;
    // Goes over the target in 16 x 16 blocks, which divide 2048 x 512 exactly, so the inner loops
    // stay inside the picture. A block's mean covers 768 colour values; lit and differing count
    // colour values too, not pixels.
    for (int by = 0; by < kH; by += 16)
        for (int bx = 0; bx < kW; bx += 16) {
            double sum = 0.0;
            for (int y = by; y < by + 16; ++y)
                for (int x = bx; x < bx + 16; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const std::size_t i = (std::size_t(y) * kW + x) * 4 + c;
                        const int d = std::abs(int(batched[i]) - int(turned[i]));
                        sum += d;
                        differing += d > 0;
                        lit += turned[i] > 0;
                    }
            worst = std::max(worst, sum / (16 * 16 * 3));
        }
    // Without this lower limit two black pictures would pass the comparisons below.
    EXPECT_GT(lit, 20000) << "the squares show";
    EXPECT_LE(worst, 6.0);
    EXPECT_LT(differing, lit / 50) << "more than edge pixels differ";
}

TEST_F(VexlorLogo, GlowTargetHoldsTheSameLinesSmall) {
    writeLineImages();
    loadLayer();
    // One call fills both the line target and the glow target, so nothing else has to be drawn
    // before reading the small one.
    layer.renderPaths(1.0f);
    layer.glowTarget().bind();
    // 1024 x 256 onto 128 x 32: the first path's row 40 is row 5.
    const int on = brightest(200 / 8, 40 / 8, 32, 1);
    // Row 100 / 8 is 12 after integer division, and with radius 1 rows 11 to 13 are read. They
    // stand for image rows 88 to 111, where no path crosses this column.
    const int off = brightest(200 / 8, 100 / 8, 32, 1);
    layer.glowTarget().unbind();
    EXPECT_GT(on, 60);
    EXPECT_EQ(off, 0);
}

// The whole layer over black, read back from a 16:9 target.
class VexlorLogoFrame : public VexlorLogo {
protected:
    // Sets the logo controller itself but leaves the others as they are, so a test sets those
    // before calling. The frame is a local object: the screen target must be cleared before
    // returning, or it would point at a destroyed one. Its creation is checked with EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    std::vector<std::uint8_t> drawFrame(float logo) {
        setController(controllers, "vexlor-logo", logo);
        RenderTarget frame;
        EXPECT_TRUE(frame.create({.width = 256, .height = 144, .filter = Filter::Nearest}));
        // The layer's own targets hand back to the screen target when done.
        RenderTarget::setScreenTarget(&frame);
        frame.bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layer.draw();
        std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, 256, 144);
        frame.unbind();
        RenderTarget::setScreenTarget(nullptr);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        return px;
    }
    // Takes y from the top, while the pixels start with the bottom row: y = 2 is row 141 of 144.
    static int at(const std::vector<std::uint8_t>& px, int x, int y, int channel) {
        return px[(std::size_t(143 - y) * 256 + x) * 4 + channel];
    }
};

TEST_F(VexlorLogoFrame, AtZeroNothingButTheCornerAndAtOneTheWholeLogo) {
    writeLineImages();
    test::writeFlatJpeg("simple-particle.jpg", 16, 16, 255);
    test::writeFlatPng("vexlor-logo.png", 64, 16, 255, 255, 255);
    loadLayer();

    const std::vector<std::uint8_t> none = drawFrame(0.0f);
    int lit = 0;
    // At 0 the pens still sit at the corner of the line image, in the left half, so just the right
    // half is required to be black.
    for (int y = 0; y < 144; ++y)
        for (int x = 128; x < 256; ++x) lit += at(none, x, y, 0) + at(none, x, y, 1) + at(none, x, y, 2);
    EXPECT_EQ(lit, 0) << "the right half must stay black at 0";

    const std::vector<std::uint8_t> full = drawFrame(1.0f);
    for (int ch = 0; ch < 3; ++ch) EXPECT_GE(at(full, 128, 72, ch), 250) << ch;
    // Above and below the logo plane the frame stays dark.
    EXPECT_LT(at(full, 128, 2, 0), 40);
}

TEST_F(VexlorLogoFrame, BlurGlowLightsTheLogoPlaneOnly) {
    test::writeFlatJpeg("vexlor-logo-blur.jpg", 32, 8, 255);
    loadLayer();
    const std::vector<std::uint8_t> off = drawFrame(0.0f);
    EXPECT_EQ(at(off, 128, 72, 0), 0);
    setController(controllers, "vexlor-blurglow", 1.0f);
    const std::vector<std::uint8_t> on = drawFrame(0.0f);
    // Ten layers of 0.65 u (u = 1, 0.9, ... 0.1) add up past white in red and green.
    EXPECT_GE(at(on, 128, 72, 0), 250);
    EXPECT_GE(at(on, 128, 72, 1), 250);
    EXPECT_EQ(at(on, 128, 2, 0), 0) << "above the nearest layer";
    // A weak glow stays below white: 0.65 * 0.1 * 5.5 of the texel.
    setController(controllers, "vexlor-blurglow", 0.1f);
    // At full strength the sum is clipped, so this weak setting is what really tests the weights:
    // 0.65 * 0.1 * 5.5 * 255 is about 91.
    const std::vector<std::uint8_t> weak = drawFrame(0.0f);
    EXPECT_NEAR(at(weak, 128, 72, 0), 0.65f * 0.1f * 5.5f * 255.0f, 8.0f);
}

// The line glow is gathered on the plane's grid first; the picture must match
// the 60 shifted and turned layers drawn straight into the camera.
TEST_F(VexlorLogoFrame, GatheredLineGlowMatchesTheLayersDrawnDirectly) {
    writeLineImages();
    loadLayer();
    const std::vector<std::uint8_t> gathered = drawFrame(1.0f);

    RenderTarget frame;
    ASSERT_TRUE(frame.create({.width = 256, .height = 144, .filter = Filter::Nearest}));
    // Must be set before renderPaths below, which draws into the layer's own targets and then goes
    // back to the screen target; the reference quads would otherwise not land in this frame.
    RenderTarget::setScreenTarget(&frame);
    frame.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    layer.renderPaths(1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, 1.777, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(1.0, 0.0, 7.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glEnable(GL_BLEND);
    // Plain addition, so the order in which the layers are drawn does not matter.
    glBlendFunc(GL_ONE, GL_ONE);
    // Draws the 8 x 2 logo plane twice, once shifted sideways by o and once upwards by o. One call
    // therefore counts as two layers.
    auto quads = [](float o) {
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1); glVertex3f(o - 4, 1, 0);
        glTexCoord2f(1, 1); glVertex3f(o + 4, 1, 0);
        glTexCoord2f(1, 0); glVertex3f(o + 4, -1, 0);
        glTexCoord2f(0, 0); glVertex3f(o - 4, -1, 0);
        glTexCoord2f(0, 1); glVertex3f(-4, o + 1, 0);
        glTexCoord2f(1, 1); glVertex3f(4, o + 1, 0);
        glTexCoord2f(1, 0); glVertex3f(4, o - 1, 0);
        glTexCoord2f(0, 0); glVertex3f(-4, o - 1, 0);
        glEnd();
    };
    layer.glowTarget().bindTexture();
    glColor3f(0.01f, 0.01f, 0.005f);
    // Nine calls make 18 layers, shifted by up to 4 / 60 either way; the turned loop below adds 21
    // calls or 42 layers, which gives the 60.
    for (int i = -4; i <= 4; ++i) quads(float(i) / 60.0f);
    glPushMatrix();
    glRotatef(-2.0f, 0, 0, 1);
    glColor3f(0.01f, 0.015f, 0.01f);
    for (int i = -10; i <= 10; ++i) {
        // The turn comes before the drawing and adds up: starting from -2 degrees, the first pair
        // is drawn at -1.8, the pair with i = 0 at 0.2 and the last at 2.2. Turning after drawing
        // would shift the whole fan by 0.2 degrees.
        glRotatef(0.2f, 0, 0, 1);
        quads(float(i) / 20.0f);
    }
    glPopMatrix();
    // The sharp lines go on top once, unshifted, from the large target.
    layer.lineTarget().bindTexture();
    glColor3f(0.9f, 0.8f, 0.5f);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1); glVertex3f(-4, 1, 0);
    glTexCoord2f(1, 1); glVertex3f(4, 1, 0);
    glTexCoord2f(1, 0); glVertex3f(4, -1, 0);
    glTexCoord2f(0, 0); glVertex3f(-4, -1, 0);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    const std::vector<std::uint8_t> direct = test::readPixelsRgba(0, 0, 256, 144);
    frame.unbind();
    RenderTarget::setScreenTarget(nullptr);

    int worst = 0, glowing = 0;
    double total = 0;
    for (std::size_t i = 0; i < direct.size(); i += 4)
        for (int ch = 0; ch < 3; ++ch) {
            const int d = std::abs(int(direct[i + ch]) - int(gathered[i + ch]));
            worst = std::max(worst, d);
            total += d;
            // Counts faint colour values, 1 to 39, which are glow rather than sharp line, to prove
            // that the reference has a glow to compare.
            glowing += direct[i + ch] > 0 && direct[i + ch] < 40;
        }
    EXPECT_GT(glowing, 500) << "the reference shows a glow";
    EXPECT_LE(worst, 24);
    // The divisor is the number of colour values without alpha, 256 * 144 * 3 = 110592, so the
    // pictures may differ by less than one level on average.
    EXPECT_LT(total / double(direct.size() / 4 * 3), 1.0);
}

TEST_F(VexlorLogoFrame, OverlayShowsWithItsOwnControllerAtZero) {
    test::writeFlatPng("overlaySmaller.png", 16, 16, 200, 100, 50);
    loadLayer();
    // Half strength over black halves the image's colour, (200, 100, 50) to (100, 50, 25), even
    // with the logo controller at 0.
    setController(controllers, "vexlor-overlay alpha", 0.5f);
    const std::vector<std::uint8_t> px = drawFrame(0.0f);
    EXPECT_NEAR(at(px, 200, 120, 0), 100, 3);
    EXPECT_NEAR(at(px, 200, 120, 1), 50, 3);
    EXPECT_NEAR(at(px, 200, 120, 2), 25, 3);
}

// The glow sprite and the lens flare at full intensity (logo at 1), alone
// on black: the sprite a square of half size 1.2 on the logo plane at
// (8v - 4, -0.78) with "lens0.jpg"; the flare five squares of half size
// i / 10 + 0.5 from there towards (10 - 20v, 4, 10), at 0, 0.01, 0.05, 0.15
// and 0.27 of the way, with "lens0.jpg" to "lens3.jpg" and "lens3.jpg" again;
// all added in (0.9, 1, 0.7) times their image, under the logo camera.
TEST_F(VexlorLogoFrame, GlowSpriteAndFlareLieAlongTheFlareLine) {
    test::writeFlatJpeg("simple-particle.jpg", 16, 16, 0);  // the pens add nothing
    // Three pure colours and a grey, so that a square drawn with the wrong image shows up as a
    // wrong channel.
    const std::uint8_t lens[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};
    for (int i = 0; i < 4; ++i)
        test::writeJpeg("lens" + std::to_string(i) + ".jpg", 16, 16,
                        test::flatPixels(16, 16, 3, lens[i][0], lens[i][1], lens[i][2]));
    loadLayer();
    const test::PerspectiveView view(40.0f, 1.777f, {1.0f, 0.0f, 7.0f}, {0, 0, 0}, {0, 1, 0});  // time 0
    for (float v : {0.25f, 0.7f}) {
        SCOPED_TRACE(v);
        setController(controllers, "vexlor-lensflar pos", v);
        const std::vector<std::uint8_t> px = drawFrame(1.0f);
        struct Square {
            test::Vec3 centre;
            float half;
            int image;
        };
        // For v = 0.25 the line runs from (-2, -0.78, 0) to (5, 4, 10). The last flare square,
        // 0.27 of the way along, is centred at about (-0.11, 0.51, 2.7) with half size 0.9.
        const test::Vec3 from = {8.0f * v - 4.0f, -0.78f, 0.0f}, to = {10.0f - 20.0f * v, 4.0f, 10.0f};
        std::vector<Square> squares = {{from, 1.2f, 0}};
        const float places[5] = {0.0f, 0.01f, 0.05f, 0.15f, 0.27f};
        const int images[5] = {0, 1, 2, 3, 3};
        for (int i = 0; i < 5; ++i) squares.push_back({from + places[i] * (to - from), static_cast<float>(i) / 10.0f + 0.5f, images[i]});
        // Predicts the colour at a window position, with y from the bottom. It follows the camera
        // ray to the plane z = centre.z of each square and adds the tinted image colour if the hit
        // lies inside. The sum is not clipped here. The returned indices tell which squares cover
        // the position, which is what the edge test compares.
        auto model = [&](float x, float y, float (&colour)[3]) {
            std::vector<int> covering;
            colour[0] = colour[1] = colour[2] = 0.0f;
            const test::Vec3 ray = view.ray(x / 256.0f * 2.0f - 1.0f, y / 144.0f * 2.0f - 1.0f);
            for (int k = 0; k < int(squares.size()); ++k) {
                test::Vec3 hit;
                const Square& q = squares[k];
                if (!test::meetPlane(view.eye(), ray, 2, q.centre.z, hit)) continue;
                if (std::fabs(hit.x - q.centre.x) > q.half || std::fabs(hit.y - q.centre.y) > q.half) continue;
                covering.push_back(k);
                const float tint[3] = {0.9f, 1.0f, 0.7f};
                for (int c = 0; c < 3; ++c) colour[c] += tint[c] * lens[q.image][c] / 255.0f;
            }
            return covering;
        };
        int compared = 0, lit = 0, wrong = 0;
        std::string first;
        for (int y = 0; y < 144; ++y)
            for (int x = 0; x < 256; ++x) {
                float colour[3], ignored[3];
                const std::vector<int> covering = model(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, colour);
                bool edge = false;
                // Tries four points close to the pixel's corners. If another set of squares covers
                // one of them, an edge runs through the pixel and its colour depends on
                // rasterisation, so it is left out.
                for (const auto& [ox, oy] : {std::pair{0.05f, 0.05f}, {0.95f, 0.05f}, {0.05f, 0.95f}, {0.95f, 0.95f}})
                    edge = edge || model(static_cast<float>(x) + ox, static_cast<float>(y) + oy, ignored) != covering;
                if (edge) continue;
                ++compared;
                lit += !covering.empty();
                for (int c = 0; c < 3; ++c) {
                    // Overlapping squares can add up past white: where the sprite and the first
                    // flare square lie over each other, red alone is 0.9 + 0.9 = 1.8, which the
                    // target stores as 255.
                    const int want = int(std::lround(std::min(1.0f, colour[c]) * 255.0f));
                    const int got = px[(std::size_t(y) * 256 + x) * 4 + c];
                    // The counter is raised just for values more than 4 levels off, since the
                    // second condition is not evaluated otherwise; the text keeps the first such
                    // place.
                    if (std::abs(got - want) > 4 && wrong++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) + ": " +
                                std::to_string(got) + " instead of " + std::to_string(want);
                }
            }
        // More than half the frame must survive the edge test and over 1000 pixels must be
        // covered, so that zero mismatches means something.
        EXPECT_GT(compared, 256 * 144 / 2);
        EXPECT_GT(lit, 1000);
        EXPECT_EQ(wrong, 0) << "first at " << first << " (x, y from the bottom left)";
    }
}

}  // namespace
}  // namespace kelm
