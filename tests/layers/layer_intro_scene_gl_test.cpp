#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "layers/layer_intro_scene.h"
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

constexpr int kSize = 256;

TEST(IntroScene, GridGrowsForTenSecondsAndSceneTimeIsSlowed) {
    EXPECT_FLOAT_EQ(Layer_IntroScene::gridLimit(0.0f), -15.0f);
    EXPECT_FLOAT_EQ(Layer_IntroScene::gridLimit(5.0f), -2.5f);
    EXPECT_FLOAT_EQ(Layer_IntroScene::gridLimit(10.0f), 10.0f);
    EXPECT_FLOAT_EQ(Layer_IntroScene::gridLimit(25.0f), 10.0f);
    EXPECT_FLOAT_EQ(Layer_IntroScene::sceneTime(0.0f) * 24.0f, 204.0f);
    EXPECT_FLOAT_EQ(Layer_IntroScene::sceneTime(4.8f), 9.5f);
}

class IntroGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        screen.create(kSize, kSize, false, true);
        RenderTarget::setScreenTarget(&screen);
        // Near, on the left half: sharp. Nothing on the right: the cleared background.
        const std::vector<std::uint8_t> bytes = encodeScene(redQuadOnTheLeft("logo"));
        dir.write("data/logo2.kelm", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(layer.load(textures, controllers));
    }
    void TearDown() override {
        RenderTarget::setScreenTarget(nullptr);
        releaseSceneShader();
    }
    std::vector<std::uint8_t> drawAt(float t) {
        FrameTime ft;
        ft.startTime = 26.005f;
        ft.time = ft.startTime + t;
        layer.update(ft);
        screen.bind();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        layer.draw();
        std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kSize, kSize);
        screen.unbind();
        return px;
    }
    static std::vector<std::uint8_t> read(RenderTarget& target) {
        target.bind();
        std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, target.width(), target.height());
        target.unbind();
        return px;
    }
    // Pixel at a relative position of a square picture.
    static const std::uint8_t* at(const std::vector<std::uint8_t>& px, int size, float u, float v) {
        return &px[(std::size_t(v * size) * size + std::size_t(u * size)) * 4];
    }
    static int litPixels(const std::vector<std::uint8_t>& px, int size, float u0, float u1, float v0, float v1) {
        int lit = 0;
        for (int y = int(v0 * size); y < int(v1 * size); ++y)
            for (int x = int(u0 * size); x < int(u1 * size); ++x) lit += px[(std::size_t(y) * size + x) * 4] > 20;
        return lit;
    }

    test::GlTestContext context{kSize, kSize};
    test::ScopedWorkDir dir;
    TextureManager textures;
    ControllerSet controllers;
    RenderTarget screen;
    Layer_IntroScene layer;
};

TEST_F(IntroGl, NearSurfacesShowTheSharpColourAndTheBackgroundTheBlur) {
    const std::vector<std::uint8_t> out = drawAt(3.0f);
    const std::vector<std::uint8_t> colour = read(layer.colourTarget());
    const std::vector<std::uint8_t> blur = read(layer.blurTarget());
    const std::vector<std::uint8_t> distance = read(layer.distanceTarget());
    // Near: distance close to 0, the composite is the sharp colour (red plus any grid).
    EXPECT_LT(at(distance, 512, 0.25f, 0.5f)[0], 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(at(out, kSize, 0.25f, 0.5f)[c], at(colour, 1024, 0.25f, 0.5f)[c], 3) << c;
    EXPECT_GT(at(out, kSize, 0.25f, 0.5f)[0], 200);
    // Background, far from the quad's edge: distance 1 after the blur, the blurred colour.
    EXPECT_EQ(at(distance, 512, 0.9f, 0.5f)[0], 255);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(at(out, kSize, 0.9f, 0.5f)[c], at(blur, 512, 0.9f, 0.5f)[c], 3) << c;
    // Next to the edge the blur spreads red into the background; the sharp colour has none there.
    EXPECT_EQ(at(colour, 1024, 0.506f, 0.5f)[0], 0);
    EXPECT_GT(at(out, kSize, 0.506f, 0.5f)[0], 10);
}

TEST_F(IntroGl, GridLinesReachMinus15AtTheStartAnd10AfterTenSeconds) {
    // The grid's view: 50 degrees at t = 0, so y = -15 lies near the bottom tenth.
    drawAt(0.0f);
    const std::vector<std::uint8_t> start = read(layer.gridTarget());
    EXPECT_GT(litPixels(start, 512, 0.0f, 1.0f, 0.0f, 0.09f), 0);   // horizontal lines low down
    EXPECT_EQ(litPixels(start, 512, 0.5f, 1.0f, 0.12f, 1.0f), 0);   // nothing up and to the right
    drawAt(10.0f);
    const std::vector<std::uint8_t> later = read(layer.gridTarget());
    EXPECT_GT(litPixels(later, 512, 0.5f, 0.7f, 0.5f, 0.7f), 0);     // lines through the centre now
    EXPECT_EQ(litPixels(later, 512, 0.9f, 1.0f, 0.9f, 1.0f), 0);     // but not past 10
}

}  // namespace
}  // namespace kelm
