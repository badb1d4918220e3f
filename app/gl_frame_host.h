#pragma once
// The frame host of the real run: OpenGL on the demo window. Capture mode
// hooks in just before each present to read the finished frame.
#include <functional>

#include "app/frame_host.h"

namespace kelm {

class GlFrameHost : public FrameHost {
public:
    void clearFrame() override;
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

    void setBeforePresentHook(std::function<void()> hook) { beforePresent_ = std::move(hook); }

private:
    std::function<void()> beforePresent_;
};

}  // namespace kelm
