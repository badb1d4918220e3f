/*
 * Draws a two-coloured card over a solid dark blue picture in a real GL context and compares the
 * pixels read back with blend results worked out by hand. Each row of the case table supplies
 * blend factors, alpha, fades and a local time, plus the shares of background and image expected
 * from them. The test body writes the image, loads the layer, sets the fade controller, updates,
 * draws into an offscreen target and samples one column.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/controller_set.h"
#include "layers/layer_fullscreen_image.h"
#include "platform/png_writer.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "tests/support/gl_context.h"
#include "tests/support/case_name.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

constexpr int kSize = 64;
constexpr std::uint8_t kTop[4] = {200, 100, 40, 255};
constexpr std::uint8_t kBottom[4] = {20, 220, 160, 255};
// The blue half makes the background's share visible: 0.5 * 255 = 127.5 is what a case with keep 1
// and take 0 must leave in channel 2.
constexpr float kBackground[3] = {0.0f, 0.0f, 0.5f};

// Top half and bottom half in two colours, one texel per target pixel so that
// linear filtering samples texel centres only.
void writeImage(const char* name, std::uint8_t alpha) {
    std::vector<std::uint8_t> pixels(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        const std::uint8_t* c = y < kSize / 2 ? kTop : kBottom;
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = &pixels[(y * kSize + x) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = alpha;
        }
    }
    ASSERT_TRUE(writePng(std::string("data/") + name, kSize, kSize, 4, pixels.data()));
}

// One key at time 0 gives a constant curve. It is evaluated here because the test itself never
// evaluates the set before drawing.
void setController(ControllerSet& set, const char* name, float value) {
    Controller& c = set.find(name);
    c.clearKeys();
    c.addKey(0.0f, value);
    c.evaluate(0.0f);
}

// keep and take are written out by hand rather than computed from the other fields, so the table
// does not repeat the layer's own arithmetic.
struct BlendCase {
    const char* what;
    GLenum source;
    GLenum destination;
    float maximumAlpha;
    float fade;          // "Overlay: Fade Out"
    std::uint32_t fadeInMs;
    float local;         // seconds into the entry
    std::uint8_t imageAlpha;
    // expected = background * keep + image * take, per channel, clamped
    float keep;
    float take;
};

void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.what; }

class FullscreenImageDraw : public testing::TestWithParam<BlendCase> {
protected:
    test::ScopedWorkDir dir;
    // The textures and target are locals of the test body, so they are destroyed before this
    // context is.
    std::unique_ptr<test::GlTestContext> gl = std::make_unique<test::GlTestContext>(kSize, kSize);
};

TEST_P(FullscreenImageDraw, BlendsOverThePicture) {
    const BlendCase& c = GetParam();
    ASSERT_TRUE(gl->ok());
    writeImage("card.png", c.imageAlpha);
    TextureManager textures;
    ControllerSet controllers;
    Layer_FullscreenImage layer("card.png", c.maximumAlpha, c.fadeInMs, 0, c.source, c.destination);
    ASSERT_TRUE(layer.load(textures, controllers));
    setController(controllers, "Overlay: Fade Out", c.fade);

    FrameTime t;
    t.startTime = 3.0f;
    t.duration = 20.0f;
    // A start time other than 0 makes the layer's fades depend on time since the entry began, not
    // on absolute time.
    t.time = 3.0f + c.local;
    layer.update(t);

    RenderTarget window;
    ASSERT_TRUE(window.create({.width = kSize, .height = kSize, .filter = Filter::Nearest}));
    window.bind();
    glClearColor(kBackground[0], kBackground[1], kBackground[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    layer.draw();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Read while the target is still bound, since the pixels come from the current framebuffer.
    const std::vector<std::uint8_t> pixels = test::readPixelsRgba(0, 0, kSize, kSize);
    window.unbind();

    // Rows come bottom first: the image's top row must be at the top.
    for (int row : {0, kSize / 4, kSize * 3 / 4, kSize - 1}) {
        const std::uint8_t* image = row >= kSize / 2 ? kTop : kBottom;
        for (int ch = 0; ch < 3; ++ch) {
            // The clamp matters for additive cases: blue in the lower half is 127.5 + 160 = 287.5,
            // which the target stores as 255.
            const float expected = std::fmin(
                255.0f, kBackground[ch] * 255.0f * c.keep + static_cast<float>(image[ch]) * c.take);
            const int got = pixels[(row * kSize + kSize / 2) * 4 + ch];
            EXPECT_NEAR(got, expected, 2.0) << c.what << " row " << row << " channel " << ch;
        }
    }
}

// Image alpha 128 with maximum alpha 0.5 gives 128 / 255 * 0.5 = 0.251 for the image and 0.749 for
// the background. Half a second into a 2000 ms fade-in gives 0.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullscreenImageDraw,
    testing::Values(
        BlendCase{"opaque", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1.0f, 0.0f, 0, 5.0f, 255, 0.0f, 1.0f},
        BlendCase{"maximum alpha 0.5", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0.5f, 0.0f, 0, 5.0f, 255, 0.5f, 0.5f},
        BlendCase{"fade controller 1 hides", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1.0f, 1.0f, 0, 5.0f, 255, 1.0f, 0.0f},
        BlendCase{"fade controller 0.5", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1.0f, 0.5f, 0, 5.0f, 255, 0.5f, 0.5f},
        BlendCase{"half way into a fade-in", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1.0f, 0.0f, 2000, 1.0f, 255, 0.5f, 0.5f},
        BlendCase{"image alpha times maximum alpha", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0.5f, 0.0f, 0, 5.0f, 128, 0.749f, 0.251f},
        BlendCase{"additive ignores maximum alpha", GL_ONE, GL_ONE, 0.25f, 0.0f, 0, 5.0f, 255, 1.0f, 1.0f},
        BlendCase{"additive dimmed by the controller", GL_ONE, GL_ONE, 1.0f, 0.5f, 0, 5.0f, 255, 1.0f, 0.5f},
        BlendCase{"additive fading in", GL_ONE, GL_ONE, 1.0f, 0.0f, 2000, 0.5f, 255, 1.0f, 0.25f}),
    [](const testing::TestParamInfo<BlendCase>& paramInfo) { return test::casePart(paramInfo.param.what); });

}  // namespace
}  // namespace kelm
