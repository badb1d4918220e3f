// The underwater layer in a real context: its state at the edge times, the
// previous picture captured and faded on the seabed and shown on the water,
// and the GL state it leaves for the next layer.
#include "layers/layer_under_water.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "anim/controller_set.h"
#include "layers/demo_random.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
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

Pixels readTarget(RenderTarget& target) {
    target.bind();
    Pixels p = test::readPixelsRgba(0, 0, target.width(), target.height());
    target.unbind();
    return p;
}

// The screen target filled with colour left of x = split, and right colour beyond.
void paintScreen(RenderTarget& screen, const float (&left)[3], const float (&right)[3], float split = 0.5f) {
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
    glColor3fv(left);
    glVertex2f(0.0f, 0.0f); glVertex2f(split, 0.0f); glVertex2f(split, 1.0f); glVertex2f(0.0f, 1.0f);
    glColor3fv(right);
    glVertex2f(split, 0.0f); glVertex2f(1.0f, 0.0f); glVertex2f(1.0f, 1.0f); glVertex2f(split, 1.0f);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
}

int channel(const Pixels& p, int width, int x, int y, int c) { return p[(std::size_t(y) * width + x) * 4 + c]; }

class UnderWater : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl->ok());
        dir.write("data/waterball.obj", kBall);
        ASSERT_TRUE(screen.create(kSize, kSize, true, true));
        RenderTarget::setScreenTarget(&screen);
        glViewport(0, 0, kSize, kSize);
        layer = std::make_unique<Layer_UnderWater>();
        ASSERT_TRUE(layer->load(textures, controllers));
    }
    void TearDown() override {
        layer.reset();
        RenderTarget::setScreenTarget(nullptr);
    }

    // One frame at absolute demo time `time`, drawn into the bound screen target.
    void frame(float time, float startTime = kStart) {
        FrameTime ft;
        ft.time = time;
        ft.startTime = startTime;
        layer->update(ft);
        screen.bind();
        layer->draw();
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

    // The same generator, seeded with 0: every coordinate draws its own number.
    demoSrand(0);
    auto r = [](int k) { return static_cast<float>(demoRand() % k); };
    for (const Layer_UnderWater::Point& s : layer->sprites()) {
        const float x = r(2000) / 1000.0f - 1.0f;
        const float y = r(2000) / 1000.0f - 1.0f;
        const auto seed = static_cast<std::uint32_t>(demoRand());
        ASSERT_EQ(s.x, x);
        ASSERT_EQ(s.y, y);
        ASSERT_EQ(s.z, 0.0f);
        ASSERT_EQ(s.seed, seed);
    }
    for (const Layer_UnderWater::Point& p : layer->particles()) {
        const float x = r(2000) / 1000.0f - 1.0f;
        const float y = r(2000) / 1000.0f - 2.0f;
        const float z = r(2000) / 1000.0f - 1.0f;
        const auto seed = static_cast<std::uint32_t>(demoRand());
        ASSERT_EQ(p.x, x);
        ASSERT_EQ(p.y, y);
        ASSERT_EQ(p.z, z);
        ASSERT_EQ(p.seed, seed);
    }
    // The first sprite of every run: outputs 38, 7719 and 21238 of seed 0.
    EXPECT_FLOAT_EQ(layer->sprites()[0].x, 38 / 1000.0f - 1.0f);
    EXPECT_FLOAT_EQ(layer->sprites()[0].y, 1719 / 1000.0f - 1.0f);
    EXPECT_EQ(layer->sprites()[0].seed, 21238u);
}

TEST_F(UnderWater, StateAtTheEdgeTimes) {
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

TEST_F(UnderWater, DiveEasesAgainWhenDrawnWithoutUpdate) {
    FrameTime ft;
    ft.time = 134.5f;
    ft.startTime = kStart;
    layer->update(ft);
    EXPECT_FLOAT_EQ(layer->dive(), 0.5f);
    screen.bind();
    layer->draw();
    EXPECT_FLOAT_EQ(layer->dive(), 0.5f);  // smoothStep(0.5) = 0.5
    ft.time = 134.3f;
    layer->update(ft);
    const float d = layer->dive();
    EXPECT_NEAR(d, 0.3f, 1e-5f);
    layer->draw();
    const float once = d * d * (3.0f - 2.0f * d);
    EXPECT_FLOAT_EQ(layer->dive(), once);
    layer->draw();  // paused: no update, eased once more
    EXPECT_FLOAT_EQ(layer->dive(), once * once * (3.0f - 2.0f * once));
    screen.unbind();
}

TEST_F(UnderWater, PreviousPictureFadesOnTheSeabedOverFiveSeconds) {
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

}  // namespace
}  // namespace kelm
