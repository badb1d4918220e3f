// Scenes drawn into a render target and read back, against the lighting rule
// worked out on the CPU: Light = ambient + d x diffuse x strength + (1 - d x
// strength) x light map per facing light, colour = Light x texel + specular.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "render/render_target.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "scene/object_buffers.h"
#include "scene/scene_animation_gl.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"
#include "tests/scene/test_scenes.h"

namespace kelm {
namespace {

using namespace test::scenes;

constexpr int kSize = 64;
const float kAmbient[3] = {0.2f, 0.2f, 0.2f};
const float kBlack[3] = {0, 0, 0};
constexpr float kLit = 0.7f;  // ambient 0.2 + light 0's 0.5 head-on, no light map, no specular

struct Rgba {
    int r, g, b, a;
};

class SceneRendererGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        target.create({.width = kSize, .height = kSize, .filter = Filter::Nearest});
        writeImage("red.png", 3, 255, 0, 0);
        writeImage("green.png", 3, 0, 255, 0);
        writeImage("greenish.png", 4, 0, 255, 0, 128);
        initSceneShader();
        ASSERT_TRUE(sceneShaderReady());
    }
    void TearDown() override {
        setSceneProgram(nullptr);
        releaseSceneShader();
    }

    Scene load(SceneContent&& c) {
        Scene scene = linkScene(std::move(c));
        EXPECT_TRUE(uploadSceneObjects(scene.root(), textures));
        return scene;
    }

    // Draws at scene time t into the cleared target and reads it back.
    std::vector<std::uint8_t> draw(const Scene& scene, float t, float fogStart = 10000.0f, float fogEnd = 1e6f,
                                   const float* fogColour = kBlack, bool keepCamera = false) {
        target.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        applySceneSettings(kAmbient, 1.0f, 0.0f, 0.0f, fogColour, fogStart, fogEnd);
        drawScene(scene, t, keepCamera);
        std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kSize, kSize);
        target.unbind();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return px;
    }

    // Pixel at scene coordinates (x, y) of the plane z = 0.
    static Rgba at(const std::vector<std::uint8_t>& px, float x, float y) {
        const int i = static_cast<int>((x + 10.0f) / 20.0f * kSize);
        const int j = static_cast<int>((y + 10.0f) / 20.0f * kSize);
        const std::uint8_t* p = &px[(std::size_t(j) * kSize + i) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    test::GlTestContext context{kSize, kSize};
    test::ScopedWorkDir dir;
    TextureManager textures;
    RenderTarget target;
};

int level(float v) { return static_cast<int>(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)); }

void expectPixel(const Rgba& p, float r, float g, float b, float a) {
    EXPECT_NEAR(p.r, level(r), 2);
    EXPECT_NEAR(p.g, level(g), 2);
    EXPECT_NEAR(p.b, level(b), 2);
    EXPECT_NEAR(p.a, level(a), 2);
}

TEST(ScenePassFilter, ByTransparencyAndTextureFormat) {
    struct Row {
        float transparency;
        GLenum format;
        bool opaque;
        bool blended;
    };
    const Row rows[] = {
        {0.0f, GL_RGB, true, false},      {0.0f, GL_RGBA, false, true},   {0.5f, GL_RGB, false, true},
        {0.00005f, GL_RGB, false, false}, {0.0001f, GL_RGB, false, true}, {0.000009f, GL_RGB, true, false},
        {0.5f, GL_RGBA, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.transparency);
        EXPECT_EQ(scenePassKeeps(ScenePass::Opaque, r.transparency, r.format), r.opaque);
        EXPECT_EQ(scenePassKeeps(ScenePass::Blended, r.transparency, r.format), r.blended);
    }
}

TEST_F(SceneRendererGl, OpaqueObjectIsLitWithItsTexture) {
    SceneContent c;
    c.objects = {quad("red", "", "red", {{-10, 10}}, -10, 10, 0)};
    c.materials = {material("red", "red.png")};
    addCameraAndLights(c);
    const Scene scene = load(std::move(c));
    const auto px = draw(scene, 0.0f);
    expectPixel(at(px, 0, 0), kLit, 0, 0, 1);
    expectPixel(at(px, -8, 8), kLit, 0, 0, 1);
}

TEST_F(SceneRendererGl, TransparentObjectBlendsOverTheOpaquePass) {
    SceneContent c;
    c.objects = {quad("red", "", "red", {{-10, 10}}, -10, 10, 0), quad("glass", "red", "glass", {{-10, 0}}, -10, 10, 1),
                 quad("alpha", "red", "alpha", {{0, 10}}, -10, 0, 1)};
    c.materials = {material("red", "red.png"), material("glass", "green.png", 0.5f),
                   material("alpha", "greenish.png", 0.0f)};
    addCameraAndLights(c);
    const Scene scene = load(std::move(c));
    const auto px = draw(scene, 0.0f);
    // Half of the green glass over red.
    expectPixel(at(px, -5, 0), 0.5f * kLit, 0.5f * kLit, 0, 0.5f * 0.5f + 0.5f * 1.0f);
    // An RGBA texture on an opaque material: blended by the texel's alpha alone.
    const float a = 128.0f / 255.0f;
    expectPixel(at(px, 5, -5), (1 - a) * kLit, a * kLit, 0, a * a + (1 - a) * 1.0f);
    // The red alone elsewhere.
    expectPixel(at(px, 5, 5), kLit, 0, 0, 1);
}

TEST_F(SceneRendererGl, HiddenParentHidesItsChildren) {
    for (std::uint8_t visible : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(int(visible));
        SceneContent c;
        SceneObject parent = quad("parent", "root", "red", {{-10, 0}}, -10, 10, 0);
        ObjectKey k;
        k.visible = visible;
        parent.keys = {k};
        c.objects = {group("root", "", 1), parent, quad("child", "parent", "red", {{0, 10}}, -10, 10, 0)};
        c.materials = {material("red", "red.png")};
        addCameraAndLights(c);
        const Scene scene = load(std::move(c));
        const auto px = draw(scene, 0.0f);
        const float shown = visible ? kLit : 0.0f;
        expectPixel(at(px, -5, 0), shown, 0, 0, visible);
        expectPixel(at(px, 5, 0), shown, 0, 0, visible);
    }
}

TEST_F(SceneRendererGl, CyclicNamesDrawEachObjectOnceAndEnd) {
    SceneContent c;
    c.objects = {quad("A", "B", "red", {{-10, 0}}, -10, 10, 0), quad("B", "A", "glass", {{0, 10}}, -10, 10, 0)};
    c.materials = {material("red", "red.png"), material("glass", "green.png", 0.5f)};
    addCameraAndLights(c);
    const Scene scene = load(std::move(c));
    const auto px = draw(scene, 0.0f);
    expectPixel(at(px, -5, 0), kLit, 0, 0, 1);
    // Drawn once over the clear colour, not a second time over itself.
    expectPixel(at(px, 5, 0), 0, 0.5f * kLit, 0, 0.25f);
}

TEST_F(SceneRendererGl, SharedNamesDrawEveryChildUnderEveryParentOfTheName) {
    // 40 "G" under the root, 40 "H" under every "G": G i moves along x and
    // H j along y, so each of the 1600 draws of an H fills the middle of a
    // cell of its own (pixels 1 and 2 of 0 to 3, each way).
    constexpr int kCells = 40, kCellPixels = 4, kPixels = kCells * kCellPixels;
    const float cell = 20.0f / kCells;
    const auto offset = [&](int k) { return -10.0f + (static_cast<float>(k) + 0.5f) * cell; };
    SceneContent c;
    c.objects.push_back(group("root", "", 1));
    for (int i = 0; i < kCells; ++i) {
        c.objects.push_back(group("G", "root", 1));
        c.objects.back().keys[0].translation[0] = offset(i);
    }
    for (int j = 0; j < kCells; ++j) {
        c.objects.push_back(quad("H", "G", "red", {{-0.25f * cell, 0.25f * cell}}, -0.25f * cell, 0.25f * cell, 0));
        c.objects.back().keys = {ObjectKey()};
        c.objects.back().keys[0].translation[1] = offset(j);
    }
    c.materials = {material("red", "red.png")};
    addCameraAndLights(c);
    const Scene scene = load(std::move(c));

    RenderTarget big;
    big.create({.width = kPixels, .height = kPixels, .filter = Filter::Nearest});
    big.bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    applySceneSettings(kAmbient, 1.0f, 0.0f, 0.0f, kBlack, 10000.0f, 1e6f);
    drawScene(scene, 0.0f, false);
    const std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kPixels, kPixels);
    big.unbind();
    const auto alpha = [&](int x, int y) { return px[(std::size_t(y) * kPixels + x) * 4 + 3]; };
    const auto red = [&](int x, int y) { return px[(std::size_t(y) * kPixels + x) * 4]; };
    int drawn = 0, strays = 0;
    std::string missing;
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j) {
            const int x = i * kCellPixels, y = j * kCellPixels;
            const bool lit = alpha(x + 2, y + 2) == 255 && std::abs(red(x + 2, y + 2) - level(kLit)) <= 2;
            drawn += lit;
            if (!lit && missing.size() < 80) missing += " (" + std::to_string(i) + "," + std::to_string(j) + ")";
            strays += alpha(x, y) != 0 || alpha(x + 3, y + 3) != 0;
        }
    EXPECT_EQ(drawn, kCells * kCells) << "cells left empty:" << missing;
    EXPECT_EQ(strays, 0);  // the cells' edges show the clear colour
}

