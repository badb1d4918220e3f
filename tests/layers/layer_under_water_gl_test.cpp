// The underwater layer in a real context: its state at the edge times, the
// previous picture captured and faded on the seabed and shown on the water,
// and the GL state it leaves for the next layer.
#include "layers/layer_under_water.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "anim/controller_set.h"
#include "render/draw_shortcuts.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "tests/layers/effect_test_images.h"
#include "tests/layers/view_model.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

constexpr int kSize = 256;
constexpr float kStart = 128.0f;  // the layer's scheduled start

using Pixels = std::vector<std::uint8_t>;

// A small closed box as the ball, with normals and texture coordinates.
const char* const kBall =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vn 0 0 -1\nvn 0 0 1\nvt 0 0\nvt 1 1\n"
    "g ball\nf 1/1/1 2/2/1 3/2/1 4/1/1\nf 5/1/2 6/2/2 7/2/2 8/1/2\nf 1/1/1 5/1/2 8/1/2\n";

// A whole cube of side 2, one normal per face.
const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vn 0 0 -1\nvn 0 0 1\nvn -1 0 0\nvn 1 0 0\nvn 0 -1 0\nvn 0 1 0\nvt 0 0\nvt 1 1\n"
    "g ball\nf 1/1/1 4/2/1 3/2/1 2/1/1\nf 5/1/2 6/2/2 7/2/2 8/1/2\nf 1/1/3 5/2/3 8/2/3 4/1/3\n"
    "f 2/1/4 3/2/4 7/2/4 6/1/4\nf 1/1/5 2/2/5 6/2/5 5/1/5\nf 4/1/6 8/2/6 7/2/6 3/1/6\n";

// A ball that covers no pixel.
const char* const kNoBall = "v 0 0 0\nv 0 0 0\nv 0 0 0\nvn 0 0 1\nvt 0 0\ng ball\nf 1/1/1 2/1/1 3/1/1\n";

Pixels readTarget(RenderTarget& target) {
    target.bind();
    Pixels p = test::readPixelsRgba(0, 0, target.width(), target.height());
    target.unbind();
    return p;
}

// Flat-coloured rectangles over the screen target, in 0..1 of its width and height.
struct Patch {
    float x0, y0, x1, y1;
    const float* colour;
};

void paintScreen(RenderTarget& screen, std::initializer_list<Patch> patches) {
    screen.bind();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    for (const Patch& p : patches) {
        glColor3fv(p.colour);
        glVertex2f(p.x0, p.y0); glVertex2f(p.x1, p.y0); glVertex2f(p.x1, p.y1); glVertex2f(p.x0, p.y1);
    }
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
}

// The screen target filled with colour left of x = split, and right colour beyond.
void paintScreen(RenderTarget& screen, const float (&left)[3], const float (&right)[3], float split = 0.5f) {
    paintScreen(screen, {{0.0f, 0.0f, split, 1.0f, left}, {split, 0.0f, 1.0f, 1.0f, right}});
}

int channel(const Pixels& p, int width, int x, int y, int c) { return p[(std::size_t(y) * width + x) * 4 + c]; }

class UnderWater : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl->ok());
        dir.write("data/waterball.obj", kBall);
        ASSERT_TRUE(screen.create({.width = kSize, .height = kSize}));
        RenderTarget::setScreenTarget(&screen);
        glViewport(0, 0, kSize, kSize);
    }
    // A layer loaded from what data/ holds now (a new ball needs its cache gone).
    std::unique_ptr<Layer_UnderWater> loaded(const char* ball = nullptr) {
        if (ball) {
            std::filesystem::remove("data/waterball.mesh");
            dir.write("data/waterball.obj", ball);
        }
        auto l = std::make_unique<Layer_UnderWater>();
        EXPECT_TRUE(l->load(textures, controllers));
        return l;
    }
    void loadLayer(const char* ball = nullptr) { layer = loaded(ball); }
    void clearScreen() {
        screen.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        screen.unbind();
    }
    void TearDown() override {
        layer.reset();
        RenderTarget::setScreenTarget(nullptr);
    }

    // One frame at absolute demo time `time`, drawn into the bound screen target.
    void frame(float time, float startTime = kStart) { frameOf(*layer, time, startTime); }
    void frameOf(Layer_UnderWater& l, float time, float startTime = kStart) {
        FrameTime ft;
        ft.time = time;
        ft.startTime = startTime;
        l.update(ft);
        screen.bind();
        l.draw();
        screen.unbind();
    }

    test::ScopedWorkDir dir;
    std::unique_ptr<test::GlTestContext> gl = std::make_unique<test::GlTestContext>(kSize, kSize);
    TextureManager textures;
    ControllerSet controllers;
    RenderTarget screen;
    std::unique_ptr<Layer_UnderWater> layer;
};

