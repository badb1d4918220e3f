#pragma once
// What the frame loop and the loading phase need from the window and the GL
// context. The real host draws with OpenGL on the demo window; tests count.
namespace kelm {

class Demo;

class FrameHost {
public:
    virtual ~FrameHost() = default;
    // Clear colour (0, 0, 0, 0); clear colour, depth and stencil. With
    // viewportPainted, a layer paints the whole viewport opaquely before
    // anything else is drawn on the window, so only the colour outside it
    // needs clearing.
    virtual void clearFrame(bool viewportPainted = false) = 0;
    // Projection and model-view to identity, push the model-view matrix.
    virtual void beginLayerDraw() = 0;
    // Pop the model-view matrix.
    virtual void endLayerDraw() = 0;
    virtual void drawFrameStatistics(Demo& demo) = 0;
    virtual void present() = 0;
    virtual void saveScreenshot() = 0;
    virtual void showCursor(bool show) = 0;
    // The loading phase puts the cursor at (0, 0) before hiding it.
    virtual void warpCursorToOrigin() = 0;
    // Model-view to identity (loading screen frames).
    virtual void loadIdentityModelView() = 0;
    // After the window took a new size: the viewport, its letterbox and the
    // projection for the drawable's size. True, with that size, when it changed.
    virtual bool followWindowSize(int& width, int& height) {
        (void)width;
        (void)height;
        return false;
    }
};

}  // namespace kelm