TEST_F(SceneRendererGl, ObjectsThatAreAllChildrenOfEachOtherLoadAndDraw) {
    // 13 objects of one name under that name: each a child of every other.
    SceneContent c;
    for (int i = 0; i < 13; ++i) c.objects.push_back(quad("A", "A", "red", {{-10, 0}}, -10, 10, 0));
    c.materials = {material("red", "red.png")};
    addCameraAndLights(c);
    const Scene scene = load(std::move(c));
    for (std::uint32_t i = 0; i < scene.objectCount; ++i) EXPECT_NE(scene.objects[i].buffers, nullptr) << i;
    const auto px = draw(scene, 0.0f);
    expectPixel(at(px, -5, 0), kLit, 0, 0, 1);
    expectPixel(at(px, 5, 0), 0, 0, 0, 0);
    for (std::uint32_t i = 0; i < scene.objectCount; ++i) EXPECT_FALSE(scene.objects[i].onPath) << i;
}

TEST_F(SceneRendererGl, VerticesWithoutFramesAreNoGeometryButMoveTheirChildren) {
    SceneContent c;
    // Four vertices in no frame, six indices: nothing to upload or draw.
    SceneObject empty = quad("empty", "", "red", {{-10, 0}}, -10, 10, 0);
    empty.frameNumbers.clear();
    empty.positions.clear();
    empty.texcoords.clear();
    empty.normals.clear();
    empty.keys = {ObjectKey()};
    empty.keys[0].translation[0] = 10.0f;
    c.objects = {empty, quad("child", "empty", "red", {{-10, 0}}, -10, 10, 0)};
    c.materials = {material("red", "red.png")};
    addCameraAndLights(c);
    const Scene scene = load(std::move(c));
    EXPECT_EQ(scene.objects[0].buffers, nullptr);
    const auto px = draw(scene, 0.0f);
    expectPixel(at(px, -5, 0), 0, 0, 0, 0);
    expectPixel(at(px, 5, 0), kLit, 0, 0, 1);  // the child, moved by its parent
}

TEST_F(SceneRendererGl, ObjectWithoutMaterialDrawsWithTheNeutralOne) {
    SceneContent c;
    c.objects = {quad("plain", "", "no such material", {{-10, 10}}, -10, 10, 0)};
    addCameraAndLights(c);
    const Scene scene = load(std::move(c));
    EXPECT_EQ(scene.objects[0].material, nullptr);
    const auto px = draw(scene, 0.0f);
    // White texture; the light map falls back to the same white texture (the
    // built-ins share one name), which light 1, facing but of no strength,
    // adds in full: 0.2 + 0.5 + 1 saturates.
    expectPixel(at(px, 0, 0), 1, 1, 1, 1);
}

TEST_F(SceneRendererGl, SceneWithoutCameraKeysKeepsTheCallersCamera) {
    SceneContent c;
    c.objects = {quad("red", "", "red", {{0, 10}}, -10, 10, 0)};
    c.materials = {material("red", "red.png")};
    addCameraAndLights(c);
    c.cameraKeys.clear();
    const Scene scene = load(std::move(c));
    // Looking from the other side (z = -10 towards +z) mirrors x.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(180.0f, 0, 1, 0);
    glTranslatef(0, 0, 10);
    const auto px = draw(scene, 0.0f);
    EXPECT_GT(at(px, -5, 0).a, 200);
    EXPECT_EQ(at(px, 5, 0).a, 0);
}

