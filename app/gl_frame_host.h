#pragma once
// The frame host of the real run: OpenGL on the demo window. Capture mode
// hooks in just before each present to read the finished frame; the benchmark
// right after it, so that a frame's time includes its present.
#include <functional>

#include "app/frame_host.h"

namespace kelm {

class GlFrameHost : public FrameHost {
public:
    void clearFrame(bool viewportPainted = false) override;
    void beginLayerDraw() override;
    void endLayerDraw() override;
    void drawFrameStatistics(Demo& demo) override;
    // Swaps the demo window's buffers (or the current GL window's when the
    // demo window is not open), after the before-present hook.
    void present() override;
    void saveScreenshot() override;
    void showCursor(bool show) override;
    void warpCursorToOrigin() override;
    void loadIdentityModelView() override;
    bool followWindowSize(int& width, int& height) override;

    void setBeforePresentHook(std::function<void()> hook) { beforePresent_ = std::move(hook); }
    void setAfterPresentHook(std::function<void()> hook) { afterPresent_ = std::move(hook); }
    // Called with true before and false after each layer's draw.
    void setLayerDrawHook(std::function<void(bool)> hook) { layerDraw_ = std::move(hook); }

private:
    std::function<void()> beforePresent_;
    std::function<void()> afterPresent_;
    std::function<void(bool)> layerDraw_;
    // The statistics were drawn in this frame; the title shows their rate.
    bool statisticsShown_ = false;
    bool titleChanged_ = false;
};

}  // namespace kelm