TEST_F(UnderWater, LoadMakesTargetsProgramsBallAndTheSeededPattern) {
    loadLayer();
    EXPECT_EQ(layer->captureTarget().width(), 1024);
    EXPECT_EQ(layer->rippleTarget().width(), 1024);
    EXPECT_EQ(layer->seabedTarget().height(), 1024);
    EXPECT_EQ(layer->smallTarget().width(), 32);
    EXPECT_TRUE(layer->ballProgram().usable()) << layer->ballProgram().errorText();
    EXPECT_TRUE(layer->surfaceProgram().usable()) << layer->surfaceProgram().errorText();
    ASSERT_EQ(layer->ball().batches.size(), 1u);
    EXPECT_EQ(layer->ball().batches[0].positions.size(), 15u);  // two quads and a triangle
    EXPECT_EQ(controllers.count(), 0u);
    EXPECT_EQ(layer->ripple(), 0.0f);

    // The generator seeded with 0, worked out by hand: the sprites take
    // outputs 1 to 900 (x, y, seed each), the particles the next 4000.
    struct Row {
        const Layer_UnderWater::Point& point;
        float x, y, z;
        std::uint32_t seed;
    };
    const auto& sprites = layer->sprites();
    const auto& particles = layer->particles();
    const Row rows[] = {
        {sprites[0], 38 / 1000.0f - 1.0f, 1719 / 1000.0f - 1.0f, 0.0f, 21238},
        {sprites[1], 437 / 1000.0f - 1.0f, 855 / 1000.0f - 1.0f, 0.0f, 11797},
        {sprites[2], 365 / 1000.0f - 1.0f, 285 / 1000.0f - 1.0f, 0.0f, 10450},
        {sprites[299], 911 / 1000.0f - 1.0f, 108 / 1000.0f - 1.0f, 0.0f, 30359},
        {particles[0], 1389 / 1000.0f - 1.0f, 457 / 1000.0f - 2.0f, 1118 / 1000.0f - 1.0f, 8929},
        {particles[1], 36 / 1000.0f - 1.0f, 949 / 1000.0f - 2.0f, 1241 / 1000.0f - 1.0f, 17701},
        {particles[999], 330 / 1000.0f - 1.0f, 1713 / 1000.0f - 2.0f, 949 / 1000.0f - 1.0f, 1443},
    };
    for (const Row& r : rows) {
        EXPECT_FLOAT_EQ(r.point.x, r.x);
        EXPECT_FLOAT_EQ(r.point.y, r.y);
        EXPECT_FLOAT_EQ(r.point.z, r.z);
        EXPECT_EQ(r.point.seed, r.seed);
    }
    // Sprites lie in the square -1 to 1, particles in the box below it.
    for (const auto& sp : sprites) {
        ASSERT_TRUE(sp.x >= -1.0f && sp.x < 1.0f && sp.y >= -1.0f && sp.y < 1.0f && sp.z == 0.0f);
        ASSERT_LT(sp.seed, 32768u);
    }
    for (const auto& pt : particles) ASSERT_TRUE(pt.y >= -2.0f && pt.y < 0.0f && pt.z >= -1.0f && pt.z < 1.0f);
}

TEST_F(UnderWater, StateAtTheEdgeTimes) {
    loadLayer();
    struct Row {
        float time;
        float startTime;
        float ripple;
        bool under;
        bool ball;
    } rows[] = {
        {128.0f, kStart, 0.0f, false, false},
        {133.99f, kStart, 0.0f, false, false},
        {134.5f, kStart, 0.0f, false, false},   // h = 3 - 5 x smoothStep(0.5) = 0.5
        {134.6f, kStart, 0.0f, true, false},    // h < 0 shortly after 134.5 s; no ball yet
        {135.3f, kStart, 0.0f, true, false},
        {135.375f, kStart, 1.0f, true, true},   // the ripple flares and the ball appears
        {137.875f, kStart, 0.5f, true, true},
        {140.375f, kStart, 0.0f, true, true},   // ripple gone, but the layer has run 12 s
        {143.9f, kStart, 0.0f, true, true},
        {130.0f, 120.0f, 0.0f, false, false},   // over 8 s in, yet above the surface: no ball
    };
    for (const Row& row : rows) {
        frame(row.time, row.startTime);
        EXPECT_NEAR(layer->ripple(), row.ripple, 1e-4f) << row.time;
        EXPECT_EQ(layer->under(), row.under) << row.time;
        EXPECT_EQ(layer->ballDrawn(), row.ball) << row.time;
        EXPECT_FLOAT_EQ(layer->localTime(), row.time - row.startTime) << row.time;

        // What the next layer finds.
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << row.time;
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << row.time;
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_TRUE(depthWrites) << row.time;
        GLint unit = 0, program = -1;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
        EXPECT_EQ(unit, GL_TEXTURE0_ARB) << row.time;
        program = static_cast<GLint>(glGetHandleARB(GL_PROGRAM_OBJECT_ARB));
        EXPECT_EQ(program, 0) << row.time;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << row.time;
    }
}

// A frame is a function of its time: drawn as a run's first frame, after
// other frames of the layer (from earlier in its span, or on the other side of
// the surface), or again without an update (paused), the picture is the same
// to the bit. Over a picture below that differs from frame to frame, as the
// layers below do.
TEST_F(UnderWater, FrameDependsOnItsTimeAlone) {
    // Caustics in stripes and a ripple image with a bright middle, so that
    // wherever the ripple picture moves the surface's lookup the picture shows it.
    std::vector<std::uint8_t> stripes, blob;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            stripes.insert(stripes.end(), 3, std::uint8_t((x / 4 + y / 4) % 2 ? 250 : 30));
            blob.insert(blob.end(), 3, std::uint8_t(std::hypot(x - 15.5, y - 15.5) < 8.0 ? 220 : 40));
        }
    test::writeJpeg("1012.jpg", 32, 32, stripes);
    test::writeJpeg("distoring.jpg", 32, 32, blob);
    test::writeFlatJpeg("fogout.jpg", 16, 16, 255);
    auto fresh = loaded(kCube);
    auto played = loaded(kCube);
    const float below[3] = {0.7f, 0.3f, 0.5f};
    const float other[3] = {0.2f, 0.9f, 0.1f};
    // As the post-processor opens every frame: depth cleared, then the picture below.
    auto paint = [&] {
        clearScreen();
        paintScreen(screen, below, other, 0.3f);
    };
    auto picture = [&](Layer_UnderWater& l, float time, bool redraw) {
        paint();
        frameOf(l, time);
        if (redraw) {
            paint();
            screen.bind();
            l.draw();
            screen.unbind();
        }
        return readTarget(screen);
    };
    struct Row {
        float time;
        std::initializer_list<float> before;  // frames the played layer drew first
    };
    const Row rows[] = {
        {130.0f, {128.0f, 129.9f}},          // capturing
        {133.4f, {128.5f, 133.0f}},
        {134.52f, {134.4f, 134.5f}},         // the camera has just gone under
        {134.6f, {134.5f}},
        {136.0f, {129.0f, 135.9f}},
        {141.0f, {140.9f}},
        {143.6f, {133.0f, 143.5f}},
        {134.3f, {141.0f}},                  // back above the surface
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        for (float t : row.before) picture(*played, t, false);
        const Pixels first = picture(*fresh, row.time, false);
        EXPECT_TRUE(first == picture(*played, row.time, false)) << "after earlier frames";
        EXPECT_TRUE(first == picture(*played, row.time, true)) << "drawn again, paused";
        EXPECT_FLOAT_EQ(played->dive(), std::clamp(row.time - 134.0f, 0.0f, 1.0f)) << "the dive is not eased again";
        fresh = loaded(kCube);
    }
}

TEST_F(UnderWater, PreviousPictureFadesOnTheSeabedOverFiveSeconds) {
    loadLayer();
    const float colour[3] = {0.8f, 0.4f, 0.2f};
    struct Row {
        float local;
        float expected;  // fraction of the picture left on the seabed
    } rows[] = {{0.0f, 1.0f}, {2.5f, 0.5f}, {4.0f, 0.2f}};
    for (const Row& row : rows) {
        paintScreen(screen, colour, colour);
        frame(kStart + row.local);
        const Pixels seabed = readTarget(layer->seabedTarget());
        for (int c = 0; c < 3; ++c) {
            const float want = 255.0f * colour[c] * row.expected;
            for (int at : {0, 300, 512, 1023})
                EXPECT_NEAR(channel(seabed, 1024, at, at, c), want, 2.5f) << row.local << " channel " << c;
        }
    }
    // After five seconds nothing more is captured: the capture keeps the last
    // picture while the screen shows another, and the seabed has no trace of it.
    const float other[3] = {0.1f, 0.9f, 0.5f};
    paintScreen(screen, other, other);
    frame(kStart + 6.0f);
    const Pixels capture = readTarget(layer->captureTarget());
    const Pixels seabed = readTarget(layer->seabedTarget());
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(channel(capture, 1024, 500, 500, c), 255.0f * colour[c], 2.5f) << c;
        EXPECT_LE(channel(seabed, 1024, 500, 500, c), 1) << c;
    }
}

TEST_F(UnderWater, WaterShowsThePreviousPictureWhereItWas) {
    loadLayer();
    const float left[3] = {0.9f, 0.1f, 0.1f};
    const float right[3] = {0.1f, 0.2f, 0.9f};
    paintScreen(screen, left, right);
    frame(kStart);
    const Pixels shown = readTarget(screen);
    // Without ripples the surface looks the seabed up at its own window
    // position, and the seabed holds the whole captured picture.
    for (int y : {20, 128, 236}) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(channel(shown, kSize, 40, y, c), 255.0f * left[c], 3.0f) << "left, y " << y;
            EXPECT_NEAR(channel(shown, kSize, 216, y, c), 255.0f * right[c], 3.0f) << "right, y " << y;
        }
    }
}

// --- The picture worked out on the CPU ---------------------------------------

using test::PerspectiveView;
using test::Vec3;

