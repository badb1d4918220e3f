#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "layers/layer_intro_scene.h"
#include "platform/png_writer.h"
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
        screen.create({.width = kSize, .height = kSize, .filter = Filter::Nearest});
        RenderTarget::setScreenTarget(&screen);
    }
    void load(const SceneContent& content) {
        const std::vector<std::uint8_t> bytes = encodeScene(content);
        dir.write("data/logo2.kelm", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(layer.load(textures, controllers));
    }
    // Near, on the left half: sharp. Nothing on the right: the cleared background.
    void loadRedQuadOnTheLeft() { load(redQuadOnTheLeft("logo")); }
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
        return &px[(std::size_t(v * static_cast<float>(size)) * size + std::size_t(u * static_cast<float>(size))) * 4];
    }
    static int litPixels(const std::vector<std::uint8_t>& px, int size, float u0, float u1, float v0, float v1) {
        int lit = 0;
        for (int y = int(v0 * static_cast<float>(size)); y < int(v1 * static_cast<float>(size)); ++y)
            for (int x = int(u0 * static_cast<float>(size)); x < int(u1 * static_cast<float>(size)); ++x) lit += px[(std::size_t(y) * size + x) * 4] > 20;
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
    loadRedQuadOnTheLeft();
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
    loadRedQuadOnTheLeft();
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

// The camera of the test scenes below: at the origin, looking down -z, 90
// degrees both ways, so the plane z = -D spans -D to D across the picture.
CameraKey straightAhead() {
    CameraKey cam;
    cam.horizontalFov = 90.0f;
    cam.verticalFov = 90.0f;
    cam.nearPlane = 1.0f;
    cam.farPlane = 1000.0f;
    return cam;
}

SceneMaterial texturedWith(const std::string& image) {
    SceneMaterial m;
    m.name = "wall";
    m.texture = image;
    return m;
}

// A wall facing the camera at depth `depth`, its corners (+-side, +-side) all
// at one distance from the eye, so that the distance image is flat over it;
// `repeats` times across, an image of vertical stripes four texels white and
// four black (u from 1 on, where the grid picture holds no line).
SceneContent stripedWall(float depth, float side, float repeats) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c) px.push_back(x < 4 ? 255 : 0);
    EXPECT_TRUE(writePng("data/stripes.png", 8, 2, 3, px.data()));
    SceneObject wall;
    wall.name = "wall";
    wall.materialName = "wall";
    wall.vertexCount = 4;
    wall.frameNumbers = {0.0f};
    wall.positions = {-side, -side, -depth, side, -side, -depth, side, side, -depth, -side, side, -depth};
    wall.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    wall.texcoords = {1, 0, 1 + repeats, 0, 1 + repeats, 1, 1, 1};
    wall.indices = {0, 1, 2, 0, 2, 3};
    SceneContent c;
    c.objects = {wall};
    c.materials = {texturedWith("stripes.png")};
    c.cameraKeys = {straightAhead()};
    return c;
}

// Repeats that make the stripes 48 pixels wide in the 1024-pixel colour image.
float repeatsFor48Pixels(float depth, float side) { return 2.0f * side / (2.0f * depth * 48.0f / 1024.0f); }

// One pass of the blur over a picture (in levels) that varies across only:
// the vertical half of the cross gives back the texel, the horizontal half
// samples seven taps 0.003 of the width apart, linearly, clamped to the edge.
std::vector<float> blurredOnce(const std::vector<float>& in) {
    const float weights[7] = {0.015625f, 0.09375f, 0.234375f, 0.3125f, 0.234375f, 0.09375f, 0.015625f};
    const int n = static_cast<int>(in.size());
    const float step = 0.003f * static_cast<float>(n);
    auto sample = [&](float s) {
        s = std::clamp(s, 0.0f, float(n - 1));
        const int i = std::min(int(s), n - 2);
        const float f = s - float(i);
        return in[i] * (1.0f - f) + in[i + 1] * f;
    };
    std::vector<float> out(in.size());
    for (int i = 0; i < n; ++i) {
        float across = 0.0f;
        for (int k = -3; k <= 3; ++k) across += weights[k + 3] * sample(float(i) + step * float(k));
        out[i] = std::round(0.5f * (in[i] + across));
    }
    return out;
}

// Red levels along the middle row of a target.
std::vector<float> middleRow(RenderTarget& target) {
    target.bind();
    const std::vector<std::uint8_t> px = test::readPixelsRgba(0, target.height() / 2, target.width(), 1);
    target.unbind();
    std::vector<float> row;
    for (std::size_t i = 0; i < px.size(); i += 4) row.push_back(px[i]);
    return row;
}

// The colour image halved to 512 for the blur target, then blurred fourteen
// times, as a picture of kSize pixels across: what the far wall shows.
struct Pictures {
    std::vector<float> sharp;    // the colour image at the screen's pixels
    std::vector<float> blurred;  // after the fourteen passes, at the screen's pixels
};

