// The window took a new size: the demo lets the frame host follow the
// drawable, then every layer, registered or not active, makes again what
// depends on the size, before anyone sees the message; a paused picture is
// drawn again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/demo_harness.h"

namespace kelm {
namespace {

using test::Log;

// A frame host whose drawable takes the sizes given to it.
class ResizingHost : public test::FakeFrameHost {
public:
    using FakeFrameHost::FakeFrameHost;
    bool followWindowSize(int& width, int& height) override {
        if (nextWidth == width_ && nextHeight == height_) return false;
        width = width_ = nextWidth;
        height = height_ = nextHeight;
        return true;
    }
    int nextWidth = 1280, nextHeight = 720;

private:
    int width_ = 1280, height_ = 720;
};

class SizedLayer : public Layer_Base {
public:
    SizedLayer(std::string id, Log& log) : id_(std::move(id)), log_(log) {}
    bool load(TextureManager&, ControllerSet&) override { return true; }
    void update(const FrameTime&) override {}
    void draw() override {}
    void release() override {}
    void onMessage(std::uint32_t message, WordParam, LongParam) override {
        log_.push_back(id_ + " message " + std::to_string(message));
    }
    void resized(int width, int height) override {
        log_.push_back(id_ + " resized " + std::to_string(width) + "x" + std::to_string(height));
    }

private:
    std::string id_;
    Log& log_;
};

TEST(WindowResize, EveryLayerFollowsTheNewSizeBeforeTheMessageGoesOn) {
    Log log;
    ManualCounter counter{1000};
    ResizingHost host(counter, 40, log);
    Demo demo;
    demo.setFrameHost(&host);
    SizedLayer active("active", log), idle("idle", log);
    demo.addLayer(&active, "active");
    demo.addLayer(&idle, "idle");
    demo.scheduleLayer("active", 1, 0, 1000);
    demo.scheduleLayer("idle", 2, 5000, 6000);
    ASSERT_TRUE(demo.selectActiveLayers(10));

    host.nextWidth = 800;
    host.nextHeight = 600;
    demo.windowProcedure(nullptr, WM_SIZE, 0, packMousePosition(800, 600));
    EXPECT_EQ(log, (Log{"active resized 800x600", "idle resized 800x600", "active message 5"}));

    log.clear();
    demo.windowProcedure(nullptr, WM_SIZE, 0, packMousePosition(800, 600));
    EXPECT_EQ(log, (Log{"active message 5"})) << "the same size again: nothing made anew";
}

}  // namespace
}  // namespace kelm
