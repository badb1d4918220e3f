#pragma once
// The one window of the program with its OpenGL context and the letterboxed
// 16:9 viewport with a 45-degree perspective.
#include <string>

#include "platform/messages.h"

typedef void* SDL_GLContext;

namespace kelm {

struct Letterbox {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

// Viewport for a drawable of width x height at the given aspect ratio.
Letterbox computeLetterbox(int width, int height, float aspect);

// Whether a full-screen change took: the display's mode in force and the
// window both have the requested size.
bool fullScreenModeHonoured(int width, int height, int modeWidth, int modeHeight, int windowWidth,
                            int windowHeight);

class DemoWindow {
public:
    DemoWindow() = default;
    ~DemoWindow();
    DemoWindow(const DemoWindow&) = delete;
    DemoWindow& operator=(const DemoWindow&) = delete;

    bool create(int width, int height, float aspect, int samples, bool fullScreen,
                WindowProcedure windowProcedure, const char* title);
    bool destroy();
    // After the window was resized: the size, the letterboxed viewport and
    // the projection for the drawable's new size. False when it is the same.
    bool followDrawableSize();

    // How small a windowed run's window can be made.
    static constexpr int kMinimumWidth = 800;
    static constexpr int kMinimumHeight = 600;

    WindowHandle windowHandle() const { return window_; }
    bool created() const { return created_; }
    void swapBuffers();
    // Writes screenshot_N.tga of the whole drawable in the working directory.
    void saveScreenshot();

    int width() const { return width_; }
    int height() const { return height_; }
    const Letterbox& viewport() const { return viewport_; }
    float aspect() const { return aspect_; }
    int samples() const { return samples_; }
    bool fullScreen() const { return fullScreen_; }
    WindowProcedure procedure() const { return procedure_; }
    const std::string& title() const { return title_; }

private:
    void setViewport();

    bool created_ = false;
    int width_ = 0;
    int height_ = 0;
    Letterbox viewport_;
    float aspect_ = 0.0f;
    int samples_ = 0;
    bool fullScreen_ = false;
    WindowProcedure procedure_ = nullptr;
    WindowHandle window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string title_;
};

DemoWindow& theDemoWindow();

// Screenshot file writing on its own: 18-byte header, then BGR rows bottom first.
bool writeScreenshotTga(const std::string& path, int width, int height, const unsigned char* rgbRows,
                        std::string* why = nullptr);

}  // namespace kelm