TEST_F(SceneRendererGl, FogStartEqualToFogEndIsAHardEdge) {
    SceneContent c;
    c.objects = {quad("red", "", "red", {{-10, 10}}, -10, 10, 0)};
    c.materials = {material("red", "red.png")};
    addCameraAndLights(c);
    const Scene scene = load(std::move(c));
    const float fog[3] = {0.0f, 0.0f, 1.0f};
    // Fog goes per vertex; the corners lie at |(10, 10, -10, 1)| = 17.35 from
    // the eye. Behind a fog edge at 5 the depth is 1 and the factor e^-1;
    // before one at 50 there is no fog.
    const float full = std::exp(-1.0f);
    expectPixel(at(draw(scene, 0.0f, 5.0f, 5.0f, fog), 0, 0), kLit * full, 0, 1 - full, 1);
    expectPixel(at(draw(scene, 0.0f, 50.0f, 50.0f, fog), 0, 0), kLit, 0, 0, 1);
    // A gradual fog for comparison: depth 17.35 / 20.
    const float depth = std::sqrt(301.0f) / 20.0f;
    const float f = std::exp(-depth * depth);
    expectPixel(at(draw(scene, 0.0f, 0.0f, 20.0f, fog), 0, 0), kLit * f, 0, 1 - f, 1);
}

TEST_F(SceneRendererGl, EmptySceneDrawsNothing) {
    const Scene scene = load(SceneContent());
    const auto px = draw(scene, 0.0f);
    expectPixel(at(px, 0, 0), 0, 0, 0, 0);
}

TEST_F(SceneRendererGl, VertexFramesBlendThenSwitchToTheLastFrame) {
    SceneContent c;
    // Frame numbers 0, 1, 2: frame 1 on the left, frame 2 on the right.
    SceneObject o = quad("m", "", "red", {{-1, 1, 0}, {-10, -2, 1}, {2, 10, 2}}, -10, 10, 0);
    o.keys = {ObjectKey()};
    c.objects = {o};
    c.materials = {material("red", "red.png")};
    addCameraAndLights(c);
    const Scene scene = load(std::move(c));
    ASSERT_NE(scene.objects[0].buffers, nullptr);
    ASSERT_EQ(scene.objects[0].buffers->morphPositions.size(), 12u);
    struct Row {
        float frame;
        bool left, centre, right;
    };
    const Row rows[] = {
        {0.0f, false, true, false},  // not morphing: frame 0
        {0.5f, false, true, false},  // half frame 1, half frame 2: -4 to 4
        {1.0f, false, false, true},  // at frame number 1: frame 2
        {2.0f, false, false, true},  // at the last frame number: still the blend
        {5.0f, false, false, true},  // beyond: the last-frame buffers
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frame);
        const auto px = draw(scene, r.frame / 24.0f);
        EXPECT_EQ(at(px, -7, 0).a > 128, r.left);
        EXPECT_EQ(at(px, 0, 0).a > 128, r.centre);
        EXPECT_EQ(at(px, 7, 0).a > 128, r.right);
    }
}

TEST_F(SceneRendererGl, CameraFieldOfViewUsesThePiOfTheFile) {
    SceneContent c;
    addCameraAndLights(c);
    c.cameraKeys[0].horizontalFov = 120.0f;
    c.cameraKeys[0].verticalFov = 60.0f;
    c.cameraKeys[0].nearPlane = 2.0f;
    const Scene scene = linkScene(std::move(c));
    applySceneCamera(scene, 0.0f);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    const float h = std::tan(120.0f * (3.1415f / 180.0f) / 2.0f) * 2.0f;
    const float v = std::tan(60.0f * (3.1415f / 180.0f) / 2.0f) * 2.0f;
    EXPECT_NEAR(m[0], 2.0f / h, 1e-6f);
    EXPECT_NEAR(m[5], 2.0f / v, 1e-6f);
    EXPECT_GT(std::fabs(m[0] - 1.0f / std::tan(60.0f * 3.14159265f / 180.0f)), 2e-5f);
}

TEST_F(SceneRendererGl, UploadNeedsTheLightingProgram) {
    releaseSceneShader();
    SceneContent c;
    c.objects = {quad("red", "", "red", {{-10, 10}}, -10, 10, 0)};
    Scene scene = linkScene(std::move(c));
    EXPECT_FALSE(uploadSceneObjects(scene.root(), textures));
    EXPECT_EQ(scene.objects[0].buffers, nullptr);
    initSceneShader();
    EXPECT_TRUE(uploadSceneObjects(nullptr, textures));
    EXPECT_TRUE(uploadSceneObjects(scene.root(), textures));
    ASSERT_NE(scene.objects[0].buffers, nullptr);
    EXPECT_EQ(scene.objects[0].buffers->normalMap, nullptr);
    EXPECT_EQ(scene.objects[0].buffers->colourTexture, textures.whiteTexture());
    EXPECT_EQ(scene.objects[0].buffers->lightMap, textures.clearTexture());
}

}  // namespace
}  // namespace kelm
