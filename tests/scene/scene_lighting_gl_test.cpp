// The lighting program read back over a finely meshed plane, against the rule
// worked out on the CPU for each pixel centre: per facing light, Light += d x
// colour x strength + (1 - d x strength) x light map and Spec += specular x
// light 0's colour x h^shininess x strength x light 0's specular strength,
// with positional lights, the texture's v flipped and the material's clamping.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

constexpr int kSize = 64;
constexpr float kHalf = 10.0f;  // the plane z = 0 spans -10 to 10 across the target
constexpr float kEye[3] = {0.0f, 0.0f, 10.0f};

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb operator*(float k, Rgb a) { return {k * a.r, k * a.g, k * a.b}; }

// An 8 x 8 image (top row first) of four 4 x 4 blocks, so that bilinear
// filtering returns a block's colour anywhere inside it.
struct BlockImage {
    Rgb topLeft, topRight, bottomLeft, bottomRight;

    Rgb at(int column, int row) const {
        if (row < 4) return column < 4 ? topLeft : topRight;
        return column < 4 ? bottomLeft : bottomRight;
    }
    void write(const std::string& path) const {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const Rgb c = at(x, y);
                for (float v : {c.r, c.g, c.b}) px.push_back(std::uint8_t(std::lround(v * 255.0f)));
            }
        ASSERT_TRUE(writePng(path, 8, 8, 3, px.data())) << path;
    }
    // The texel at texture coordinates (s, t), t = 0 being the image's top row.
    Rgb sample(float s, float t, bool clampS) const {
        s = clampS ? std::clamp(s, 0.0f, 0.999f) : s - std::floor(s);
        t = t - std::floor(t);
        return at(int(s * 8.0f), int(t * 8.0f));
    }
};

BlockImage flat(Rgb c) { return {c, c, c, c}; }

struct Light {
    float position[3];
    Rgb colour;
    float intensity;
};

// A light behind the plane faces none of it.
constexpr Light kDark = {{0.0f, 0.0f, -1000.0f}, {0, 0, 0}, 0.0f};

struct Case {
    const char* what;
    Light lights[2];
    float lightIntensity;
    float specularIntensity;
    Rgb ambient;
    Rgb materialSpecular;
    float roughness;
    bool clampU;
    BlockImage image;
    bool lightMap;
    Rgb lightMapColour;
    float u0, u1;  // texture u across the plane from left to right; v runs 0 at the bottom to 1 at the top
    std::vector<std::array<float, 2>> samples;
};

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void normalise(float* v) {
    const float l = std::sqrt(dot(v, v));
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

// The rule at the plane point (x, y), normal +z.
Rgb expected(const Case& c, float x, float y) {
    const float n[3] = {0.0f, 0.0f, 1.0f};
    float view[3] = {kEye[0] - x, kEye[1] - y, kEye[2]};
    normalise(view);
    const float u = c.u0 + (x + kHalf) / (2.0f * kHalf) * (c.u1 - c.u0);
    const float v = (y + kHalf) / (2.0f * kHalf);
    const Rgb texel = c.image.sample(u, 1.0f - v, c.clampU);
    const Rgb lightMap = c.lightMap ? c.lightMapColour : Rgb{};
    const float shininess = (1.0f - c.roughness) * 52.0f + 12.0f;
    Rgb light = c.ambient;
    Rgb shine;
    for (const Light& l : c.lights) {
        float toLight[3] = {l.position[0] - x, l.position[1] - y, l.position[2]};
        normalise(toLight);
        const float d = std::max(dot(n, toLight), 0.0f);
        if (d <= 0.0f) continue;
        const float s = c.lightIntensity * l.intensity;
        light = light + (d * s) * l.colour + (1.0f - d * s) * lightMap;
        float half[3] = {view[0] + toLight[0], view[1] + toLight[1], view[2] + toLight[2]};
        normalise(half);
        const float h = std::max(dot(n, half), 0.0f);
        shine = shine + (std::pow(h, shininess) * s * c.specularIntensity) * (c.materialSpecular * c.lights[0].colour);
    }
    return light * texel + shine;
}

int level(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The plane z = 0 over the whole view as a grid of one cell per pixel, so
// that what the vertex stage works out per vertex is as good as per pixel.
SceneObject plane(float u0, float u1) {
    SceneObject o;
    o.name = "plane";
    o.materialName = "surface";
    constexpr int n = kSize;
    o.vertexCount = (n + 1) * (n + 1);
    o.frameNumbers = {0.0f};
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float fx = float(i) / n, fy = float(j) / n;
            o.positions.insert(o.positions.end(), {-kHalf + 2.0f * kHalf * fx, -kHalf + 2.0f * kHalf * fy, 0.0f});
            o.normals.insert(o.normals.end(), {0.0f, 0.0f, 1.0f});
            o.texcoords.insert(o.texcoords.end(), {u0 + (u1 - u0) * fx, fy});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            o.indices.insert(o.indices.end(), {a, b, c, a, c, d});
        }
    return o;
}

CameraKey camera() {
    CameraKey cam;
    for (int i = 0; i < 3; ++i) cam.position[i] = kEye[i];
    cam.horizontalFov = 90.0f;
    cam.verticalFov = 90.0f;
    cam.nearPlane = 1.0f;
    cam.farPlane = 100.0f;
    return cam;
}

LightKey lightKey(const Light& l) {
    LightKey k;
    for (int i = 0; i < 3; ++i) k.position[i] = l.position[i];
    k.colour[0] = l.colour.r;
    k.colour[1] = l.colour.g;
    k.colour[2] = l.colour.b;
    k.intensity = l.intensity;
    return k;
}

class SceneLighting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        ASSERT_TRUE(target.create({.width = kSize, .height = kSize, .filter = Filter::Nearest}));
        initSceneShader();
        ASSERT_TRUE(sceneShaderReady());
    }
    void TearDown() override { releaseSceneShader(); }

    // Draws the scene into the cleared target and reads it back, rows bottom first.
    std::vector<std::uint8_t> draw(const Scene& scene, const Rgb& ambient, float lightIntensity,
                                   float specularIntensity) {
        target.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const float a[3] = {ambient.r, ambient.g, ambient.b};
        const float black[3] = {0, 0, 0};
        applySceneSettings(a, lightIntensity, specularIntensity, 0.0f, black, 10000.0f, 1e6f);
        drawScene(scene, 0.0f, false);
        std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kSize, kSize);
        target.unbind();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return px;
    }

    test::GlTestContext context{kSize, kSize};
    test::ScopedWorkDir dir;
    TextureManager textures;
    RenderTarget target;
};