int level(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// ((seed + trunc(t x k)) mod 1000) / 1000: where a sprite is in its cycle.
float phaseOf(std::uint32_t seed, float t, float k) {
    return float((seed + std::uint32_t(std::int32_t(t * k))) % 1000u) / 1000.0f;
}
float spreadOf(std::uint32_t seed) { return float(seed % 1000u) / 2000.0f; }

// The camera at a demo time: it sinks from 3 to -2 as the eased dive goes
// from 0 to 1 (134 to 135 s), looking from z = -5 towards the middle.
PerspectiveView cameraAt(float time) {
    const float d0 = std::clamp(time - 134.0f, 0.0f, 1.0f);
    const float dive = d0 * d0 * (3.0f - 2.0f * d0);
    const float h = 3.0f - 5.0f * dive;
    return PerspectiveView(40.0f, 1.777f, {0.0f, h, -5.0f}, {0.0f, -(1.0f - std::pow(1.0f - dive, 10.0f)), 0.0f},
                           {0.0f, 1.0f, 0.0f});
}

// Ripple sprites: each adds strength x (1 - p) over a square of half size
// p x (spread + 0.5) x 0.5 about its place, with k = 1000 above the surface
// (once a second) and 500 below (every two seconds), the strength a = t / 5
// above and a / 4 below. Before 135.375 s the ripple's own squares add 0.
TEST_F(UnderWater, RippleSpritesCycleOnceASecondAboveAndEveryTwoSecondsBelow) {
    test::writeFlatJpeg("distoring.jpg", 16, 16, 255);
    loadLayer();
    struct Row {
        float time;
        bool under;
    };
    // The whole ripple picture: not only where the surface would sample it.
    setShortcutsOff(ShortcutsOff::SamePixels);
    for (const Row& r : {Row{130.0f, false}, Row{130.37f, false}, Row{135.0f, true}, Row{135.25f, true}}) {
        SCOPED_TRACE(r.time);
        frame(r.time);
        ASSERT_EQ(layer->under(), r.under);
        const Pixels ripple = readTarget(layer->rippleTarget());
        const float t = r.time - kStart;
        const float a = std::min(t / 5.0f, 1.0f);
        const float strength = r.under ? 0.25f * a : a;
        const float k = r.under ? 500.0f : 1000.0f;
        constexpr float kPixel = 2.0f / 1024.0f;
        int compared = 0, lit = 0, wrong = 0;
        std::string first;
        for (int j = 4; j < 1024; j += 8)
            for (int i = 4; i < 1024; i += 8) {
                // The pass looks at -1..1 with y downwards: row 0 (bottom) is y = 1.
                const float x = (static_cast<float>(i) + 0.5f) * kPixel - 1.0f, y = 1.0f - (static_cast<float>(j) + 0.5f) * kPixel;
                float sum = 0.0f;
                bool edge = false;
                for (const Layer_UnderWater::Point& sp : layer->sprites()) {
                    const float p = phaseOf(sp.seed, t, k);
                    const float half = p * (spreadOf(sp.seed) + 0.5f) * 0.5f;
                    const float dx = std::fabs(x - sp.x), dy = std::fabs(y - sp.y);
                    if (dx < half + kPixel && dy < half + kPixel &&
                        (std::fabs(dx - half) < kPixel || std::fabs(dy - half) < kPixel))
                        edge = true;
                    if (dx < half && dy < half) sum += strength * (1.0f - p);
                }
                if (edge) continue;
                ++compared;
                lit += level(sum) > 0;
                const int got = channel(ripple, 1024, i, j, 0);
                if (std::abs(got - level(sum)) > 3 && wrong++ == 0)
                    first = std::to_string(i) + "," + std::to_string(j) + ": " + std::to_string(got) +
                            " instead of " + std::to_string(level(sum));
            }
        EXPECT_GT(compared, 128 * 128 / 2);
        EXPECT_GT(lit, 1000) << "the sprites show";
        EXPECT_EQ(wrong, 0) << "first at " << first;
    }
    setShortcutsOff(ShortcutsOff::None);
}

// The ripple picture is the sum of whole textured squares, as drawn one by one
// here, also where the image is dark: a bright blob off its centre in a faint
// halo that only the brighter squares lift above level 0, black elsewhere.
TEST_F(UnderWater, RippleSquaresAddAllThatWholeSquaresAdd) {
    constexpr int kImage = 64;
    std::vector<std::uint8_t> px;
    for (int y = 0; y < kImage; ++y)
        for (int x = 0; x < kImage; ++x) {
            const float d = std::hypot(float(x) - 44.0f, float(y) - 18.0f);
            px.insert(px.end(), 3, std::uint8_t(d < 6.0f ? 220 : d < 22.0f ? 9 : 0));
        }
    test::writeJpeg("distoring.jpg", kImage, kImage, px);
    loadLayer();
    Texture* image = textures.getTexture("distoring.jpg", {.mipmaps = true});
    ASSERT_NE(image, nullptr);
    RenderTarget whole;
    ASSERT_TRUE(whole.create({.width = 1024, .height = 1024}));
    setShortcutsOff(ShortcutsOff::SamePixels);  // the whole ripple picture
    for (float time : {130.2f, 131.9f, 135.2f}) {
        SCOPED_TRACE(time);
        frame(time);
        const Pixels ripple = readTarget(layer->rippleTarget());
        const float t = time - kStart;
        const float a = std::min(t / 5.0f, 1.0f);
        const float strength = layer->under() ? 0.25f * a : a;
        const float k = layer->under() ? 500.0f : 1000.0f;
        whole.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(-1.0, 1.0, 1.0, -1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        image->bind();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glBegin(GL_QUADS);
        for (const Layer_UnderWater::Point& sp : layer->sprites()) {
            const float p = phaseOf(sp.seed, t, k);
            const float e = strength * (1.0f - p), h = p * (spreadOf(sp.seed) + 0.5f) * 0.5f;
            glColor3f(e, e, e);
            glTexCoord2f(0, 0); glVertex2f(sp.x - h, sp.y - h);
            glTexCoord2f(1, 0); glVertex2f(sp.x + h, sp.y - h);
            glTexCoord2f(1, 1); glVertex2f(sp.x + h, sp.y + h);
            glTexCoord2f(0, 1); glVertex2f(sp.x - h, sp.y + h);
        }
        glEnd();
        glDisable(GL_BLEND);
        image->unbind();
        const Pixels expected = test::readPixelsRgba(0, 0, 1024, 1024);
        whole.unbind();
        int lit = 0, wrong = 0;
        std::string first;
        for (int j = 0; j < 1024; ++j)
            for (int i = 0; i < 1024; ++i) {
                lit += channel(expected, 1024, i, j, 0) > 0;
                for (int c = 0; c < 3; ++c)
                    if (std::abs(channel(ripple, 1024, i, j, c) - channel(expected, 1024, i, j, c)) > 1 &&
                        wrong++ == 0)
                        first = std::to_string(i) + "," + std::to_string(j) + ": " +
                                std::to_string(channel(ripple, 1024, i, j, c)) + " instead of " +
                                std::to_string(channel(expected, 1024, i, j, c));
            }
        EXPECT_GT(lit, 20000) << "the squares show";
        EXPECT_EQ(wrong, 0) << "first at " << first;
    }
    setShortcutsOff(ShortcutsOff::None);
}

// Ten caustic planes 0.25 apart add their colours times the caustics image at
// u = w + (x + 16) / 32, w = sin(i / 10 + t / 28): even planes (0.15a, 0.24a,
// f), odd ones (0.25a, 0.24a, 0.1a) above the surface and (0.35a, 0.34a,
// 0.15a) below, f = 0.1a above and 0.15a below. Down the middle column, x = 0,
// where an image of five cosine waves across shows each plane its own level.
TEST_F(UnderWater, CausticPlanesAddTheirColoursToTheSeabed) {
    std::vector<float> wave(64);
    std::vector<std::uint8_t> px;
    for (int x = 0; x < 64; ++x)
        wave[x] = std::round(127.5f + 127.5f * std::cos(2.0f * 3.14159265f * 5.0f * (static_cast<float>(x) + 0.5f) / 64.0f));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) px.insert(px.end(), 3, std::uint8_t(wave[x]));
    test::writeJpeg("1012.jpg", 64, 8, px);
    test::writeFlatJpeg("fogout.jpg", 16, 16, 255);
    loadLayer();
    auto image = [&](float u) {  // linear, repeated
        const float s = u * 64.0f - 0.5f;
        const float f = s - std::floor(s);
        const int i = (int(std::floor(s)) % 64 + 64) % 64;
        return (wave[i] * (1.0f - f) + wave[(i + 1) % 64] * f) / 255.0f;
    };
    struct Row {
        float time, start;
        bool under;
    };
    for (const Row& r : {Row{131.0f, 128.0f, false}, Row{134.6f, 133.0f, true}}) {
        SCOPED_TRACE(r.time);
        clearScreen();  // a black picture to capture
        frame(r.time, r.start);
        ASSERT_EQ(layer->under(), r.under);
        layer->seabedTarget().bind();
        const Pixels column = test::readPixelsRgba(512, 0, 1, 1024);
        layer->seabedTarget().unbind();
        const float t = r.time - r.start;
        const float a = std::min(t / 5.0f, 1.0f);
        const float f = r.under ? 0.15f * a : 0.1f * a;
        const float even[3] = {0.15f * a, 0.24f * a, f};
        const float odd[3] = {r.under ? 0.35f * a : 0.25f * a, r.under ? 0.34f * a : 0.24f * a,
                              r.under ? 0.15f * a : 0.1f * a};
        const PerspectiveView view = cameraAt(r.time);
        int compared = 0;
        for (int j = 8; j < 1024; j += 16) {
            const Vec3 ray = view.rayThroughPixel(512.0f, float(j), 1024, 1024);
            float sum[3] = {0, 0, 0};
            bool edge = false;
            for (int i = 0; i < 10; ++i) {
                Vec3 hit;
                if (!test::meetPlane(view.eye(), ray, 1, 0.25f * float(i + 1), hit)) continue;
                if (std::fabs(std::fabs(hit.z) - 16.0f) < 0.3f) edge = true;
                if (std::fabs(hit.z) > 16.0f) continue;
                const float level = image(std::sin(float(i) / 10.0f + t / 28.0f) + (hit.x + 16.0f) / 32.0f);
                for (int c = 0; c < 3; ++c) sum[c] += (i % 2 == 0 ? even[c] : odd[c]) * level;
            }
            if (edge) continue;
            ++compared;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(column[std::size_t(j) * 4 + c], level(sum[c]), 3) << "row " << j << " channel " << c;
        }
        EXPECT_GT(compared, 20);
    }
}

// The ball hangs 2 units beyond the middle at y = 1 - 2 (1 - ripple^30), plus
// a wobble of 0.1: (sin b, sin(cos(t / 3) + t), cos b) x 0.1, b = cos t + t.
// Drawn once with a cube for the ball and once with none, the two pictures
// differ around where the ball's centre shows. The centres worked out by hand:
// - 135.575 s: t = 7.575, ripple 1 - 0.2 / 5 = 0.96, 0.96^30 = 0.2939, so
//   y = 1 - 2 x 0.7061 = -0.4123; b = cos 7.575 + 7.575 = 7.8504, sin b =
//   1.0000, cos b = 0.0036; sin(cos 2.525 + 7.575) = sin 6.7591 = 0.4582.
//   Centre (0.1000, -0.3665, 2.0004).
// - 136.375 s: t = 8.375, ripple 0.8, 0.8^30 = 0.0012, y = -0.9975; b =
//   7.8772, sin b = 0.9997, cos b = -0.0233; sin(cos 2.7917 + 8.375) =
//   sin 7.4356 = 0.9137. Centre (0.1000, -0.9061, 1.9977).
// The camera has dived by then: eye (0, -2, -5), looking at (0, -1, 0).
TEST_F(UnderWater, BallHangsUnderTheSurfaceAtItsHeight) {
    test::writeFlatJpeg("1012.jpg", 16, 16, 77);
    test::writeFlatJpeg("fogout.jpg", 16, 16, 255);
    test::writeFlatJpeg("distoring.jpg", 16, 16, 0);
    auto withBall = loaded(kCube);
    auto without = loaded(kNoBall);
    struct Row {
        float time;
        Vec3 centre;
    };
    for (const Row& row : {Row{135.575f, {0.1000f, -0.3665f, 2.0004f}}, Row{136.375f, {0.1000f, -0.9061f, 1.9977f}}}) {
        SCOPED_TRACE(row.time);
        clearScreen();
        frameOf(*withBall, row.time);
        const Pixels a = readTarget(screen);
        clearScreen();
        frameOf(*without, row.time);
        const Pixels b = readTarget(screen);
        auto differs = [&](int x, int y) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(channel(a, kSize, x, y, c) - channel(b, kSize, x, y, c)));
            return d > 20;
        };
        const PerspectiveView camera(40.0f, 1.777f, {0.0f, -2.0f, -5.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        float nx = 0, ny = 0;
        ASSERT_TRUE(camera.project(row.centre, nx, ny));
        const int cx = int((nx + 1.0f) * 0.5f * kSize), cy = int((ny + 1.0f) * 0.5f * kSize);
        ASSERT_TRUE(cx >= 0 && cx < kSize && cy >= 0 && cy < kSize) << cx << "," << cy;
        ASSERT_TRUE(differs(cx, cy)) << "no ball at " << cx << "," << cy;
        int top = cy, bottom = cy;
        while (top + 1 < kSize && differs(cx, top + 1)) ++top;
        while (bottom > 0 && differs(cx, bottom - 1)) --bottom;
        EXPECT_NEAR(0.5f * float(top + bottom), float(cy), 2.5f) << "ball from row " << bottom << " to " << top;
        EXPECT_LT(top - bottom, 30);
    }
}

// God rays hang from every second sprite at (6x, 0, 6y + 6): a quad from
// (+-0.25v, 0.25) at the top in colour c x (0.5, 0.8, 0.25) down to
// (0.25s - 0.75v, B) and (-1.25v - 0.25s, B) in black, v = p x (spread +
// 0.5) x 3.75, B = -4v - spread, c = sin((1 - p) x 3.14151) x d x 2 (d / 12
// of the distance from the middle, and 0.15 of it for rays beyond it). Their
// parts above the water surface lie behind it. With the seabed black and
// nothing else lit, the picture is the sum of the rays.
TEST_F(UnderWater, GodRaysHangFromTheSpritesAndFadeDownwards) {
    test::writeFlatJpeg("godray.jpg", 16, 16, 255);
    loadLayer();
    const float time = 135.0f;  // below the surface, no ripple, no ball yet
    clearScreen();
    frame(time);
    ASSERT_TRUE(layer->under());
    ASSERT_FALSE(layer->ballDrawn());
    const Pixels shown = readTarget(screen);
    const float t = time - kStart;
    const PerspectiveView view = cameraAt(time);
    // Rays covering a point of the picture, each with its height fraction.
    struct Cover {
        std::size_t ray;
        bool hidden;
    };
    auto rays = [&](float px, float py, float (&colour)[3], std::vector<Cover>& covers) {
        const Vec3 rayDir = view.rayThroughPixel(px, py, kSize, kSize);
        colour[0] = colour[1] = colour[2] = 0.0f;
        covers.clear();
        for (std::size_t i = 0; i < Layer_UnderWater::kSpriteCount; i += 2) {
            const Layer_UnderWater::Point& sp = layer->sprites()[i];
            const float p = phaseOf(sp.seed, t, 1000.0f);
            const float X = 6.0f * sp.x, Z = 6.0f * sp.y;
            const float d = std::sqrt(X * X + Z * Z) / 12.0f;
            const float c = std::sin((1.0f - p) * 3.14151f) * (Z > 0.0f ? 0.15f * d : d) * 2.0f;
            const float v = p * (spreadOf(sp.seed) + 0.5f) * 3.75f;
            const float bottom = -4.0f * v - spreadOf(sp.seed);
            Vec3 hit;
            if (!test::meetPlane(view.eye(), rayDir, 2, Z + 6.0f, hit)) continue;
            if (hit.y > 0.25f || hit.y < bottom) continue;
            const float f = (hit.y - bottom) / (0.25f - bottom);
            const float left = X - 1.25f * v + f * (X - 0.25f * v - (X - 1.25f * v));
            const float right = X - 0.75f * v + f * (X + 0.25f * v - (X - 0.75f * v));
            if (hit.x < left || hit.x > right) continue;
            // Seen from below, a point above the surface lies behind it.
            Vec3 crossing;
            const bool behindWater = hit.y > 0.0f && test::meetPlane(view.eye(), rayDir, 1, 0.0f, crossing) &&
                                     std::fabs(crossing.x) < 12.0f && crossing.z > -4.0f && crossing.z < 13.0f;
            covers.push_back({i, behindWater});
            if (behindWater) continue;
            colour[0] += 0.5f * c * f;
            colour[1] += 0.8f * c * f;
            colour[2] += 0.25f * c * f;
        }
    };
    int compared = 0, lit = 0, wrong = 0;
    std::string first;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float colour[3];
            std::vector<Cover> centre, corner;
            rays(float(x), float(y), colour, centre);
            // Pixels that an edge of a ray or the water line crosses are left out.
            bool edge = false;
            for (const auto& [ox, oy] : {std::pair{-0.45f, -0.45f}, {0.45f, -0.45f}, {-0.45f, 0.45f}, {0.45f, 0.45f}}) {
                float ignored[3];
                rays(float(x) + ox, float(y) + oy, ignored, corner);
                edge = edge || corner.size() != centre.size() ||
                       !std::equal(corner.begin(), corner.end(), centre.begin(),
                                   [](const Cover& m, const Cover& n) { return m.ray == n.ray && m.hidden == n.hidden; });
            }
            if (edge) continue;
            ++compared;
            lit += level(colour[1]) > 10;
            for (int c = 0; c < 3; ++c)
                if (std::abs(channel(shown, kSize, x, y, c) - level(colour[c])) > 3 && wrong++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) + ": " +
                            std::to_string(channel(shown, kSize, x, y, c)) + " instead of " +
                            std::to_string(level(colour[c]));
        }
    EXPECT_GT(compared, kSize * kSize / 2);
    EXPECT_GT(lit, 500) << "the rays show";
    EXPECT_EQ(wrong, 0) << "first at " << first;
}

// At the ripple's flare (135.375 s) its squares fill the ripple picture with
// the ripple image, here (1, 0.4, 0): the surface then shows the seabed looked
// up at its window position + (red, green) x 0.75, wrapping round. The seabed
// holds the captured picture, four coloured quarters, at 1 - t / 5 of its
// brightness.
TEST_F(UnderWater, SurfaceRefractsTheSeabedByTheRipplePicture) {
    test::writeJpeg("distoring.jpg", 16, 16, test::flatPixels(16, 16, 3, 255, 102, 0));
    test::writeFlatJpeg("fogout.jpg", 16, 16, 255);
    loadLayer(kNoBall);
    const float quarters[4][3] = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.1f}, {0.1f, 0.1f, 0.9f}, {0.9f, 0.9f, 0.9f}};
    // Quarters: bottom left, bottom right, top left, top right.
    paintScreen(screen, {{0.0f, 0.0f, 0.5f, 0.5f, quarters[0]}, {0.5f, 0.0f, 1.0f, 0.5f, quarters[1]},
                         {0.0f, 0.5f, 0.5f, 1.0f, quarters[2]}, {0.5f, 0.5f, 1.0f, 1.0f, quarters[3]}});

    const float start = 135.0f, time = Layer_UnderWater::kRippleStart;
    frame(time, start);
    ASSERT_TRUE(layer->under());
    ASSERT_FLOAT_EQ(layer->ripple(), 1.0f);
    const Pixels shown = readTarget(screen);
    const Pixels ripple = readTarget(layer->rippleTarget());
    const float kept = 1.0f - (time - start) / 5.0f;
    const PerspectiveView view = cameraAt(time);
    int compared = 0;
    for (int y = 4; y < kSize; y += 8)
        for (int x = 4; x < kSize; x += 8) {
            Vec3 hit;
            const Vec3 rayDir = view.rayThroughPixel(float(x), float(y), kSize, kSize);
            if (!test::meetPlane(view.eye(), rayDir, 1, 0.0f, hit)) continue;
            if (std::fabs(hit.x) > 11.0f || hit.z < -3.0f || hit.z > 12.0f) continue;
            // The ripple picture where the surface carries it.
            const int ri = std::clamp(int((hit.x + 12.0f) / 24.0f * 1024.0f), 0, 1023);
            const int rj = std::clamp(int((hit.z + 4.0f) / 17.0f * 1024.0f), 0, 1023);
            const float offsetX = static_cast<float>(channel(ripple, 1024, ri, rj, 0)) / 255.0f * 0.75f;
            const float offsetY = static_cast<float>(channel(ripple, 1024, ri, rj, 1)) / 255.0f * 0.75f;
            float u = (static_cast<float>(x) + 0.5f) / kSize + offsetX, v = (static_cast<float>(y) + 0.5f) / kSize + offsetY;
            u -= std::floor(u);
            v -= std::floor(v);
            // Well inside a quarter, whatever the wave of the surface moves.
            auto inside = [](float w) { return std::fabs(w - 0.5f) > 0.04f && w > 0.04f && w < 0.96f; };
            if (!inside(u) || !inside(v)) continue;
            const int q = (u < 0.5f ? 0 : 1) + (v < 0.5f ? 0 : 2);
            ++compared;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(channel(shown, kSize, x, y, c), level(kept * quarters[q][c]), 4)
                    << x << "," << y << " channel " << c << ", looked up at " << u << "," << v;
        }
    EXPECT_GT(compared, 100);
}