Pictures expectedPictures(const std::vector<float>& colour, int passes) {
    std::vector<float> small(colour.size() / 2);
    for (std::size_t i = 0; i < small.size(); ++i) small[i] = std::round(0.5f * (colour[2 * i] + colour[2 * i + 1]));
    for (int p = 0; p < passes; ++p) small = blurredOnce(small);
    Pictures out;
    const std::size_t sharpStep = colour.size() / kSize, blurStep = small.size() / kSize;
    for (std::size_t j = 0; j < kSize; ++j) {
        // Sampled at the screen pixel's centre: between two texels of each.
        const std::size_t c = j * sharpStep + sharpStep / 2, b = j * blurStep + blurStep / 2;
        out.sharp.push_back(0.5f * (colour[c - 1] + colour[c]));
        out.blurred.push_back(0.5f * (small[b - 1] + small[b]));
    }
    return out;
}

std::vector<float> redRow(const std::vector<std::uint8_t>& px, int y) {
    std::vector<float> row;
    for (int x = 0; x < kSize; ++x) row.push_back(px[(std::size_t(y) * kSize + x) * 4]);
    return row;
}

// Far enough (distance above 500 x (1/12)^(1/3)) everything is the blur.
TEST_F(IntroGl, FarSurfacesShowTheColourImageBlurredFourteenTimes) {
    load(stripedWall(400.0f, 420.0f, repeatsFor48Pixels(400.0f, 420.0f)));
    const std::vector<std::uint8_t> out = drawAt(1.0f);
    const std::vector<float> colour = middleRow(layer.colourTarget());
    // The sharp stripes: white and black plateaus.
    EXPECT_EQ(*std::max_element(colour.begin(), colour.end()), 255.0f);
    EXPECT_EQ(*std::min_element(colour.begin(), colour.end()), 0.0f);
    const Pictures want = expectedPictures(colour, 14);
    const std::vector<float> shown = redRow(out, kSize / 2);
    // The two separable passes that stand in for the fourteen match them within
    // 3 levels, but for the outermost pixels, where the chain's clamping at the
    // picture's edge is only approximated: there within 5.
    for (int x = 0; x < kSize; ++x) {
        const bool edge = x == 0 || x == kSize - 1;
        EXPECT_NEAR(shown[x], want.blurred[x], edge ? 5.0f : 3.0f) << "x " << x;
    }
}

// Nearer, the blurred colour comes in by 12 x the distance value: a wall at
// distance 170.37 (corners (+-100, +-100, -95)) has (170.37 / 500)^3 = 0.0396,
// 10 levels, and shows 12 x 10 / 255 = 47 % of the blur.
TEST_F(IntroGl, NearerSurfacesMixInTheBlurByTwelveTimesTheDistance) {
    load(stripedWall(95.0f, 100.0f, repeatsFor48Pixels(95.0f, 100.0f)));
    const std::vector<std::uint8_t> out = drawAt(1.0f);
    const std::vector<float> distance = middleRow(layer.distanceTarget());
    for (float d : distance) ASSERT_NEAR(d, 10.0f, 1.0f);
    const std::vector<float> colour = middleRow(layer.colourTarget());
    const Pictures want = expectedPictures(colour, 14);
    const std::vector<float> shown = redRow(out, kSize / 2);
    for (int x = 0; x < kSize; ++x) {
        const float w = std::min(1.0f, 12.0f * distance[2 * x] / 255.0f);
        EXPECT_NEAR(shown[x], want.sharp[x] + w * (want.blurred[x] - want.sharp[x]), 3.0f) << "x " << x;
    }
}

// Scene time = local time / 4.8 + 8.5 s: a block keyed at x = -5 on frame 204
// and x = 5 on frame 228 is at -5 when the layer starts, at 0 after 2.4 s and
// at 5 after 4.8 s. Near (distance about 10) it shows sharp.
TEST_F(IntroGl, TheScenePlaysSlowedFromFrame204) {
    test::scenes::writeImage("white.png", 3, 255, 255, 255);
    SceneObject block;
    block.name = "block";
    block.materialName = "wall";
    block.vertexCount = 4;
    block.frameNumbers = {0.0f};
    block.positions = {-1, -1, -10, 1, -1, -10, 1, 1, -10, -1, 1, -10};
    block.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    block.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
    block.indices = {0, 1, 2, 0, 2, 3};
    ObjectKey first, second;
    first.frame = 204.0f;
    first.translation[0] = -5.0f;
    second.frame = 228.0f;
    second.translation[0] = 5.0f;
    block.keys = {first, second};
    SceneContent c;
    c.objects = {block};
    c.materials = {texturedWith("white.png")};
    c.cameraKeys = {straightAhead()};
    load(c);
    struct Row {
        float local;
        float x;
    };
    for (const Row& r : {Row{0.0f, -5.0f}, Row{2.4f, 0.0f}, Row{4.8f, 5.0f}}) {
        SCOPED_TRACE(r.local);
        const std::vector<float> shown = redRow(drawAt(r.local), kSize / 2);
        // x / 10 of the half width from the centre.
        const int centre = int(kSize / 2 + r.x / 10.0f * (kSize / 2));
        EXPECT_GT(shown[centre], 200.0f);
        for (float elsewhere : {-5.0f, 0.0f, 5.0f}) {
            if (elsewhere == r.x) continue;
            EXPECT_LT(shown[int(kSize / 2 + elsewhere / 10.0f * (kSize / 2))], 60.0f) << "block at " << elsewhere;
        }
    }
}

}  // namespace
}  // namespace kelm
