/*
 * Runs the demo's loading phase against a fake screen, recording layers and a simulated counter,
 * then reads back what happened from one shared log. The screen loads first; after that each layer
 * gets a run of presented progress frames followed by its own load. The tests pin the number of
 * frames, their 10 ms pacing, the progress values drawn, and the state left behind when the screen
 * or a layer fails.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/loading_screen.h"
#include "tests/app/demo_harness.h"

namespace kelm {
namespace {

using test::DemoHarness;
using test::RecordingLayer;

// Writes to the same log as the layers and the host, which is what lets a test compare the order
// of their calls. Set loadResult before loadAll to make the screen fail.
class FakeScreen : public LoadingScreen {
public:
    explicit FakeScreen(test::Log& log) : log_(log) {}
    bool load(TextureManager&, ControllerSet&) override {
        log_.push_back("screen load");
        return loadResult;
    }
    void draw(float progress) override {
        log_.push_back("screen draw");
        drawn.push_back(progress);
    }
    bool loadResult = true;
    std::vector<float> drawn;

private:
    test::Log& log_;
};

// The base comes first because the screen and the layers keep references to its log. The demo is
// handed raw pointers, so the layers are owned here through unique_ptr, which keeps their
// addresses fixed while the vector grows.
struct LoadingHarness : DemoHarness {
    explicit LoadingHarness(int layerCount, std::int64_t presentMs = 0) : DemoHarness(presentMs), screen(log) {
        for (int i = 0; i < layerCount; ++i) {
            layers.push_back(std::make_unique<RecordingLayer>("L" + std::to_string(i), log));
            demo.addLayer(layers.back().get(), "L" + std::to_string(i));
        }
    }
    // Presented frames before each layer's load.
    std::vector<int> framesPerLayer() const {
        std::vector<int> out;
        int frames = 0;
        for (const std::string& s : log) {
            if (s == "present") ++frames;
            // Matches at the start of the string only, so "screen load" is not taken for a layer.
            // The count then restarts, giving each layer the frames since the load before it.
            if (s.rfind("load L", 0) == 0) {
                out.push_back(frames);
                frames = 0;
            }
        }
        return out;
    }
    FakeScreen screen;
    std::vector<std::unique_ptr<RecordingLayer>> layers;
};

TEST(LoadingPhase, TenOrElevenFramesBeforeEachLayer) {
    // Worked out by hand in 32-bit floats: the tenth step lands on or below
    // the target for layers 1 and 3 of 3, just past it for layer 2.
    struct Case {
        int n;
        std::vector<int> frames;
    } cases[] = {{1, {10}}, {2, {10, 10}}, {3, {11, 10, 11}}, {5, {11, 10, 11, 11, 11}}};
    // Each layer has an equal share of the progress, crossed in tenths. Rounding decides whether
    // the value after ten steps still counts as within the share, which adds an eleventh frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        LoadingHarness h(c.n);
        h.demo.loadAll(nullptr, &h.screen);
        EXPECT_EQ(h.demo.state(), DemoState::Loaded);
        EXPECT_EQ(h.framesPerLayer(), c.frames);
        int total = 0;
        for (int f : c.frames) total += f;
        EXPECT_EQ(h.host.presents, total);
        EXPECT_EQ(h.counter.count(), 10 * total) << "10 ms of sleep per presented frame";
    }
}

TEST(LoadingPhase, DrawingAndPresentingComeOffTheTenMillisecondFrame) {
    // Present costs 4 ms: each frame still lasts 10 ms. Present costs 25 ms:
    // there is nothing left to sleep, and the phase lasts what the frames cost.
    struct Case {
        std::int64_t presentMs;
        std::int64_t msPerFrame;
    } cases[] = {{4, 10}, {10, 10}, {25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presentMs);
        LoadingHarness h(3, c.presentMs);
        h.demo.loadAll(nullptr, &h.screen);
        EXPECT_EQ(h.demo.state(), DemoState::Loaded);
        // Three layers take 11 + 10 + 11 frames whatever a present costs, so the whole phase lasts
        // 320 ms at 10 ms a frame and 800 ms at 25 ms.
        EXPECT_EQ(h.host.presents, 32);
        EXPECT_EQ(h.counter.count(), c.msPerFrame * h.host.presents);
    }
}

TEST(LoadingPhase, AFrameThatOverranShortensTheNextOne) {
    LoadingHarness h(1);
    // The first present takes 16 ms, the others nothing: the second frame
    // sleeps only 4 ms, and the run of frames ends on its 10 ms grid.
    h.host.onPresent = [&](int n) {
        if (n == 1) h.counter.advance(16);
    };
    h.demo.loadAll(nullptr, &h.screen);
    EXPECT_EQ(h.host.presents, 10);
    // 16 + 4 + 8 * 10 = 100: the overrun is made up once and does not shift the later frames.
    EXPECT_EQ(h.counter.count(), 100);
}

TEST(LoadingPhase, ProgressRisesInSteps) {
    LoadingHarness h(4);
    h.demo.loadAll(nullptr, &h.screen);
    const auto& p = h.screen.drawn;
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), 0.0f);
    for (std::size_t i = 1; i < p.size(); ++i) EXPECT_GE(p[i], p[i - 1]);
    EXPECT_LE(p.back(), 1.0f);
    // With four layers a step is 0.025, so even a last run of ten frames ends near 0.75 + 9 *
    // 0.025 = 0.975.
    EXPECT_GT(p.back(), 0.95f);
    // Each layer's run starts exactly at the previous share of layers done.
    std::size_t index = 0;
    for (int layer = 0; layer < 4; ++layer) {
        SCOPED_TRACE(layer);
        // Exact equality holds only if each run restarts from layer / count; carrying on from the
        // summed steps would bring their rounding error along.
        EXPECT_EQ(p[index], static_cast<float>(layer) / 4.0f);
        const int frames = h.framesPerLayer()[layer];
        for (int k = 0; k < frames; ++k) EXPECT_LE(p[index + k], static_cast<float>(layer + 1) / 4.0f);
        EXPECT_NEAR(p[index + 1] - p[index], 0.025f, 1e-6f);
        index += frames;
    }
}

TEST(LoadingPhase, OrderOfOneLayer) {
    LoadingHarness h(1);
    h.demo.loadAll(nullptr, &h.screen);
    // Stops the test here if the log is too short for the fixed indexes below.
    ASSERT_GE(h.log.size(), 6u);
    EXPECT_EQ(h.log[0], "screen load");
    EXPECT_EQ(h.log[1], "warp");
    EXPECT_EQ(h.log[2], "cursor off");
    EXPECT_EQ(h.log[3], "identity");
    EXPECT_EQ(h.log[4], "screen draw");
    EXPECT_EQ(h.log[5], "present");
    // The load is the last entry: its frames come before it and none follows.
    EXPECT_EQ(h.log.back(), "load L0");
}

TEST(LoadingPhase, FailureInTheThirdLayerStopsAtItsShare) {
    LoadingHarness h(5);
    h.layers[2]->loadResult = false;
    h.demo.loadAll(nullptr, &h.screen);
    EXPECT_EQ(h.demo.state(), DemoState::Created);
    EXPECT_EQ(h.layers[2]->loads, 1);
    EXPECT_EQ(h.layers[3]->loads, 0);
    EXPECT_EQ(h.layers[4]->loads, 0);
    EXPECT_EQ(h.log.back(), "load L2") << "the screen is not drawn again";
    // The third run climbs from 0.4 towards 0.6 in steps of 0.02, so the last value drawn lies
    // within one step of the target.
    EXPECT_LE(h.screen.drawn.back(), 3.0f / 5.0f);
    EXPECT_GT(h.screen.drawn.back(), 3.0f / 5.0f - 0.02f);
    // A failed load leaves the state at Created, and run does not move it on from there.
    h.demo.run(nullptr, 0);
    EXPECT_EQ(h.demo.state(), DemoState::Created);
}

// The screen is loaded before any layer, so its failure ends the phase with no layer touched and
// no frame shown.
TEST(LoadingPhase, FailingScreenLoadsNothing) {
    LoadingHarness h(3);
    h.screen.loadResult = false;
    h.demo.loadAll(nullptr, &h.screen);
    EXPECT_EQ(h.demo.state(), DemoState::Created);
    for (auto& l : h.layers) EXPECT_EQ(l->loads, 0);
    EXPECT_TRUE(h.screen.drawn.empty());
    EXPECT_EQ(h.host.presents, 0);
}

// Frames belong to layers, so an empty list draws none, yet the screen is still loaded and its
// result alone sets the final state.
TEST(LoadingPhase, EmptyListTheScreenDecides) {
    for (bool screenOk : {true, false}) {
        SCOPED_TRACE(screenOk);
        LoadingHarness h(0);
        h.screen.loadResult = screenOk;
        h.demo.loadAll(nullptr, &h.screen);
        EXPECT_EQ(h.demo.state(), screenOk ? DemoState::Loaded : DemoState::Created);
        EXPECT_TRUE(h.screen.drawn.empty());
    }
}

// A null screen is allowed: the layers load in the order they were added, with no frames between
// them.
TEST(LoadingPhase, WithoutAScreenLayersLoadInOrder) {
    LoadingHarness h(3);
    h.demo.loadAll(nullptr, nullptr);
    EXPECT_EQ(h.demo.state(), DemoState::Loaded);
    EXPECT_EQ(h.host.presents, 0);
    EXPECT_EQ(h.only("load"), (std::vector<std::string>{"load L0", "load L1", "load L2"}));
}

TEST(LoadingPhase, ScheduleRefusedOnceLoaded) {
    LoadingHarness h(1);
    EXPECT_TRUE(h.demo.scheduleLayer("L0", 0, 0, 10));
    h.demo.loadAll(nullptr, nullptr);
    // The refused call also leaves the existing schedule as it was.
    EXPECT_FALSE(h.demo.scheduleLayer("L0", 1, 0, 10));
    EXPECT_EQ(h.demo.schedule().size(), 1u);
}

}  // namespace
}  // namespace kelm