// The short ways (render/draw_shortcuts.h) give the longer ways' picture: the
// ripple picture drawn only where the surface can sample it, to the pixel;
// the ripple squares and the ball's rays bounded by the texels that add, and
// the particles in one batch, within the picture check's rule (the mean of
// every 16 x 16 block within 6 levels). Over a frame that moves the ripple
// picture's lookups, at times above, at and below the surface.
TEST_F(UnderWater, ShortWaysGiveTheLongerWaysPicture) {
    std::vector<std::uint8_t> stripes, blob, swirl;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            stripes.insert(stripes.end(), 3, std::uint8_t((x / 4 + y / 4) % 2 ? 250 : 30));
            const double d = std::hypot(x - 31.5, y - 31.5);
            blob.insert(blob.end(), 3, std::uint8_t(d < 20.0 ? 60 + 4 * (int(d) % 8) : 0));
            swirl.insert(swirl.end(), 3, std::uint8_t((int(std::atan2(y - 31.5, x - 31.5) * 6.0) % 2) && d < 28.0 ? 200 : 0));
        }
    test::writeJpeg("1012.jpg", 64, 64, stripes);
    test::writeJpeg("distoring.jpg", 64, 64, blob);
    test::writeJpeg("strudel.jpg", 64, 64, swirl);
    test::writeFlatJpeg("fogout.jpg", 16, 16, 255);
    test::writeFlatJpeg("partikel-center.jpg", 16, 16, 255);
    auto l = loaded(kCube);
    const float below[3] = {0.7f, 0.3f, 0.5f};
    const float other[3] = {0.2f, 0.9f, 0.1f};
    auto picture = [&](float time, ShortcutsOff off) {
        setShortcutsOff(off);
        clearScreen();
        paintScreen(screen, below, other, 0.3f);
        frameOf(*l, time);
        setShortcutsOff(ShortcutsOff::None);
        return readTarget(screen);
    };
    for (float time : {129.0f, 133.0f, 134.3f, 134.6f, 135.5f, 136.0f, 138.0f, 141.0f, 143.6f}) {
        SCOPED_TRACE(time);
        const Pixels usual = picture(time, ShortcutsOff::None);
        EXPECT_TRUE(usual == picture(time, ShortcutsOff::SamePixels)) << "not to the pixel";
        const Pixels longest = picture(time, ShortcutsOff::All);
        double worst = 0.0;
        for (int by = 0; by < kSize; by += 16)
            for (int bx = 0; bx < kSize; bx += 16) {
                double sum = 0.0;
                for (int y = by; y < by + 16; ++y)
                    for (int x = bx; x < bx + 16; ++x)
                        for (int c = 0; c < 3; ++c) sum += std::abs(channel(usual, kSize, x, y, c) - channel(longest, kSize, x, y, c));
                worst = std::max(worst, sum / (16 * 16 * 3));
            }
        EXPECT_LE(worst, 6.0) << "the worst block's mean difference";
    }
}

}  // namespace
}  // namespace kelm
