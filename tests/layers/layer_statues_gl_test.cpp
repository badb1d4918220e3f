/*
 * Checks how Layer_Statues fades its scene in over the picture already in the screen target, first
 * as numbers from fadeAt() and then as pixels. The fixture writes a one-quad scene to the work
 * directory, loads the layer from it and registers a small render target as the process-wide
 * screen target. drawAt() updates the layer to a time, clears the target to a flat colour, draws
 * and reads back, and the tests compare one pixel on the quad with one beside it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "layers/layer_statues.h"
#include "render/draw_shortcuts.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"
#include "tests/scene/test_scenes.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using namespace test::scenes;

constexpr int kSize = 64;
// Three different channels, so that a swapped or wrongly scaled one shows up.
const float kBelow[3] = {0.2f, 0.4f, 0.6f};
// The statue's lit red: ambient 0.15 and light 0's 0.5 head-on.
constexpr float kStatue = 0.65f;

TEST(StatuesFade, AddedBrightnessAndDarkening) {
    struct Row {
        float t, added, below;
    };
    // Half way through the four seconds from 4.555 to 8.555 the added brightness is 0.5 x 1.1 =
    // 0.55, and the factor below is 1 - 0.55^4, about 0.91. At the end they are 1.2 and about
    // -1.07: fadeAt() does not clamp, and the negative factor turns black only when drawn.
    const float half = 0.5f * (0.2f * 0.5f + 1.0f);
    const Row rows[] = {
        {0.0f, 0.0f, 1.0f},  {4.555f, 0.0f, 1.0f},  {6.555f, half, 1.0f - std::pow(half, 4.0f)},
        {8.555f, 1.2f, 1.0f - std::pow(1.2f, 4.0f)}, {30.0f, 1.2f, 1.0f - std::pow(1.2f, 4.0f)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        const Layer_Statues::Fade f = Layer_Statues::fadeAt(r.t);
        EXPECT_NEAR(f.added, r.added, 1e-5f);
        EXPECT_NEAR(f.below, r.below, 1e-4f);
    }
}

class StatuesGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        screen.create({.width = kSize, .height = kSize, .filter = Filter::Nearest});
        RenderTarget::setScreenTarget(&screen);
        // The scene file must be in place before load() reads it.
        const std::vector<std::uint8_t> bytes = encodeScene(redQuadOnTheLeft("statue"));
        dir.write("data/statues.kelm", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(layer.load(textures, controllers));
    }
    void TearDown() override {
        // The global pointer refers to a member of this fixture, so it is cleared before that
        // member goes. The scene shader is released here because the context is still alive.
        RenderTarget::setScreenTarget(nullptr);
        releaseSceneShader();
    }
    // The layer drawn at local time t over a flat picture.
    std::vector<std::uint8_t> drawAt(float t) {
        FrameTime ft;
        ft.startTime = 134.445f;
        // The layer gets absolute times and fades by their difference, so t is counted from
        // startTime.
        ft.time = ft.startTime + t;
        layer.update(ft);
        screen.bind();
        glClearColor(kBelow[0], kBelow[1], kBelow[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The clear colour is GL state, so it is put back to zero before the layer draws.
        glClearColor(0, 0, 0, 0);
        layer.draw();
        std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kSize, kSize);
        screen.unbind();
        return px;
    }
    static void expectRgb(const std::vector<std::uint8_t>& px, int x, int y, float r, float g, float b) {
        const std::uint8_t* p = &px[(std::size_t(y) * kSize + x) * 4];
        // Clamps like the target does, so callers may pass the raw sum: 0.65 x 1.2 = 0.78 becomes
        // level 199, and a negative value 0.
        auto level = [](float v) { return static_cast<double>(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)); };
        EXPECT_NEAR(p[0], level(r), 3);
        EXPECT_NEAR(p[1], level(g), 3);
        EXPECT_NEAR(p[2], level(b), 3);
    }

    test::GlTestContext context{kSize, kSize};
    test::ScopedWorkDir dir;
    TextureManager textures;
    ControllerSet controllers;
    RenderTarget screen;
    Layer_Statues layer;
};

TEST_F(StatuesGl, LoadsItsSceneAndControllers) {
    EXPECT_EQ(layer.scene().objectCount, 1u);
    EXPECT_EQ(controllers.count(), 3u);
    EXPECT_EQ(controllers.nameAt(0), "statue-camera-01");
}

TEST_F(StatuesGl, AtTheStartOfTheFadeThePictureBelowStays) {
    const std::vector<std::uint8_t> px = drawAt(4.555f);
    expectRgb(px, kSize / 4, kSize / 2, kBelow[0], kBelow[1], kBelow[2]);
    expectRgb(px, 3 * kSize / 4, kSize / 2, kBelow[0], kBelow[1], kBelow[2]);
}

TEST_F(StatuesGl, HalfWayThePictureDarkensAndTheStatuesAdd) {
    // The factors come from fadeAt() itself, whose numbers have their own test, so this one checks
    // how they are applied. On the quad red is 0.2 x 0.91 + 0.65 x 0.55, about 0.54; green and
    // blue are just darkened, as the statue adds red alone.
    const Layer_Statues::Fade f = Layer_Statues::fadeAt(6.555f);
    const std::vector<std::uint8_t> px = drawAt(6.555f);
    expectRgb(px, kSize / 4, kSize / 2, kBelow[0] * f.below + kStatue * f.added, kBelow[1] * f.below,
              kBelow[2] * f.below);
    expectRgb(px, 3 * kSize / 4, kSize / 2, kBelow[0] * f.below, kBelow[1] * f.below, kBelow[2] * f.below);
}

TEST_F(StatuesGl, FourSecondsLaterBelowIsBlackAndStatuesShineAt1Point2) {
    for (float t : {8.555f, 20.0f}) {
        SCOPED_TRACE(t);
        const std::vector<std::uint8_t> px = drawAt(t);
        expectRgb(px, kSize / 4, kSize / 2, kStatue * 1.2f, 0, 0);
        expectRgb(px, 3 * kSize / 4, kSize / 2, 0, 0, 0);
    }
}

// Before they brighten in, the statues are added at 0: the short way draws no
// scene and no quad, and leaves the picture, and the frame after it (drawn
// from the state left behind), as drawing them would.
TEST_F(StatuesGl, AddedAtNothingTheStatuesAreNotDrawnButLeaveWhatDrawingWould) {
    // The switch covers the first frame only, at t = 2 where nothing is added yet. The second is
    // drawn the same way in both runs, so a difference in it comes from state the first left
    // behind.
    auto twoFrames = [&](ShortcutsOff off) {
        setShortcutsOff(off);
        std::vector<std::uint8_t> px = drawAt(2.0f);
        setShortcutsOff(ShortcutsOff::None);
        const std::vector<std::uint8_t> after = drawAt(6.555f);
        px.insert(px.end(), after.begin(), after.end());
        return px;
    };
    const std::vector<std::uint8_t> shortWay = twoFrames(ShortcutsOff::None);
    EXPECT_TRUE(shortWay == twoFrames(ShortcutsOff::SamePixels));
    // The first frame lies at the front of the joined buffer, so this looks at t = 2, where the
    // picture below must be untouched.
    expectRgb(shortWay, kSize / 4, kSize / 2, kBelow[0], kBelow[1], kBelow[2]);
}

}  // namespace
}  // namespace kelm
