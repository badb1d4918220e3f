/*
 * Runs Layer_PP in a GL context of 512 x 512 and judges it by the pixels it leaves in the window.
 * The fixture loads the layer, a test gives controllers constant values, and the same picture is
 * then drawn twice: straight into a render target as the reference, and between two calls of
 * draw(), the first opening the frame and the second closing it. The expected colours are worked
 * out on the CPU from the reference bytes and compared with the window. The order of calls matters
 * throughout, since draw() does one thing or the other by the phase it is in, and the GL state and
 * the shortcuts switch carry over from one step to the next.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "layers/layer_pp.h"
#include "platform/png_writer.h"
#include "render/draw_shortcuts.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "tests/support/gl_context.h"
#include "tests/support/case_name.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

constexpr int kSize = 512;  // the blur targets' size, so the window maps 1:1 onto them

using Pixels = std::vector<std::uint8_t>;

// The order is part of what is tested: the load test compares this table with nameAt() index by
// index. A name added here needs the count of 16 changed there too.
const char* const kControllerNames[16] = {
    "Postprocessor: blur factor",
    "Postprocessor: red color modulation",
    "Postprocessor: green color modulation",
    "Postprocessor: blue color modulation",
    "Postprocessor: invert colors",
    "Postprocessor: saturation",
    "Postprocessor: brightness",
    "Postprocessor: darkness",
    "Postprocessor: rgb distortion",
    "Postprocessor: pixel distortion",
    "Postprocessor: pixel distortion anim",
    "Postprocessor: fade to black",
    "Postprocessor: fade to white",
    "Postprocessor: post fadeout",
    "Postprocessor: base fadein",
    "Postprocessor: lowpixel post",
};

// Leaves GL_MODELVIEW current. The picture functions set a projection of their own but no
// modelview, so their coordinates come out right only on top of an identity modelview such as this
// one.
void resetMatrices() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A smooth gradient with a white and a black square on it: flat areas for the
// colour arithmetic, hard edges for the blur.
void drawPicture() {
    // Both texture units are switched off so that the vertex colours reach the target unmodulated.
    // Unit 0 comes last and so stays the active one.
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The unit square fills whatever viewport is set, so the same calls give the same picture in
    // the reference target and in the layer's screen target.
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glBegin(GL_QUADS);
    glColor3f(0.1f, 0.6f, 0.9f);
    glVertex2f(0.0f, 0.0f);
    glColor3f(0.9f, 0.3f, 0.2f);
    glVertex2f(1.0f, 0.0f);
    glColor3f(0.5f, 0.9f, 0.1f);
    glVertex2f(1.0f, 1.0f);
    glColor3f(0.2f, 0.1f, 0.5f);
    glVertex2f(0.0f, 1.0f);
    // The current colour holds until the next glColor3f, so one call paints all four corners of a
    // square. The squares come after the gradient because without a depth test or blending the
    // later quad wins.
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex2f(0.2f, 0.2f);
    glVertex2f(0.4f, 0.2f);
    glVertex2f(0.4f, 0.4f);
    glVertex2f(0.2f, 0.4f);
    glColor3f(0.0f, 0.0f, 0.0f);
    glVertex2f(0.6f, 0.6f);
    glVertex2f(0.8f, 0.6f);
    glVertex2f(0.8f, 0.8f);
    glVertex2f(0.6f, 0.8f);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1.0f, 1.0f, 1.0f);
}

// Channels ramping up and down every 64 pixels along both axes: a shift of a
// pixel or two changes a sample by several levels.
void drawSteepPicture() {
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, kSize, 0.0, kSize, -1.0, 1.0);
    // The colour depends on the grid corner alone, so quads that share a corner agree on it and
    // the ramps have no jumps. Corner (1, 0) gives red 1, green 0.5, blue 0.5 and corner (1, 1)
    // gives red 0, green 0, blue 0.8: red runs through 255 levels in 64 pixels, about 4 a pixel.
    auto vertex = [](int i, int j) {
        glColor3f(static_cast<float>((i + j) % 2), static_cast<float>((i + 2 * j) % 3) / 2.0f,
                  0.2f + 0.3f * static_cast<float>(i % 2 + j % 2));
        glVertex2f(static_cast<float>(i) * 64.0f, static_cast<float>(j) * 64.0f);
    };
    glBegin(GL_QUADS);
    for (int j = 0; j < kSize / 64; ++j) {
        for (int i = 0; i < kSize / 64; ++i) {
            vertex(i, j);
            vertex(i + 1, j);
            vertex(i + 1, j + 1);
            vertex(i, j + 1);
        }
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1.0f, 1.0f, 1.0f);
}

Pixels readTarget(RenderTarget& target) {
    target.bind();
    Pixels p = test::readPixelsRgba(0, 0, target.width(), target.height());
    target.unbind();
    return p;
}

class PostprocessorTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl->ok());
        pp = std::make_unique<Layer_PP>(kSize, kSize);
        ASSERT_TRUE(pp->load(textures, controllers));
    }
    void TearDown() override { pp.reset(); }

    // Replaces whatever keys the controller had by a single one, which makes the value constant.
    // It is evaluated here because draw() is given no time and nothing else in these tests
    // advances the controllers. The name has to be one that load() has registered.
    void set(const char* name, float value) {
        Controller& c = controllers.find(name);
        c.clearKeys();
        c.addKey(0.0f, value);
        c.evaluate(0.0f);
    }

    // The picture as it is when drawn into a target of the window's size.
    Pixels reference(void (*picture)() = drawPicture) {
        RenderTarget target;
        EXPECT_TRUE(target.create({.width = kSize, .height = kSize}));
        target.bind();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        resetMatrices();
        picture();
        Pixels p = test::readPixelsRgba(0, 0, kSize, kSize);
        // The window and its full viewport are put back, so a frame or a readback after this
        // starts from a known state.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, kSize, kSize);
        return p;
    }

    // One frame: opening phase, the picture, closing phase; the window read back.
    Pixels frame(void (*picture)() = drawPicture) {
        // The layer goes back at closing to the viewport it found at opening, so both the binding
        // and the viewport must be set before the first draw(). The phase must be 0 here as well:
        // with a frame already open the first call would close it and the picture would land in
        // the window.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, kSize, kSize);
        resetMatrices();
        pp->draw();
        // The picture and the closing phase each start from identity matrices, whatever the step
        // before them left behind.
        resetMatrices();
        picture();
        resetMatrices();
        pp->draw();
        return test::readPixelsRgba(0, 0, kSize, kSize);
    }

    // Members go in reverse order of declaration, so the layer, the controllers and the textures
    // are gone before the GL context they were used with. A new member that owns GL objects
    // belongs below gl.
    test::ScopedWorkDir dir;
    std::unique_ptr<test::GlTestContext> gl = std::make_unique<test::GlTestContext>(kSize, kSize);
    TextureManager textures;
    ControllerSet controllers;
    std::unique_ptr<Layer_PP> pp;
};

TEST_F(PostprocessorTest, LoadAsksForTheSixteenControllersInOrder) {
    ASSERT_EQ(controllers.count(), 16u);
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(controllers.nameAt(i), kControllerNames[i]) << i;
    // Loading also registers the layer's own target as the process-wide screen target, which is
    // how other layers find it.
    EXPECT_EQ(RenderTarget::screenTarget(), &pp->screenTarget());
    EXPECT_EQ(pp->screenTarget().width(), kSize);
    EXPECT_EQ(pp->blurTargetA().width(), 512);
    EXPECT_EQ(pp->blurTargetB().height(), 512);
    EXPECT_EQ(pp->lowResTarget().width(), 64);
    EXPECT_TRUE(pp->colourProgram().usable());
    EXPECT_TRUE(pp->blurProgram().usable());
    EXPECT_EQ(pp->phase(), 0);
}

TEST_F(PostprocessorTest, PhasesOpenAndCloseTheFrame) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 64, kSize, 384);  // a letterboxed window
    pp->draw();
    EXPECT_EQ(pp->phase(), 1);
    GLint binding = -1;
    GLint viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &binding);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Opening swaps the window for the screen target and widens the viewport to all of it. Closing
    // has to bring back both the window and the letterbox, here 384 rows from row 64 up, with 64
    // rows free above and below.
    EXPECT_EQ(static_cast<GLuint>(binding), pp->screenTarget().framebuffer());
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(viewport[3], kSize);

    pp->draw();
    EXPECT_EQ(pp->phase(), 0);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &binding);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(binding, 0);
    EXPECT_EQ(viewport[1], 64);
    EXPECT_EQ(viewport[3], 384);
}

TEST_F(PostprocessorTest, AHiddenOpeningBindsTheScreenTargetWithoutClearingIt) {
    // Left out under a layer that clears the screen target again: it binds
    // the target all the same, and the closing phase is never left out.
    frame();
    // The answer of leaves() goes with the phase: ColourAndDepth while the next call opens the
    // frame, Beyond once the next call is the closing one.
    EXPECT_EQ(pp->leaves(), TargetUse::ColourAndDepth);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    pp->drawHidden();
    EXPECT_EQ(pp->phase(), 1);
    EXPECT_EQ(pp->leaves(), TargetUse::Beyond);
    GLint binding = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &binding);
    EXPECT_EQ(static_cast<GLuint>(binding), pp->screenTarget().framebuffer());
    const Pixels kept = test::readPixelsRgba(0, 0, kSize, kSize);
    EXPECT_FALSE(std::all_of(kept.begin(), kept.end(), [](std::uint8_t b) { return b == 0; }))
        << "last frame's picture still there";
    // With the controllers at rest the closing phase copies the screen target, so the window must
    // equal what was read from that target before, alpha bytes included.
    pp->drawHidden();
    EXPECT_EQ(pp->phase(), 0);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_EQ(test::readPixelsRgba(0, 0, kSize, kSize), kept) << "closed onto the window as ever";
}

TEST_F(PostprocessorTest, OpeningClearsWhatTheLastFrameDrew) {
    frame();
    pp->draw();
    // Read between the two phases, while the screen target is bound. The bytes checked include
    // alpha, so the opening has to clear to transparent black. The second draw() closes the frame
    // again.
    const Pixels p = test::readPixelsRgba(0, 0, kSize, kSize);
    pp->draw();
    EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(PostprocessorTest, LetterboxedWindowGetsThePictureInItsViewportOnly) {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, kSize, kSize);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    // glClear ignores the viewport, so the whole window turns green, bars included. The layer may
    // then touch rows 128 to 383 only.
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 128, kSize, 256);
    set("Postprocessor: fade to white", 1.0f);
    resetMatrices();
    pp->draw();
    drawPicture();
    resetMatrices();
    pp->draw();
    const Pixels p = test::readPixelsRgba(0, 0, kSize, kSize);
    auto green = [&](int row) { return p[(row * kSize + 10) * 4 + 1]; };
    auto red = [&](int row) { return p[(row * kSize + 10) * 4 + 0]; };
    // Rows 100 and 400 lie in the bars and keep red at 0; row 200 lies inside and is white from
    // the full fade. Red tells the two apart, as white and the green of the bars share a green of
    // 255.
    EXPECT_EQ(red(100), 0);
    EXPECT_EQ(green(100), 255);
    EXPECT_EQ(red(200), 255);
    EXPECT_EQ(red(400), 0);
}

struct Setting {
    const char* name;
    float value;
};

// One row of the colour rules. The settings are applied on top of what load() left, expected()
// gets the reference colour in 0..1 and may return values outside that range, as the comparison
// clamps them. The text also becomes the test's name, so it must differ from row to row.
struct ArithmeticCase {
    const char* what;
    std::vector<Setting> settings;
    std::function<void(const float in[3], float out[3])> expected;
};

// GoogleTest finds this by the argument's namespace and prints the case by its text; without it a
// failing parameter would be shown as raw bytes.
void PrintTo(const ArithmeticCase& c, std::ostream* os) { *os << c.what; }

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

void compareToReference(const Pixels& got, const Pixels& ref,
                        const std::function<void(const float in[3], float out[3])>& expected,
                        const char* what, double tolerance) {
    int failures = 0;
    // A step of 97 has no factor in common with the width of 512, so successive samples walk
    // through the columns, some 2700 in all. The limit is looked at per pixel, not per channel:
    // with 4 failures counted, one more pixel may still add 3 before the loop ends.
    for (int i = 0; i < kSize * kSize && failures < 5; i += 97) {
        const float in[3] = {ref[i * 4] / 255.0f, ref[i * 4 + 1] / 255.0f, ref[i * 4 + 2] / 255.0f};
        float out[3];
        expected(in, out);
        for (int ch = 0; ch < 3; ++ch) {
            // The target cannot hold more than 1, so the rule's result is clamped as well: an
            // input of 0.9 doubled is 1.8 and is expected as 255.
            const double want = clamp01(out[ch]) * 255.0;
            if (std::fabs(got[i * 4 + ch] - want) > tolerance) {
                ++failures;
                ADD_FAILURE() << what << ": pixel " << i << " channel " << ch << " got "
                              << int(got[i * 4 + ch]) << " want " << want << " from " << int(ref[i * 4 + ch]);
            }
        }
    }
}

class PostprocessorArithmetic : public PostprocessorTest,
                                public testing::WithParamInterface<ArithmeticCase> {};

TEST_P(PostprocessorArithmetic, MatchesTheColourRules) {
    const ArithmeticCase& c = GetParam();
    for (const Setting& s : c.settings) set(s.name, s.value);
    const Pixels ref = reference();
    const Pixels got = frame();
    // Two levels are allowed because the reference bytes are already rounded: a rule that doubles
    // its input turns half a level of rounding into a whole one before the result is rounded
    // again.
    compareToReference(got, ref, c.expected, c.what, 2.0);
}

void copy3(const float in[3], float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
}

// Rows with two settings pin down the order of the steps. Saturation with red modulation must give
// 0, mean, mean; modulating first would take red out of the mean. Black and white fades together
// must end white, so white comes later. A base fadein of 0.5 over a full post fadeout leaves half
// the picture, while the other order would leave black. Darkness doubles the distance from white:
// 0.75 becomes 0.5, and 0.4 would go below zero and ends at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostprocessorArithmetic,
    testing::Values(
        ArithmeticCase{"all controllers 0", {}, copy3},
        ArithmeticCase{"fade to black",
                       {{"Postprocessor: fade to black", 1.0f}, {"Postprocessor: brightness", 0.3f}},
                       [](const float*, float out[3]) { out[0] = out[1] = out[2] = 0.0f; }},
        ArithmeticCase{"fade to black half",
                       {{"Postprocessor: fade to black", 0.5f}},
                       [](const float in[3], float out[3]) { for (int i = 0; i < 3; ++i) out[i] = in[i] * 0.5f; }},
        ArithmeticCase{"fade to white",
                       {{"Postprocessor: fade to white", 1.0f}},
                       [](const float*, float out[3]) { out[0] = out[1] = out[2] = 1.0f; }},
        ArithmeticCase{"fade to black then white",
                       {{"Postprocessor: fade to black", 1.0f}, {"Postprocessor: fade to white", 1.0f}},
                       [](const float*, float out[3]) { out[0] = out[1] = out[2] = 1.0f; }},
        ArithmeticCase{"saturation",
                       {{"Postprocessor: saturation", 1.0f}},
                       [](const float in[3], float out[3]) { out[0] = out[1] = out[2] = (in[0] + in[1] + in[2]) / 3.0f; }},
        ArithmeticCase{"saturation after inversion",
                       {{"Postprocessor: saturation", 1.0f}, {"Postprocessor: invert colors", 1.0f}},
                       [](const float in[3], float out[3]) { out[0] = out[1] = out[2] = 1.0f - (in[0] + in[1] + in[2]) / 3.0f; }},
        ArithmeticCase{"invert",
                       {{"Postprocessor: invert colors", 1.0f}},
                       [](const float in[3], float out[3]) { for (int i = 0; i < 3; ++i) out[i] = 1.0f - in[i]; }},
        ArithmeticCase{"brightness doubles",
                       {{"Postprocessor: brightness", 0.1f}},
                       [](const float in[3], float out[3]) { for (int i = 0; i < 3; ++i) out[i] = 2.0f * in[i]; }},
        ArithmeticCase{"darkness",
                       {{"Postprocessor: darkness", 0.1f}},
                       [](const float in[3], float out[3]) { for (int i = 0; i < 3; ++i) out[i] = 1.0f - clamp01((1.0f - in[i]) * 2.0f); }},
        ArithmeticCase{"red modulation",
                       {{"Postprocessor: red color modulation", 1.0f}},
                       [](const float in[3], float out[3]) { copy3(in, out); out[0] = 0.0f; }},
        ArithmeticCase{"green and blue modulation",
                       {{"Postprocessor: green color modulation", 0.5f}, {"Postprocessor: blue color modulation", 1.0f}},
                       [](const float in[3], float out[3]) { out[0] = in[0]; out[1] = in[1] * 0.5f; out[2] = 0.0f; }},
        ArithmeticCase{"modulation after saturation",
                       {{"Postprocessor: saturation", 1.0f}, {"Postprocessor: red color modulation", 1.0f}},
                       [](const float in[3], float out[3]) { out[0] = 0.0f; out[1] = out[2] = (in[0] + in[1] + in[2]) / 3.0f; }},
        ArithmeticCase{"post fadeout",
                       {{"Postprocessor: post fadeout", 0.75f}},
                       [](const float in[3], float out[3]) { for (int i = 0; i < 3; ++i) out[i] = in[i] * 0.25f; }},
        ArithmeticCase{"base fadein adds the unprocessed picture",
                       {{"Postprocessor: base fadein", 0.5f}, {"Postprocessor: red color modulation", 1.0f}},
                       [](const float in[3], float out[3]) { for (int i = 0; i < 3; ++i) out[i] = in[i] * 1.5f; out[0] = in[0] * 0.5f; }},
        ArithmeticCase{"base fadein after post fadeout",
                       {{"Postprocessor: base fadein", 0.5f}, {"Postprocessor: post fadeout", 1.0f}},
                       [](const float in[3], float out[3]) { for (int i = 0; i < 3; ++i) out[i] = in[i] * 0.5f; }}),
    [](const testing::TestParamInfo<ArithmeticCase>& paramInfo) { return test::casePart(paramInfo.param.what); });

TEST_F(PostprocessorTest, PassesThatChangeNothingAreLeftOut) {
    // The colour pass copies at rest, and fades by a factor of 1 (vertex
    // colours stop at 1) or an addend of 0 are not drawn.
    struct Case {
        std::vector<Setting> settings;
        // Tells whether the colour pass was a plain copy. Fades do not count against it, as they
        // are quads drawn over the copy: a black fade of 0.5 scales by 0.5 and takes one quad,
        // while -0.5 would scale by 1.5, which stops at 1, and takes none. A negative colour
        // modulation is no fade and does need the program.
        bool copied;
        int fadeQuads;
    } cases[] = {
        {{}, true, 0},
        {{{"Postprocessor: pixel distortion anim", 0.3f}}, true, 0},  // moves nothing without pixel distortion
        {{{"Postprocessor: fade to black", 0.5f}}, true, 1},
        {{{"Postprocessor: fade to black", -0.5f}}, true, 0},
        {{{"Postprocessor: fade to white", 0.2f}, {"Postprocessor: post fadeout", 0.5f}}, true, 2},
        {{{"Postprocessor: brightness", 0.1f}}, false, 0},
        {{{"Postprocessor: red color modulation", -0.25f}}, false, 0},
        {{{"Postprocessor: pixel distortion", 0.01f}}, false, 0},
    };
    for (const Case& c : cases) {
        // All rows share one fixture, so each starts by setting every controller back to 0;
        // otherwise the values of an earlier row would still be in force.
        for (const char* name : kControllerNames) set(name, 0.0f);
        for (const Setting& s : c.settings) set(s.name, s.value);
        const Pixels got = frame();
        EXPECT_EQ(pp->lastColourPassCopied(), c.copied) << c.settings.size();
        EXPECT_EQ(pp->lastFadeQuads(), c.fadeQuads) << c.settings.size();
        if (c.settings.empty()) {
            // Texel for pixel: the copy is the picture to the bit.
            const Pixels ref = reference();
            for (std::size_t i = 0; i < got.size(); i += 4)
                for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(got[i + ch], ref[i + ch]) << "pixel " << i / 4;
        }
    }
}

// The screen target as the colour program sees it: linear filtering, clamped
// to the edge, rows from t = 0 up.
struct Sampler {
    // Only a reference is held, so the pixels must outlive the sampler.
    const Pixels& p;
    float at(float s, float t, int ch) const {
        // Texel centres lie at half steps, hence the 0.5. For s = 5.5 / 512 u is 5 and the texel
        // is taken as it is; for s = 6 / 512 u is 5.5 and texels 5 and 6 count half each.
        const float u = s * kSize - 0.5f;
        const float v = t * kSize - 0.5f;
        // Rounded down, not towards zero: at s = 0 u is -0.5, which gives texel -1 and a weight of
        // 0.5, and both neighbours clamp to texel 0. A bare cast would give texel 0 and a negative
        // weight.
        const int x0 = static_cast<int>(std::floor(u));
        const int y0 = static_cast<int>(std::floor(v));
        const float fx = u - static_cast<float>(x0);
        const float fy = v - static_cast<float>(y0);
        auto texel = [&](int x, int y) {
            x = std::clamp(x, 0, kSize - 1);
            y = std::clamp(y, 0, kSize - 1);
            return p[(y * kSize + x) * 4 + ch] / 255.0f;
        };
        return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
               (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
    }
};

TEST_F(PostprocessorTest, RgbDistortionShiftsEachChannelByItsOwnOffset) {
    // Blue's offset uses the red and green just sampled, not those at t.
    const float k = 0.5f;
    set("Postprocessor: rgb distortion", k);
    const Pixels ref = reference(drawSteepPicture);
    const Pixels got = frame(drawSteepPicture);
    const Sampler base{ref};
    int checked = 0;
    int off = 0;
    for (int y = 3; y < kSize; y += 23) {
        for (int x = 5; x < kSize; x += 19) {
            // The coordinate of the pixel's centre, so that a lookup without an offset returns
            // exactly that texel.
            const float s = (static_cast<float>(x) + 0.5f) / kSize;
            const float t = (static_cast<float>(y) + 0.5f) / kSize;
            const float cr = base.at(s, t, 0);
            const float cg = base.at(s, t, 1);
            const float cb = base.at(s, t, 2);
            // With red at 1 and k at 0.5 the lookup moves by 0.01 in s, about 5 pixels, and by
            // sin(2) / 40 in t, about 12 rows. The colour that sets the offset is the unshifted
            // one.
            const float r = base.at(s + cr / 50.0f * k, t + std::sin(2.0f * cr) / 20.0f * k, 0);
            const float g = base.at(s + std::cos(2.0f * cg) / 50.0f * k, t + cg / 20.0f * k, 1);
            // Needs r and g from the two lines above, so the order is fixed. The red term
            // dominates: r = 1 moves the lookup down by half the picture, and rows below 0 repeat
            // the edge.
            const float b = base.at(s + cb / 50.0f * k, t + (std::cos(10.0f * g) / 50.0f - r) * k, 2);
            const float want[3] = {r, g, b};
            for (int ch = 0; ch < 3; ++ch) {
                ++checked;
                if (std::fabs(got[(y * kSize + x) * 4 + ch] - want[ch] * 255.0f) > 3.0f) ++off;
            }
        }
    }
    // 23 rows by 27 columns by 3 channels make 1863 checks, so up to 18 may miss the 3 levels.
    EXPECT_LE(off, checked / 100) << off << " of " << checked;
}

TEST_F(PostprocessorTest, MissingDistortionImageShiftsThePictureUnderPixelDistortion) {
    // The transparent fallback reads as (-1, -1): the whole picture moves.
    set("Postprocessor: pixel distortion", 0.25f);
    const Pixels ref = reference();
    const Pixels got = frame();
    // An offset of -1 times 0.25 is a quarter of the picture, 128 pixels on both axes: pixel (128,
    // 128) shows the reference's (0, 0). The loops start at the shift because the source of
    // anything before it lies outside the picture.
    const int shift = kSize / 4;
    for (int y = shift; y < kSize; y += 37) {
        for (int x = shift; x < kSize; x += 41) {
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_NEAR(got[(y * kSize + x) * 4 + ch], ref[((y - shift) * kSize + (x - shift)) * 4 + ch], 2)
                    << x << "," << y;
            }
        }
    }
}

TEST(PostprocessorPasses, CountFollowsThirtyTimesTheFactorPlusOne) {
    // A fraction of a pass counts as a whole one: 30 x 0.01 + 1 is 1.3 and gives 2. Factor 8 gives
    // 241, still under the cap of the next test.
    EXPECT_EQ(Layer_PP::blurPassCount(0.01f), 2);
    EXPECT_EQ(Layer_PP::blurPassCount(0.5f), 16);
    EXPECT_EQ(Layer_PP::blurPassCount(1.0f), 31);
    EXPECT_EQ(Layer_PP::blurPassCount(8.0f), 241);
}

// Neither 30 x 1e9 nor infinity fits an int, so the limit has to act on the float before it is
// converted. A NaN has no meaningful count and means no passes at all.
TEST(PostprocessorPasses, AHugeOrInfiniteFactorStopsAtTheCap) {
    EXPECT_EQ(Layer_PP::blurPassCount(1e9f), 256);
    EXPECT_EQ(Layer_PP::blurPassCount(std::numeric_limits<float>::infinity()), 256);
    EXPECT_EQ(Layer_PP::blurPassCount(std::numeric_limits<float>::quiet_NaN()), 0);
}

// The passes write to the two blur targets in turn, so the parity of the count decides where the
// last one lands: 2 and 16 end in A, 31 ends in B.
struct BlurCase {
    float factor;
    int passes;
    bool endsInA;
    bool visible;  // 0.01 moves samples by a hundredth of a pixel: edges barely change
};

void PrintTo(const BlurCase& c, std::ostream* os) { *os << "blur factor " << c.factor; }

class PostprocessorBlur : public PostprocessorTest, public testing::WithParamInterface<BlurCase> {};

// The chain itself, the longer way (draw_shortcuts.h).
TEST_P(PostprocessorBlur, RunsItsPassesAndShowsTheLastDestination) {
    const BlurCase& c = GetParam();
    set("Postprocessor: blur factor", c.factor);
    const Pixels ref = reference();
    // The switch outlives the test object, so it goes back to None right after the frame, before
    // anything is checked. With the shortcuts on, a separable filter would stand in for the passes
    // this test is about.
    setShortcutsOff(ShortcutsOff::All);
    const Pixels got = frame();
    setShortcutsOff(ShortcutsOff::None);
    EXPECT_EQ(pp->lastBlurPasses(), c.passes);
    RenderTarget& shown = c.endsInA ? pp->blurTargetA() : pp->blurTargetB();
    RenderTarget& other = c.endsInA ? pp->blurTargetB() : pp->blurTargetA();
    EXPECT_EQ(pp->lastBlurDestination(), &shown);
    const Pixels shownPixels = readTarget(shown);
    const Pixels otherPixels = readTarget(other);

    int worstShown = 0;
    int worstRef = 0;
    long sumShown = 0;
    long sumOther = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Alpha is left out of the sums and the maxima.
        if (i % 4 == 3) continue;
        worstShown = std::max(worstShown, std::abs(got[i] - shownPixels[i]));
        worstRef = std::max(worstRef, std::abs(got[i] - ref[i]));
        sumShown += std::abs(got[i] - shownPixels[i]);
        sumOther += std::abs(got[i] - otherPixels[i]);
    }
    // The window should be the last destination shown pixel for pixel, give or take one level of
    // rounding.
    EXPECT_LE(worstShown, 1);
    if (c.visible) {
        // The constant keeps the check meaningful when sumShown is 0: the other target must still
        // differ from the window by more than 1000 levels in total.
        EXPECT_GT(sumOther, 1000 + 10 * sumShown);  // the previous pass is blurred less
        EXPECT_GT(worstRef, 20);                     // the hard edges are softened
    } else {
        EXPECT_LE(worstRef, 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, PostprocessorBlur,
                         testing::Values(BlurCase{0.01f, 2, true, false}, BlurCase{0.5f, 16, true, true},
                                         BlurCase{1.0f, 31, false, true}),
                         [](const testing::TestParamInfo<BlurCase>& paramInfo) {
                             // Named by the pass count because a test name may not hold the
                             // decimal point of the factor. The counts must therefore differ from
                             // row to row.
                             return "passes" + std::to_string(paramInfo.param.passes);
                         });

// Vertical stripes of every width from 1 to 40 pixels, bright on dark: along
// y nothing changes, so a cross pass there is half the picture kept and half
// blurred across; the chain is that, pass after pass, rounded to a level each
// time, as the CPU works it out here (bilinear taps, clamped at the edges).
void drawStripes() {
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, kSize, 0.0, kSize, -1.0, 1.0);
    glBegin(GL_QUADS);
    int x = 0;
    // Each stripe is one pixel wider than the last, so 31 of them end at x = 496 and the 32nd runs
    // past the right edge and is cut there. Red changes with every stripe, green with every third,
    // and blue is the same everywhere, so blurring must leave it flat.
    for (int w = 1; x < kSize; ++w) {
        glColor3f(w % 2 ? 0.95f : 0.1f, w % 3 ? 0.2f : 0.8f, 0.5f);
        glVertex2i(x, 0); glVertex2i(x + w, 0); glVertex2i(x + w, kSize); glVertex2i(x, kSize);
        x += w;
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1.0f, 1.0f, 1.0f);
}

std::vector<float> chainAlongARow(const Pixels& picture, int channel, float factor) {
    std::vector<float> row(kSize);
    // The bottom row stands for all rows, which holds only for a picture that does not change
    // along y. Values stay in levels of 0 to 255.
    for (int x = 0; x < kSize; ++x) row[static_cast<std::size_t>(x)] = picture[static_cast<std::size_t>(x) * 4 + channel];
    // The distance between taps in pixels: factor 0.5 gives 0.768, so the outermost taps lie about
    // 2.3 pixels from the centre. The seven weights add up to 1, which keeps flat areas at their
    // level.
    const float spacing = 0.003f * factor * kSize;
    const float w[7] = {1 / 64.0f, 6 / 64.0f, 15 / 64.0f, 20 / 64.0f, 15 / 64.0f, 6 / 64.0f, 1 / 64.0f};
    const auto sample = [&](const std::vector<float>& r, float at) {
        const float f = std::floor(at);
        const auto texel = [&](int i) { return r[static_cast<std::size_t>(std::clamp(i, 0, kSize - 1))]; };
        return texel(int(f)) * (1.0f - (at - f)) + texel(int(f) + 1) * (at - f);
    };
    for (int pass = 0; pass < Layer_PP::blurPassCount(factor); ++pass) {
        // Every tap must see the previous pass, so the result goes into a row of its own; written
        // in place, the taps to the left would read values already blurred.
        std::vector<float> next(kSize);
        for (int x = 0; x < kSize; ++x) {
            float across = 0.0f;
            for (int k = 0; k < 7; ++k) across += w[k] * sample(row, static_cast<float>(x) + static_cast<float>(k - 3) * spacing);
            // The kept half is the pass along y, which finds the same value at all its taps here.
            // Rounding repeats what storing the pass in whole levels does.
            next[static_cast<std::size_t>(x)] = std::round(0.5f * row[static_cast<std::size_t>(x)] + 0.5f * across);
        }
        row = next;
    }
    return row;
}

// The chain as one filter across and one down: within the picture check's rule
// of the chain drawn pass by pass (the mean of every 16 x 16 block within 6
// levels), over the gradient with its squares and over stripes against the
// CPU's chain, pixel by pixel within 4 levels (the chain rounds to a level
// pass after pass, the filter twice).
TEST_F(PostprocessorTest, SeparableBlurStandsInForTheChain) {
    for (float factor : {0.01f, 0.06f, 0.25f, 0.5f, 0.9f}) {
        SCOPED_TRACE(factor);
        set("Postprocessor: blur factor", factor);
        setShortcutsOff(ShortcutsOff::All);
        const Pixels chain = frame();
        setShortcutsOff(ShortcutsOff::None);
        const Pixels separable = frame();
        // The filter reports the count of the chain it replaces, and its result ends in A whatever
        // that count is. Factor 0.06 stands for 3 passes, which drawn one by one would end in B.
        EXPECT_EQ(pp->lastBlurPasses(), Layer_PP::blurPassCount(factor)) << "the passes it stands for";
        EXPECT_EQ(pp->lastBlurDestination(), &pp->blurTargetA());
        double worst = 0.0;
        for (int by = 0; by < kSize; by += 16)
            for (int bx = 0; bx < kSize; bx += 16) {
                double sum = 0.0;
                for (int y = by; y < by + 16; ++y)
                    for (int x = bx; x < bx + 16; ++x)
                        for (int c = 0; c < 3; ++c) {
                            const std::size_t i = (std::size_t(y) * kSize + x) * 4 + c;
                            sum += std::abs(int(chain[i]) - int(separable[i]));
                        }
                // The mean over the block's 768 channel values, so a single edge pixel may be off
                // by more than 6 levels as long as its surroundings agree.
                worst = std::max(worst, sum / (16 * 16 * 3));
            }
        EXPECT_LE(worst, 6.0);

        // Away from the edges, where the chain clamps pass after pass and the
        // filter once (the picture check's rule above holds there too).
        const Pixels stripes = reference(drawStripes);
        const Pixels got = frame(drawStripes);
        int wrong = 0, far = 0;
        constexpr int kEdge = 32;
        for (int c = 0; c < 3; ++c) {
            const std::vector<float> model = chainAlongARow(stripes, c, factor);
            // One model row serves all three heights, since the stripes run from bottom to top.
            // Row 7 lies close enough to the lower edge for the filter down to clamp there, which
            // must change nothing either.
            for (int y : {7, 200, 411})
                for (int x = kEdge; x < kSize - kEdge; ++x) {
                    const int d = std::abs(int(got[(std::size_t(y) * kSize + x) * 4 + c]) - int(model[static_cast<std::size_t>(x)]));
                    wrong += d > 4;
                    far = std::max(far, d);
                }
        }
        EXPECT_EQ(wrong, 0) << "the worst by " << far << " levels";
    }
}

TEST_F(PostprocessorTest, NoBlurRunsNoPasses) {
    set("Postprocessor: blur factor", 0.0f);
    frame();
    EXPECT_EQ(pp->lastBlurPasses(), 0);
    EXPECT_EQ(pp->lastBlurDestination(), nullptr);
}

TEST_F(PostprocessorTest, LowpixelPostAddsABlockyCopy) {
    // Half of the processed picture plus half of a 64 x 64 copy: no clamping.
    set("Postprocessor: post fadeout", 0.5f);
    set("Postprocessor: lowpixel post", 0.5f);
    const Pixels ref = reference();
    const Pixels got = frame();
    // Each texel of the 64 x 64 copy covers 8 x 8 window pixels.
    const int block = kSize / 64;
    int checkedFlat = 0;
    for (int by = 0; by < 64; by += 3) {
        for (int bx = 0; bx < 64; bx += 3) {
            for (int ch = 0; ch < 3; ++ch) {
                int lo = 255, hi = 0, refLo = 255, refHi = 0;
                for (int y = by * block; y < (by + 1) * block; ++y) {
                    for (int x = bx * block; x < (bx + 1) * block; ++x) {
                        const int i = (y * kSize + x) * 4 + ch;
                        // Takes the processed half away again and leaves what the copy added. The
                        // half is rounded up: a reference of 201 counts as 101.
                        const int added = got[i] - (ref[i] + 1) / 2;
                        lo = std::min(lo, added);
                        hi = std::max(hi, added);
                        refLo = std::min<int>(refLo, ref[i]);
                        refHi = std::max<int>(refHi, ref[i]);
                    }
                }
                // Within a block the added part must be one value, so the copy has to be enlarged
                // without smoothing between its texels.
                EXPECT_LE(hi - lo, 2) << "block " << bx << "," << by;
                // Where the picture itself is flat, the texel's value is known however the copy
                // was scaled down, so its level can be checked as well: a reference between 100
                // and 102 must have added about 50.5.
                if (refHi - refLo <= 4) {
                    ++checkedFlat;
                    EXPECT_NEAR((lo + hi) / 2.0, (refLo + refHi) / 4.0, 2.5) << "block " << bx << "," << by;
                }
            }
        }
    }
    // Makes sure the level check above really ran, out of 22 x 22 x 3 candidates.
    EXPECT_GT(checkedFlat, 100);
}

}  // namespace
}  // namespace kelm