const Rgb kWhite = {1, 1, 1};
const Rgb kRed = {1, 0, 0};
const Rgb kGreen = {0, 1, 0};
const Rgb kBlue = {0, 0, 1};
const Rgb kAmbient = {0.1f, 0.1f, 0.1f};

TEST_F(SceneLighting, EachPixelFollowsTheRule) {
    const std::vector<Case> cases = {
        {"a point light near the plane lights it by the angle it falls in at",
         {{{0, 0, 5}, {0.8f, 0.8f, 0.8f}, 1.0f}, kDark}, 1.0f, 0.0f, kAmbient, {}, 0.5f, false, flat(kWhite),
         false, {}, 0, 1, {{0, 0}, {4, 0}, {8, 0}, {0, -8}, {-6, 6}, {9, 9}}},
        {"the strength is the light intensity times the key's",
         {{{0, 0, 5}, kWhite, 0.8f}, kDark}, 0.5f, 0.0f, kAmbient, {}, 0.5f, false, flat(kWhite), false, {}, 0, 1,
         {{0, 0}, {6, -3}}},
        {"the light map fills in where the light is weak",
         {{{0, 0, 5}, kRed, 1.0f}, kDark}, 1.0f, 0.0f, kAmbient, {}, 0.5f, false, flat(kWhite), true,
         {0.0f, 0.6f, 0.2f}, 0, 1, {{0, 0}, {3, 0}, {8, 0}, {-8, -8}}},
        {"a weak light leaves most of the light map",
         {{{0, 0, 5}, kRed, 0.25f}, kDark}, 1.0f, 0.0f, kAmbient, {}, 0.5f, false, flat(kWhite), true,
         {0.0f, 0.6f, 0.2f}, 0, 1, {{0, 0}, {8, 0}}},
        {"the highlight sits where the light mirrors into the eye, in the specular colour",
         {{{4, 0, 5}, {0.5f, 0.5f, 0.5f}, 1.0f}, kDark}, 1.0f, 0.8f, {}, kBlue, 0.5f, false, flat(kRed), false, {},
         0, 1, {{8.0f / 3.0f, 0}, {2, 0}, {3.5f, 0}, {1, 0}, {0, 0}, {2.7f, 1}, {-5, 0}}},
        {"a smoother material has a narrower highlight",
         {{{4, 0, 5}, {0.5f, 0.5f, 0.5f}, 1.0f}, kDark}, 1.0f, 1.0f, {}, kBlue, 0.1f, false, flat(kRed), false, {},
         0, 1, {{8.0f / 3.0f, 0}, {2, 0}, {3.5f, 0}, {2.7f, 1}}},
        {"both highlights take light 0's colour",
         {{{4, 0, 5}, {0.5f, 0.0f, 0.5f}, 1.0f}, {{-4, 0, 5}, {0.0f, 0.5f, 0.0f}, 1.0f}}, 1.0f, 1.0f, {},
         {1, 1, 1}, 0.5f, false, flat({0.4f, 0.4f, 0.4f}), false, {}, 0, 1,
         {{8.0f / 3.0f, 0}, {-8.0f / 3.0f, 0}, {0, 0}, {0, 6}}},
        {"the image lies upright: its top row at the top of the plane",
         {kDark, kDark}, 1.0f, 0.0f, kWhite, {}, 0.5f, false, {kRed, kBlue, kGreen, kWhite}, false, {}, 0, 1,
         {{-5, 5}, {5, 5}, {-5, -5}, {5, -5}}},
        {"clamped in u, the edge colours hold beyond the image",
         {kDark, kDark}, 1.0f, 0.0f, kWhite, {}, 0.5f, true, {kRed, kBlue, kRed, kBlue}, false, {}, -1, 2,
         {{-9, 0}, {-5, 3}, {-1.67f, 0}, {1.67f, 0}, {5, -3}, {9, 0}}},
        {"repeated in u, the image comes again",
         {kDark, kDark}, 1.0f, 0.0f, kWhite, {}, 0.5f, false, {kRed, kBlue, kRed, kBlue}, false, {}, -1, 2,
         {{-9, 0}, {-5, 3}, {-1.67f, 0}, {1.67f, 0}, {5, -3}, {9, 0}}},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        // Each case its own texture names: the manager caches by name.
        const std::string image = "surface" + std::to_string(n) + ".png";
        c.image.write("data/" + image);
        if (c.lightMap) flat(c.lightMapColour).write("data/" + image + ".light");
        SceneContent content;
        content.objects = {plane(c.u0, c.u1)};
        SceneMaterial m;
        m.name = "surface";
        m.texture = image;
        m.specular[0] = c.materialSpecular.r;
        m.specular[1] = c.materialSpecular.g;
        m.specular[2] = c.materialSpecular.b;
        m.roughness = c.roughness;
        m.clampU = c.clampU;
        content.materials = {m};
        content.cameraKeys = {camera()};
        content.lightKeys[0] = {lightKey(c.lights[0])};
        content.lightKeys[1] = {lightKey(c.lights[1])};
        Scene scene = linkScene(std::move(content));
        ASSERT_TRUE(uploadSceneObjects(scene.root(), textures));
        const std::vector<std::uint8_t> px = draw(scene, c.ambient, c.lightIntensity, c.specularIntensity);
        for (const auto& [sx, sy] : c.samples) {
            const int i = std::clamp(int((sx + kHalf) / (2 * kHalf) * kSize), 0, kSize - 1);
            const int j = std::clamp(int((sy + kHalf) / (2 * kHalf) * kSize), 0, kSize - 1);
            const float x = -kHalf + (static_cast<float>(i) + 0.5f) * 2 * kHalf / kSize;
            const float y = -kHalf + (static_cast<float>(j) + 0.5f) * 2 * kHalf / kSize;
            const Rgb want = expected(c, x, y);
            const std::uint8_t* p = &px[(std::size_t(j) * kSize + i) * 4];
            EXPECT_NEAR(p[0], level(want.r), 2) << "red at " << x << ", " << y;
            EXPECT_NEAR(p[1], level(want.g), 2) << "green at " << x << ", " << y;
            EXPECT_NEAR(p[2], level(want.b), 2) << "blue at " << x << ", " << y;
        }
    }
}

// Rz x Ry x Rx: a quad along +x turned half round Y lies along -x, and a
// quarter turn about Z then stands it along -y. Turned the other way round
// (Z first) it would stand along +y.
TEST_F(SceneLighting, ObjectTurnsAboutYBeforeZ) {
    flat(kRed).write("data/red.png");
    SceneObject o;
    o.name = "arm";
    o.materialName = "red";
    o.vertexCount = 4;
    o.frameNumbers = {0.0f};
    o.positions = {0, -1, 0, 10, -1, 0, 10, 1, 0, 0, 1, 0};
    o.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    o.texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
    o.indices = {0, 1, 2, 0, 2, 3};
    ObjectKey key;
    key.rotation[0] = 180.0f;  // about Y
    key.rotation[2] = 90.0f;   // about Z
    o.keys = {key};
    SceneContent content;
    content.objects = {o};
    SceneMaterial m;
    m.name = "red";
    m.texture = "red.png";
    content.materials = {m};
    content.cameraKeys = {camera()};
    content.lightKeys[0] = {lightKey(kDark)};
    content.lightKeys[1] = {lightKey(kDark)};
    Scene scene = linkScene(std::move(content));
    ASSERT_TRUE(uploadSceneObjects(scene.root(), textures));
    const std::vector<std::uint8_t> px = draw(scene, kWhite, 1.0f, 0.0f);
    auto alphaAt = [&](float x, float y) {
        const int i = int((x + kHalf) / (2 * kHalf) * kSize), j = int((y + kHalf) / (2 * kHalf) * kSize);
        return int(px[(std::size_t(j) * kSize + i) * 4 + 3]);
    };
    EXPECT_EQ(alphaAt(0, -5), 255);
    EXPECT_EQ(alphaAt(0, -9), 255);
    EXPECT_EQ(alphaAt(0, 5), 0);
    EXPECT_EQ(alphaAt(5, 0.5f), 0);
    EXPECT_EQ(alphaAt(-5, 0.5f), 0);
}

}  // namespace
}  // namespace kelm
