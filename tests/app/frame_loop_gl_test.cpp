/*
 * Runs the frame loop on a real window with an OpenGL context and judges it by the pixels and the
 * matrix stack it leaves. The fixture wires a demo to a frame host and to a counter moved by hand.
 * Its hook runs just before a present, stores the centre pixel and the model-view depth, and then
 * moves the counter on, so the loop's time depends on the number of frames and not on the machine.
 * One test does without the fixture and checks the host's clearing alone.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "app/demo_window.h"
#include "app/gl_frame_host.h"
#include "app/layer_base.h"
#include "audio/music_stream.h"
#include "platform/message_queue.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// Fills the viewport with one colour through the matrices the loop sets.
class ColourLayer : public Layer_Base {
public:
    ColourLayer(float r, float g, float b) : colour_{r, g, b} {}
    bool load(TextureManager&, ControllerSet&) override { return true; }
    void update(const FrameTime&) override { ++updates; }
    void draw() override {
        ++draws;
        // Leaves another matrix mode current: the loop must still pop the
        // model-view matrix it pushed.
        glMatrixMode(GL_PROJECTION);
        glColor3f(colour_[0], colour_[1], colour_[2]);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
    }
    void release() override {}
    int updates = 0;
    int draws = 0;

private:
    std::array<float, 3> colour_;
};

// A window procedure is a plain function with no object behind it, so the fixture leaves the demo
// under test here.
Demo* g_demo = nullptr;
LongParam procedure(WindowHandle w, std::uint32_t m, WordParam wp, LongParam lp) {
    return g_demo->windowProcedure(w, m, wp, lp);
}

class FrameLoopGl : public ::testing::Test {
protected:
    void SetUp() override {
        clearMessageQueue();
        ASSERT_TRUE(theDemoWindow().create(1280, 720, 16.0f / 9.0f, 4, false, &procedure, "kelm frame loop"));
        g_demo = &demo;
        demo.clock().setCounter(counter);
        demo.setMessageProcedure(&procedure);
        demo.init(controllers, music);
        demo.setFrameHost(&host);
        // Each present moves the counter by 1/64 s, so every frame time is exact.
        host.setBeforePresentHook([this] {
            ++presents;
            // Read before the buffers are swapped, since the back buffer's contents are undefined
            // afterwards.
            const auto px = readCentre();
            centre.push_back(px);
            GLint depth = 0;
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
            maxStackDepth = std::max(maxStackDepth, depth);
            counter.advance(16);
        });
    }
    void TearDown() override {
        // The hook captures the fixture, so it is taken off first. The demo shuts down while the
        // window still stands, so whatever it releases through OpenGL still has a context.
        host.setBeforePresentHook(nullptr);
        demo.shutdown();
        demo.setFrameHost(nullptr);
        g_demo = nullptr;
        theDemoWindow().destroy();
        clearMessageQueue();
    }
    static std::array<unsigned char, 4> readCentre() {
        std::array<unsigned char, 4> px{};
        glReadPixels(640, 360, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    test::ScopedWorkDir dir;
    ControllerSet controllers;
    MusicStream music;
    // 1024 is a power of two, so a step of 16 counts is 0.015625 s, which a float holds without
    // rounding.
    ManualCounter counter{1024};
    GlFrameHost host;
    Demo demo;
    int presents = 0;
    int maxStackDepth = 0;
    std::vector<std::array<unsigned char, 4>> centre;
};

TEST(FrameHostGl, APaintedViewportLeavesOnlyTheBarsToClear) {
    // 320 x 200 at 16:9: a 320 x 179 viewport 10 rows up (320 / 1.7777778 truncates),
    // bars of 10 and 11 rows.
    ASSERT_TRUE(theDemoWindow().create(320, 200, 16.0f / 9.0f, 0, false, &procedure, "kelm clear"));
    // OpenGL counts rows from the bottom: the lower bar is rows 0 to 9, the viewport 10 to 188 and
    // the upper bar 189 to 199.
    const auto pixel = [](int x, int y) {
        std::array<unsigned char, 4> px{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    const std::array<unsigned char, 4> red{255, 0, 0, 255}, black{0, 0, 0, 0};
    GlFrameHost host;
    for (bool painted : {true, false}) {
        glClearColor(1, 0, 0, 1);
        glClearDepth(0.5);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The clear depth is context state. With it back at 1, a depth of 1 read below means the
        // host cleared the depth, and 0.5 means it left it alone.
        glClearDepth(1.0);
        host.clearFrame(painted);
        EXPECT_EQ(pixel(5, 0), black);
        EXPECT_EQ(pixel(5, 9), black);
        EXPECT_EQ(pixel(300, 189), black);
        EXPECT_EQ(pixel(300, 199), black);
        // Opposite corners of the viewport, so a bar that is one row too tall shows up.
        EXPECT_EQ(pixel(0, 10), painted ? red : black);
        EXPECT_EQ(pixel(319, 188), painted ? red : black);
        EXPECT_EQ(pixel(160, 100), painted ? red : black);
        float depth = 0;
        glReadPixels(160, 100, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_NEAR(depth, painted ? 0.5f : 1.0f, 1e-3f);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
    theDemoWindow().destroy();
}

TEST_F(FrameLoopGl, EmptyScheduleReturnsAtOnce) {
    demo.loadAll(theDemoWindow().windowHandle(), nullptr);
    ASSERT_EQ(demo.state(), DemoState::Loaded);
    demo.run(theDemoWindow().windowHandle(), demo.firstStartMs());
    EXPECT_EQ(presents, 0);
}

TEST_F(FrameLoopGl, RunsTheScheduleToItsLastMillisecond) {
    ColourLayer red(1, 0, 0), green(0, 1, 0);
    demo.addLayer(&red, "red");
    demo.addLayer(&green, "green");
    // 2000 / 15.625 is 128 steps, so 129 frames with both ends. Green's 1000 to 1500 ms is frames
    // 64 to 96, and frame 97, at 1515.625 ms, shows red again.
    demo.scheduleLayer("red", 0, 0, 2000);
    demo.scheduleLayer("green", 10, 1000, 1500);
    demo.loadAll(theDemoWindow().windowHandle(), nullptr);
    ASSERT_EQ(demo.state(), DemoState::Loaded);
    demo.run(theDemoWindow().windowHandle(), demo.firstStartMs());

    // Frames at k/64 s for k = 0..128 draw, one black frame follows.
    EXPECT_EQ(red.draws, 129);
    EXPECT_EQ(red.updates, 129);
    EXPECT_EQ(green.draws, 33);  // k = 64..96
    EXPECT_EQ(presents, 130);
    // An untouched stack has depth 1. A pop made while the layer's projection mode was still
    // current would take from the wrong stack and leave this one growing.
    EXPECT_EQ(maxStackDepth, 1) << "every push was popped";
    ASSERT_EQ(centre.size(), 130u);
    EXPECT_EQ(centre[0], (std::array<unsigned char, 4>{255, 0, 0, 255}));
    EXPECT_EQ(centre[64], (std::array<unsigned char, 4>{0, 255, 0, 255})) << "slot 10 over slot 0";
    EXPECT_EQ(centre[97], (std::array<unsigned char, 4>{255, 0, 0, 255}));
    EXPECT_EQ(centre[129][0], 0);
    EXPECT_EQ(centre[129][1], 0);
    EXPECT_EQ(centre[129][2], 0);
    EXPECT_EQ(demo.state(), DemoState::Running);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelm
