// The frame loop on a simulated sound card with a sound server behind it: the
// time a frame's controllers are evaluated at is the sample being heard when
// that frame is shown. Each frame takes the same time to draw, after which its
// picture appears; the demo's clock runs on the card's own time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "app/demo.h"
#include "app/frame_host.h"
#include "app/layer_base.h"
#include "app/performance_counter.h"
#include "audio/music_stream.h"
#include "platform/key_state.h"
#include "platform/message_queue.h"
#include "tests/audio/simulated_audio_device.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::SimulatedAudioDevice;

constexpr int kRate = 44100;
constexpr int kFrameFrames = kRate / 60;  // each frame takes 1/60 s to draw

class DeviceCounter : public PerformanceCounter {
public:
    explicit DeviceCounter(SimulatedAudioDevice& device) : device_(device) {}
    std::int64_t frequency() override { return device_.counterFrequency(); }
    std::int64_t count() override { return device_.counter(); }
    void sleepMs(unsigned ms) override { device_.runSeconds(ms / 1000.0); }

private:
    SimulatedAudioDevice& device_;
};

// A frame is on screen once it is presented: the sample heard then is the
// one it must show.
class DrawingTakesAFrame : public FrameHost {
public:
    explicit DrawingTakesAFrame(SimulatedAudioDevice& device) : device_(device) {}
    void clearFrame(bool) override {}
    void beginLayerDraw() override {}
    void endLayerDraw() override {}
    void drawFrameStatistics(Demo&) override {}
    void present() override {
        device_.run(kFrameFrames);
        heardAtPresent.push_back(device_.heard);
    }
    void saveScreenshot() override {}
    void showCursor(bool) override {}
    void warpCursorToOrigin() override {}
    void loadIdentityModelView() override {}

    std::vector<std::int64_t> heardAtPresent;

private:
    SimulatedAudioDevice& device_;
};

// Draws what a curve reads, a curve whose value is its own time.
class TimeLayer : public Layer_Base {
public:
    bool load(TextureManager&, ControllerSet& controllers) override {
        curve_ = &controllers.find("picture time");
        return true;
    }
    void update(const FrameTime&) override {}
    void draw() override { shown.push_back(curve_->value()); }
    void release() override {}

    std::vector<float> shown;

private:
    Controller* curve_ = nullptr;
};

struct PathCase {
    const char* name;
    int serverFrames;
    bool reported;     // the server tells what it holds
    int offsetMs;      // what the user tells instead
};

class PictureFollowsSound : public ::testing::TestWithParam<PathCase> {};

TEST_P(PictureFollowsSound, EachFrameShowsTheSampleHeardWhenItAppears) {
    const PathCase c = GetParam();
    test::ScopedWorkDir dir;
    ASSERT_TRUE(test::writeRampWav("data/ramp.wav", 10 * kRate));
    clearMessageQueue();
    resetKeyState();

    SimulatedAudioDevice device(1024, 0, c.serverFrames);
    device.reportServer = c.reported;
    DeviceCounter counter(device);
    DrawingTakesAFrame host(device);
    MusicStream music(device);
    music.setLatencyOffsetMs(c.offsetMs);
    ControllerSet controllers;
    Controller& curve = controllers.find("picture time");
    curve.addKey(0.0f, 0.0f);
    curve.addKey(10.0f, 10.0f);
    TimeLayer layer;

    Demo demo;
    demo.clock().setCounter(counter);
    demo.setFrameHost(&host);
    demo.init(controllers, music);
    demo.addLayer(&layer, "time");
    demo.scheduleLayer("time", 1, 0, 2000);
    demo.loadAll(nullptr, nullptr);
    ASSERT_TRUE(music.open("data/ramp.wav"));
    demo.run(nullptr, demo.firstStartMs());

    // One black frame past the end follows the drawn ones.
    ASSERT_EQ(layer.shown.size() + 1, host.heardAtPresent.size());
    ASSERT_GT(layer.shown.size(), 100u);
    int compared = 0;
    double worstMs = 0.0;
    // The first frame has no frame before it to measure, and until the first
    // samples have gone through the path the position stands at the start.
    for (std::size_t i = 1; i < layer.shown.size(); ++i) {
        if (host.heardAtPresent[i] < kFrameFrames) continue;
        const double heard = static_cast<double>(host.heardAtPresent[i]) / kRate;
        worstMs = std::max(worstMs, 1000.0 * std::abs(static_cast<double>(layer.shown[i]) - heard));
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_LT(worstMs, 1.0);
    clearMessageQueue();
}

INSTANTIATE_TEST_SUITE_P(Paths, PictureFollowsSound,
                         ::testing::Values(PathCase{"DeviceOnly", 0, true, 0},
                                           PathCase{"ServerReportsItsBuffer", 2048, true, 0},
                                           PathCase{"HardwareToldByHand", 1764, false, 40}),
                         [](const ::testing::TestParamInfo<PathCase>& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace kelm
