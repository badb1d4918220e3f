// The small fixed-function layers rendered and read back: star background,
// grain, swoosh, the logo particle field and the skybox resources.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/controller_set.h"
#include "layers/demo_random.h"
#include "layers/layer_anim_logo_particle_effect.h"
#include "layers/layer_noise.h"
#include "layers/layer_star_background.h"
#include "layers/layer_swoosh.h"
#include "layers/layer_tumblewick.h"
#include "platform/png_writer.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "tests/layers/effect_test_images.h"
#include "tests/layers/view_model.h"
#include "tests/support/case_name.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::PerspectiveView;
using test::setController;
using test::Vec3;

constexpr int kW = 128, kH = 72;
constexpr float kBackground[3] = {0.1f, 0.2f, 0.3f};

using Pixels = std::vector<std::uint8_t>;

int at(const Pixels& px, int x, int yFromTop, int ch) { return px[(std::size_t(kH - 1 - yFromTop) * kW + x) * 4 + ch]; }
float background(int ch) { return std::round(kBackground[ch] * 255.0f); }

class EffectLayer : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl->ok()); }

    // Clears a frame target to the background (or a colour), lets f draw, reads it back.
    template <class F>
    Pixels frame(F f, const float* clear = kBackground) {
        RenderTarget target;
        EXPECT_TRUE(target.create({.width = kW, .height = kH, .filter = Filter::Nearest}));
        target.bind();
        glClearColor(clear[0], clear[1], clear[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        f();
        Pixels px = test::readPixelsRgba(0, 0, kW, kH);
        target.unbind();
        return px;
    }

    // The floor drawn with a skybox layer's ground program and image, over black;
    // empty when the layer has neither.
    Pixels floorFromAbove();

    test::ScopedWorkDir dir;
    std::unique_ptr<test::GlTestContext> gl = std::make_unique<test::GlTestContext>(kW, kH);
    TextureManager textures;
    ControllerSet controllers;
};

// Stars: each of the five quads adds its colour times 1.5 v times the texel;
// the gradient adds (7, 30, 40) * 2v at the middle row, fading to the edges.
struct StarCase {
    float v;
    int row;  // from the top
};

void PrintTo(const StarCase& c, std::ostream* os) { *os << "v " << c.v << " row " << c.row; }

class StarBackground : public EffectLayer, public testing::WithParamInterface<StarCase> {};

TEST_P(StarBackground, AddsGradientAndFiveStarLayers) {
    const StarCase& c = GetParam();
    constexpr std::uint8_t kTexel = 20;
    test::writeFlatTga("rausch.tga", 32, 32, kTexel);
    Layer_StarBackground layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    setController(controllers, "starfield-transparency", c.v);
    FrameTime t;
    t.time = 0.0f;
    layer.update(t);
    const Pixels px = frame([&] { layer.draw(); });
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    const float y = (float(c.row) + 0.5f) / float(kH);
    const float gradient = 1.0f - std::fabs(y - 0.5f) * 2.0f;
    // Quad colours times s = 1.5 v; vertex colours are clamped to 1.
    const float quadColours[5][3] = {
        {0.3f, 0.4f, 0.4f}, {0.3f, 0.4f, 0.4f}, {0.4f, 0.5f, 0.5f}, {0.9f, 1.0f, 0.8f}, {0.9f, 1.0f, 0.4f}};
    const float gradientAt[3] = {14.0f, 60.0f, 80.0f};
    for (int ch = 0; ch < 3; ++ch) {
        float stars = 0.0f;
        for (const auto& q : quadColours) stars += std::min(1.0f, q[ch] * 1.5f * c.v) * kTexel;
        const float expected = background(ch) + gradientAt[ch] * c.v * gradient + stars;
        EXPECT_NEAR(at(px, kW / 2, c.row, ch), std::min(255.0f, expected), 5.0f) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Strengths, StarBackground,
                         testing::Values(StarCase{0.0f, kH / 2}, StarCase{0.0f, 10}, StarCase{0.5f, kH / 2},
                                         StarCase{1.0f, kH / 2}, StarCase{1.0f, 12}),
                         [](const auto& i) { return test::caseName("Strength", i.param.v, "Row", i.param.row); });

TEST_F(EffectLayer, StarsWithoutTheirTextureDrawOnlyTheGradient) {
    Layer_StarBackground layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    setController(controllers, "starfield-transparency", 1.0f);
    const Pixels px = frame([&] { layer.draw(); });
    EXPECT_NEAR(at(px, kW / 2, kH / 2, 2), background(2) + 80.0f, 3.0f);
}

// Grain: the texture over the picture at opacity v.
struct GrainCase {
    float v;
};

class Grain : public EffectLayer, public testing::WithParamInterface<GrainCase> {};

TEST_P(Grain, MixesTheGrainInByTheController) {
    constexpr std::uint8_t kTexel = 200;
    test::writeFlatJpeg("noise.jpg", 32, 32, kTexel);
    Layer_Noise layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    setController(controllers, "noise", GetParam().v);
    FrameTime t;
    t.frameDelta = 0.02f;
    layer.update(t);
    const Pixels px = frame([&] { layer.draw(); });
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    for (int ch = 0; ch < 3; ++ch) {
        const float expected = background(ch) * (1.0f - GetParam().v) + kTexel * GetParam().v;
        for (int x : {3, kW / 2, kW - 3}) EXPECT_NEAR(at(px, x, kH / 3, ch), expected, 3.0f) << "channel " << ch;
    }
    // The texture matrix is left as it was found.
    GLfloat m[16];
    glMatrixMode(GL_TEXTURE);
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[13], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Opacity, Grain, testing::Values(GrainCase{0.0f}, GrainCase{0.5f}, GrainCase{1.0f}),
                         [](const auto& i) { return test::caseName("Opacity", i.param.v); });

// The grain's place follows the layer's local time, however the frames before
// went: unmoved at the entry's first instant, 0.041 along once the first
// period of 1/60 s has begun, and the same again when drawn twice (paused).
TEST_F(EffectLayer, GrainLiesWhereItsTimeSays) {
    // Brightness rising across the texture: a sideways shift changes the picture.
    std::vector<std::uint8_t> ramp(256 * 4 * 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            for (int ch = 0; ch < 3; ++ch) ramp[(y * 256 + x) * 3 + ch] = std::uint8_t(x);
    test::writeJpeg("noise.jpg", 256, 4, ramp);
    Layer_Noise layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    setController(controllers, "noise", 1.0f);
    auto at40 = [&](float time) {
        FrameTime t;
        t.time = time;
        t.startTime = 89.651f;
        t.frameDelta = 0.02f;
        layer.update(t);
        return at(frame([&] { layer.draw(); }), 40, kH / 2, 0);
    };
    // Texel = screen column * 2 unmoved; 0.041 along is about 10.5 texels further.
    const int later = at40(89.652f);
    EXPECT_NEAR(at40(89.651f), 80.5f, 2.0f);
    EXPECT_NEAR(float(later), 80.5f + 0.041f * 256.0f, 2.5f);
    EXPECT_EQ(at40(89.652f), later);
    const Pixels paused = frame([&] { layer.draw(); });
    EXPECT_EQ(at(paused, 40, kH / 2, 0), later);
}

TEST_F(EffectLayer, SwooshDrawsItsFanEvenAtZero) {
    test::writeFlatJpeg("swoosh.jpg", 16, 16, 255);
    Layer_Swoosh layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    const float black[3] = {0, 0, 0};
    auto lit = [](const Pixels& px) {
        int n = 0;
        for (std::size_t i = 0; i < px.size(); i += 4) n += px[i] + px[i + 1] + px[i + 2] > 0;
        return n;
    };
    setController(controllers, "background swoosh", 0.0f);
    const Pixels atZero = frame([&] { layer.draw(); }, black);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    setController(controllers, "background swoosh", 1.0f);
    const Pixels atOne = frame([&] { layer.draw(); }, black);
    EXPECT_GT(lit(atZero), kW * kH / 50);  // the fan sits left, mostly off screen
    EXPECT_GT(lit(atOne), 0);
    EXPECT_NE(atZero, atOne);
    // Blue-tinted streaks: blue strongest.
    for (std::size_t i = 0; i < atZero.size(); i += 4) EXPECT_GE(atZero[i + 2], atZero[i]);
}

// A scene camera's view for the particles: 16:9, from 0.1 to 2000 units.
void particleProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.05625, 0.05625, 0.1, 2000.0);
    glMatrixMode(GL_MODELVIEW);
}

// Particles: the whole frame is multiplied by 1 - v after they are added.
struct FadeCase {
    float v;
    bool withTexture;
};

void PrintTo(const FadeCase& c, std::ostream* os) { *os << "v " << c.v << (c.withTexture ? " textured" : ""); }

class ParticleFade : public EffectLayer, public testing::WithParamInterface<FadeCase> {};

TEST_P(ParticleFade, DarkensThePictureBeneath) {
    const FadeCase& c = GetParam();
    if (c.withTexture) test::writeFlatJpeg("partikel-center.jpg", 16, 16, 255);
    Layer_AnimLogoParticleEffect layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    setController(controllers, "Zquintrel-Fade Out", c.v);
    FrameTime t;
    t.time = 12.0f;
    t.startTime = 10.0f;
    layer.update(t);
    EXPECT_FLOAT_EQ(layer.localTime(), 2.0f);
    const float white[3] = {0.8f, 0.6f, 0.4f};
    const Pixels px = frame(
        [&] {
            particleProjection();
            layer.draw();
        },
        white);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    glDisable(GL_DEPTH_TEST);
    if (c.v >= 1.0f) {
        for (std::size_t i = 0; i < px.size(); i += 4)
            ASSERT_EQ(px[i] + px[i + 1] + px[i + 2], 0) << "pixel " << i / 4;
        return;
    }
    // Without the particles in the way a pixel keeps its colour times 1 - v; with
    // them no pixel gets darker than that.
    for (int ch = 0; ch < 3; ++ch) {
        const float expected = std::round(white[ch] * 255.0f) * (1.0f - c.v);
        int lowest = 255;
        for (std::size_t i = 0; i < px.size(); i += 4) lowest = std::min<int>(lowest, px[i + ch]);
        EXPECT_NEAR(lowest, expected, 2.0f) << "channel " << ch;
        if (!c.withTexture) {
            for (std::size_t i = 0; i < px.size(); i += 4) ASSERT_NEAR(px[i + ch], expected, 2.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fades, ParticleFade,
                         testing::Values(FadeCase{0.0f, false}, FadeCase{0.0f, true}, FadeCase{0.5f, false},
                                         FadeCase{1.0f, true}, FadeCase{1.0f, false}),
                         [](const auto& i) {
                             return test::caseName("Fade", i.param.v, i.param.withTexture ? "Textured" : "");
                         });

// A scene drawn close to the camera leaves depths below the darkening quad's.
TEST_F(EffectLayer, ParticleFadeBlackensEvenANearScene) {
    Layer_AnimLogoParticleEffect layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    setController(controllers, "Zquintrel-Fade Out", 1.0f);
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    const Pixels px = frame(
        [&] {
            glClearDepth(0.1);
            glClear(GL_DEPTH_BUFFER_BIT);
            glClearDepth(1.0);
            layer.draw();
        },
        grey);
    glDisable(GL_DEPTH_TEST);
    for (std::size_t i = 0; i < px.size(); i += 4) ASSERT_EQ(px[i] + px[i + 1] + px[i + 2], 0) << "pixel " << i / 4;
}

// What a layer's draw leaves for the layers after it in the frame.
struct LeftState {
    GLboolean blend, depthTest, depthWrites, texturing;
    GLint source, destination, texture;
    GLfloat colour[4];
    int nextRandom;
    bool operator==(const LeftState& o) const {
        return blend == o.blend && depthTest == o.depthTest && depthWrites == o.depthWrites &&
               texturing == o.texturing && source == o.source && destination == o.destination &&
               texture == o.texture && std::equal(colour, colour + 4, o.colour) && nextRandom == o.nextRandom;
    }
};

LeftState leftState() {
    LeftState s{};
    s.blend = glIsEnabled(GL_BLEND);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.texturing = glIsEnabled(GL_TEXTURE_2D);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrites);
    glGetIntegerv(GL_BLEND_SRC, &s.source);
    glGetIntegerv(GL_BLEND_DST, &s.destination);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    s.nextRandom = demoRand();
    return s;
}

void startState() {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4f(0.3f, 0.3f, 0.3f, 1.0f);
    demoSrand(77);
}

TEST_F(EffectLayer, AHiddenDrawLeavesWhatTheDrawLeaves) {
    // A layer whose picture a later one overwrites is not drawn, but the state
    // and random numbers it leaves must be the same for the layers after it.
    test::writeFlatJpeg("partikel-center.jpg", 16, 16, 255);
    test::writeFlatTga("rausch.tga", 32, 32, 200);
    Layer_AnimLogoParticleEffect particles;
    Layer_StarBackground stars;
    ASSERT_TRUE(particles.load(textures, controllers));
    ASSERT_TRUE(stars.load(textures, controllers));
    setController(controllers, "Zquintrel-Fade Out", 0.25f);
    setController(controllers, "starfield-transparency", 0.5f);
    FrameTime t;
    t.time = 12.0f;
    t.startTime = 10.0f;
    for (Layer_Base* layer : {static_cast<Layer_Base*>(&particles), static_cast<Layer_Base*>(&stars)}) {
        layer->update(t);
        LeftState drawn{}, hidden{};
        frame([&] {
            startState();
            layer->draw();
            drawn = leftState();
            startState();
            layer->drawHidden();
            hidden = leftState();
        });
        EXPECT_TRUE(drawn == hidden) << (layer == &stars ? "stars" : "particles");
    }
    EXPECT_EQ(particles.leaves(), TargetUse::Colour);
}

TEST(ParticleField, SameFieldEveryFrameMovedOnlyByTime) {
    static Layer_AnimLogoParticleEffect::Particle a[Layer_AnimLogoParticleEffect::kParticleCount];
    static Layer_AnimLogoParticleEffect::Particle b[Layer_AnimLogoParticleEffect::kParticleCount];
    Layer_AnimLogoParticleEffect::particlesAt(0.0f, a);
    // Seed 1000: 3304, 8221, 26849, 14038, 1509 for the first particle.
    EXPECT_NEAR(a[0].x, 121.6f, 1e-3f);
    EXPECT_NEAR(a[0].y, -311.6f * std::cos(1.4038f - 60.4f), 1e-2f);
    EXPECT_NEAR(a[0].z, -60.4f * std::sin(1.509f + 121.6f), 1e-2f);
    Layer_AnimLogoParticleEffect::particlesAt(0.0f, b);
    for (int i = 0; i < Layer_AnimLogoParticleEffect::kParticleCount; ++i) {
        ASSERT_EQ(a[i].x, b[i].x);
        ASSERT_EQ(a[i].y, b[i].y);
        ASSERT_LE(std::fabs(a[i].x), 400.0f);
        ASSERT_LE(std::fabs(a[i].y), 400.0f);
        ASSERT_LE(std::fabs(a[i].z), 400.0f);
    }
    Layer_AnimLogoParticleEffect::particlesAt(5.0f, b);
    EXPECT_EQ(a[7].x, b[7].x);
    EXPECT_NE(a[7].y, b[7].y);
}

TEST_F(EffectLayer, TumblewickLoadsItsGroundProgramAndDrawsNothing) {
    Layer_Tumblewick layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    EXPECT_TRUE(layer.groundProgram().usable()) << layer.groundProgram().errorText();
    ASSERT_NE(layer.renderTarget(), nullptr);
    EXPECT_EQ(layer.renderTarget()->width(), 1024);
    EXPECT_EQ(layer.renderTarget()->height(), 1024);
    const Pixels px = frame([&] { layer.draw(); });
    for (std::size_t i = 0; i < px.size(); i += 4) ASSERT_NEAR(px[i], background(0), 1) << i / 4;
}

// The floor from above, one unit a pixel (x across, -z up the picture), as a
// grid of unit quads, since the light is worked out per vertex as it would be
// on a floor mesh; drawn with the layer's ground program and image.
void drawFloor(const Layer_Tumblewick& layer) {
    glMatrixMode(GL_PROJECTION);
    glOrtho(-64.0, 64.0, -36.0, 36.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    ShaderProgram& program = const_cast<ShaderProgram&>(layer.groundProgram());
    program.bind();
    glUniform1iARB(program.uniformLocation("diffuse_tex"), 0);
    layer.groundTexture()->bind();
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int z = -40; z < 40; ++z)
        for (int x = -64; x < 64; ++x) {
            glVertex3f(float(x), 0.0f, float(z));
            glVertex3f(float(x + 1), 0.0f, float(z));
            glVertex3f(float(x + 1), 0.0f, float(z + 1));
            glVertex3f(float(x), 0.0f, float(z + 1));
        }
    glEnd();
    layer.groundTexture()->unbind();
    program.unbind();
}

Pixels EffectLayer::floorFromAbove() {
    Layer_Tumblewick layer;
    EXPECT_TRUE(layer.load(textures, controllers));
    EXPECT_TRUE(layer.groundProgram().usable()) << layer.groundProgram().errorText();
    if (!layer.groundProgram().usable() || !layer.groundTexture()) return {};
    const float black[3] = {0, 0, 0};
    return frame([&] { drawFloor(layer); }, black);
}

// The floor seen from above: texture times a light fading to black at 50 units.
TEST_F(EffectLayer, TumblewickGroundFadesWithDistance) {
    test::writeFlatJpeg("skyboxground.jpg", 16, 16, 255);
    const Pixels px = floorFromAbove();
    ASSERT_FALSE(px.empty());
    // One pixel per unit across: column 64 + d lies d units from the centre.
    for (int d : {0, 12, 25, 40, 55}) {
        const float expected = 255.0f * (1.0f - std::min(1.0f, (float(d) + 0.5f) / 50.0f));
        EXPECT_NEAR(at(px, 64 + d, kH / 2, 0), expected, 6.0f) << "distance " << d;
    }
}

// --- Pictures worked out on the CPU ------------------------------------------

int level(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// One wave of a cosine across an image n texels wide, as levels; sampled
// linearly and repeated, as the texture unit does.
struct Wave {
    std::vector<float> levels;

    explicit Wave(int n) {
        for (int x = 0; x < n; ++x)
            levels.push_back(std::round(127.5f + 127.5f * std::cos(2.0f * 3.14159265f * (static_cast<float>(x) + 0.5f) / float(n))));
    }
    float at(float u) const {
        const int n = int(levels.size());
        const float s = u * float(n) - 0.5f;
        const float f = s - std::floor(s);
        const int i = (int(std::floor(s)) % n + n) % n;
        return (levels[i] * (1.0f - f) + levels[(i + 1) % n] * f) / 255.0f;
    }
    // The same rows again and again, top row first, RGB.
    std::vector<std::uint8_t> rgb(int rows) const {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < rows; ++y)
            for (float v : levels) px.insert(px.end(), 3, std::uint8_t(v));
        return px;
    }
    std::vector<std::uint8_t> grey(int rows) const {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < rows; ++y)
            for (float v : levels) px.push_back(std::uint8_t(v));
        return px;
    }
};

// Colour of a model at a pixel and which parts cover it, for leaving out the
// pixels that an edge crosses: there the rasteriser may decide either way.
struct Sampled {
    float colour[3] = {0, 0, 0};
    std::vector<int> covering;
};

// Compares a read-back with a model at every pixel no edge crosses; returns
// how many pixels were compared, and reports the first that differs. Each
// part added over another lands in the 8-bit picture on its own, and the
// driver may round each down: perAdd levels are allowed for every part.
template <class Model>
int compareWithModel(const Pixels& px, Model model, int tolerance, float perAdd = 0.0f) {
    int compared = 0, wrong = 0;
    std::string first;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Sampled centre = model(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            bool edge = false;
            for (const auto& [ox, oy] : {std::pair{0.05f, 0.05f}, {0.95f, 0.05f}, {0.05f, 0.95f}, {0.95f, 0.95f}})
                edge = edge || model(static_cast<float>(x) + ox, static_cast<float>(y) + oy).covering != centre.covering;
            if (edge) continue;
            ++compared;
            const float allowed = float(tolerance) + perAdd * float(centre.covering.size());
            for (int c = 0; c < 3; ++c) {
                const int got = px[(std::size_t(y) * kW + x) * 4 + c];
                if (float(std::abs(got - level(centre.colour[c]))) > allowed && wrong++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) + ": " +
                            std::to_string(got) + " instead of " + std::to_string(level(centre.colour[c]));
            }
        }
    EXPECT_EQ(wrong, 0) << "first at " << first << " (x, y from the bottom left)";
    return compared;
}

// The star layers under the logo camera: each quad adds min(1, its colour x
// 1.5v) times the image at u = -time / k + U x (x + w) / 2w; the noise scrolls
// to the right as time goes on, each layer at its own speed.
TEST_F(EffectLayer, StarLayersScrollToTheRightEachAtItsSpeed) {
    const Wave wave(32);
    test::writeGreyTga("rausch.tga", 32, 32, wave.grey(32));
    Layer_StarBackground layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    const float v = 0.2f;
    setController(controllers, "starfield-transparency", v);
    struct Quad {
        float w, h, z, U, V, k, r, g, b;
    };
    const Quad quads[5] = {{14, 8, -5, 4, 4, 40, 0.3f, 0.4f, 0.4f},
                           {14, 8, -5, 3, 3, 30, 0.3f, 0.4f, 0.4f},
                           {14, 8, -5, 3, 3, 20, 0.4f, 0.5f, 0.5f},
                           {6, 3, -1, 2, 2, 15, 0.9f, 1.0f, 0.8f},
                           {6, 3, -1, 2, 4, 10, 0.9f, 1.0f, 0.4f}};
    const float s = 1.5f * v;
    const float black[3] = {0, 0, 0};
    for (float time : {0.0f, 5.0f, 20.0f}) {
        SCOPED_TRACE(time);
        FrameTime t;
        t.time = time;
        layer.update(t);
        const Pixels px = frame([&] { layer.draw(); }, black);
        const PerspectiveView view(40.0f, 1.777f, {std::cos(time / 10.0f), 0.25f * std::sin(time / 14.0f), 7.0f},
                                   {0, 0, 0}, {0, 1, 0});
        auto model = [&](float x, float y) {
            Sampled out;
            // The gradient: (7, 30, 40) x 2v / 255 along the middle row, black at the edges.
            const float g = 1.0f - std::fabs(1.0f - y / float(kH) - 0.5f) * 2.0f;
            const float gradient[3] = {7.0f, 30.0f, 40.0f};
            for (int c = 0; c < 3; ++c) out.colour[c] = gradient[c] * 2.0f * v / 255.0f * g;
            const Vec3 ray = view.ray(x / kW * 2.0f - 1.0f, y / kH * 2.0f - 1.0f);
            for (int q = 0; q < 5; ++q) {
                Vec3 hit;
                if (!test::meetPlane(view.eye(), ray, 2, quads[q].z, hit)) continue;
                if (std::fabs(hit.x) > quads[q].w || std::fabs(hit.y) > quads[q].h) continue;
                out.covering.push_back(q);
                const float u = -time / quads[q].k + quads[q].U * (hit.x + quads[q].w) / (2.0f * quads[q].w);
                const float colour[3] = {quads[q].r, quads[q].g, quads[q].b};
                for (int c = 0; c < 3; ++c) out.colour[c] += std::min(1.0f, colour[c] * s) * wave.at(u);
            }
            return out;
        };
        EXPECT_GT(compareWithModel(px, model, 3), kW * kH / 2);
    }
}

// The swoosh: twenty streaks, each turned a further 3v + 3b degrees about z and
// half a unit nearer, the fan moved to x = 23v - 7 at z = -10; streak n
// (20 down to 1, b = n / 80) adds (0.4b, 0.6b, 0.9b) times the image at u
// across the streak.
TEST_F(EffectLayer, SwooshStreaksFanOutFromTheirPlace) {
    const Wave wave(16);
    test::writeJpeg("swoosh.jpg", 16, 16, wave.rgb(16));
    Layer_Swoosh layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    const float black[3] = {0, 0, 0};
    const float tanHalf = std::tan(25.0f * 3.14159265f / 180.0f);
    for (float v : {0.0f, 0.4f, 1.0f}) {
        SCOPED_TRACE(v);
        setController(controllers, "background swoosh", v);
        const Pixels px = frame([&] { layer.draw(); }, black);
        auto model = [&](float x, float y) {
            Sampled out;
            const float rx = (x / kW * 2.0f - 1.0f) * tanHalf * 1.77777f, ry = (y / kH * 2.0f - 1.0f) * tanHalf;
            float turned = 0.0f;
            for (int k = 0; k < 20; ++k) {
                const float b = float(20 - k) / 20.0f * 0.25f;
                turned += 3.0f * v + 3.0f * b;
                const float depth = 10.0f - 0.5f * float(k + 1);
                const float dx = rx * depth - (23.0f * v - 7.0f), dy = ry * depth;
                const float a = turned * 3.14159265f / 180.0f;
                const float qx = std::cos(a) * dx + std::sin(a) * dy, qy = -std::sin(a) * dx + std::cos(a) * dy;
                if (qx < -10.0f || qx > 0.0f || std::fabs(qy) > 20.0f) continue;
                out.covering.push_back(k);
                const float texel = wave.at((qx + 10.0f) / 10.0f);
                out.colour[0] += 0.4f * b * texel;
                out.colour[1] += 0.6f * b * texel;
                out.colour[2] += 0.9f * b * texel;
            }
            return out;
        };
        EXPECT_GT(compareWithModel(px, model, 2, 1.0f), kW * kH / 2);
    }
}

// Seen from 12 units in front of the first particle (seed 1000: 3304, 8221,
// 26849, 14038, 1509 give (121.6, -311.6, -60.4) before the waves), each
// particle adds (1, 0.8, 0.1) over a 3-unit square facing the camera; then the
// whole picture is multiplied by 1 - v.
TEST_F(EffectLayer, ParticlesGlowInTheirColourWhereTheyAre) {
    test::writeFlatJpeg("partikel-center.jpg", 16, 16, 255);
    Layer_AnimLogoParticleEffect layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    FrameTime ft;
    ft.time = 12.0f;
    ft.startTime = 10.0f;
    layer.update(ft);
    const float t = 2.0f;
    std::vector<Vec3> particles;
    demoSrand(1000);
    for (int i = 0; i < 4000; ++i) {
        const float x = (float(demoRand() % 2000) / 1000.0f - 1.0f) * 400.0f;
        const float y = (float(demoRand() % 2000) / 1000.0f - 1.0f) * 400.0f;
        const float z = (float(demoRand() % 2000) / 1000.0f - 1.0f) * 400.0f;
        const float wy = y * std::cos(float(demoRand()) / 10000.0f + t / 20.0f + z);
        const float wz = z * std::sin(float(demoRand()) / 1000.0f + t / 20.0f + x);
        particles.push_back({x, wy, wz});
    }
    ASSERT_NEAR(particles[0].x, 121.6f, 1e-3f);
    const Vec3 first = particles[0];
    const Vec3 eye = first + Vec3{0.0f, 0.0f, 12.0f};
    const PerspectiveView view(2.0f * std::atan(0.5625f) * 180.0f / 3.14159265f, 1.0f / 0.5625f, eye, first,
                               {0, 1, 0});
    // Only the particles whose squares reach into the picture need a look per pixel.
    std::vector<Vec3> seen;
    for (const Vec3& p : particles) {
        float nx = 0, ny = 0;
        const float depth = eye.z - p.z;
        if (depth < 0.2f || !view.project(p, nx, ny)) continue;
        const float reach = 1.5f / depth / 0.5625f * 1.2f;  // the square's half height on the picture, and some
        if (std::fabs(nx) < 1.0f + reach && std::fabs(ny) < 1.0f + reach) seen.push_back(p);
    }
    const float black[3] = {0, 0, 0};
    for (float v : {0.0f, 0.5f}) {
        SCOPED_TRACE(v);
        setController(controllers, "Zquintrel-Fade Out", v);
        const Pixels px = frame(
            [&] {
                particleProjection();
                glLoadIdentity();
                gluLookAt(eye.x, eye.y, eye.z, first.x, first.y, first.z, 0, 1, 0);
                layer.draw();
            },
            black);
        glDisable(GL_DEPTH_TEST);
        int lit = 0;
        auto model = [&](float x, float y) {
            Sampled out;
            const Vec3 ray = view.ray(x / kW * 2.0f - 1.0f, y / kH * 2.0f - 1.0f);
            float n = 0.0f;
            for (int i = 0; i < int(seen.size()); ++i) {
                Vec3 hit;
                const Vec3& p = seen[i];
                if (!test::meetPlane(eye, ray, 2, p.z, hit)) continue;
                if (std::fabs(hit.x - p.x) > 1.5f || std::fabs(hit.y - p.y) > 1.5f) continue;
                out.covering.push_back(i);
                n += 1.0f;
            }
            const float colour[3] = {1.0f, 0.8f, 0.1f};
            for (int c = 0; c < 3; ++c) out.colour[c] = std::min(1.0f, colour[c] * n) * (1.0f - v);
            return out;
        };
        EXPECT_GT(compareWithModel(px, model, 3), kW * kH / 2);
        for (std::size_t i = 0; i < px.size(); i += 4) lit += px[i] > 100;
        EXPECT_GT(lit, 200) << "the first particle fills the middle";
    }
}

// The skybox's ground program maps the floor from -41 to 41 once onto its
// image: s = (x + 41) / 82 across, t = 1 - (z + 41) / 82, so the image's top
// row lies at z = 41. Seen from above (z up the picture to -36), the image's
// bottom left quarter shows top left.
TEST_F(EffectLayer, TumblewickGroundLaysItsImageOnTheFloor) {
    std::vector<std::uint8_t> quarters;
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t* c = colours[(y < 8 ? 0 : 2) + (x < 8 ? 0 : 1)];
            quarters.insert(quarters.end(), c, c + 3);
        }
    test::writeJpeg("skyboxground.jpg", 16, 16, quarters);
    const Pixels px = floorFromAbove();
    ASSERT_FALSE(px.empty());
    struct Row {
        float x, z;
        int quarter;  // of the image: 0 top left, 1 top right, 2 bottom left, 3 bottom right
    };
    for (const Row& r : {Row{-20, -18, 2}, Row{20, -18, 3}, Row{-20, 18, 0}, Row{20, 18, 1}, Row{-30, -15, 2},
                         Row{10, 30, 1}}) {
        const float s = (r.x + 41.0f) / 82.0f, t = 1.0f - (r.z + 41.0f) / 82.0f;
        ASSERT_EQ((t < 0.5f ? 0 : 2) + (s < 0.5f ? 0 : 1), r.quarter) << "the row's own arithmetic";
        const float light = 1.0f - std::min(1.0f, std::sqrt(r.x * r.x + r.z * r.z) / 50.0f);
        // Pixel centre (x + 63.5, 35.5 - z) from the top left.
        const int column = int(r.x + 64.0f), fromTop = int(36.0f + r.z);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at(px, column, fromTop, c), colours[r.quarter][c] * light, 6.0f)
                << "floor " << r.x << ", " << r.z << " channel " << c;
    }
}

}  // namespace
}  // namespace kelm
