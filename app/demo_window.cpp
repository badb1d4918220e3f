#include "app/demo_window.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/debug_output.h"
#include "platform/gl_driver_pin.h"

namespace kelm {

bool fullScreenModeHonoured(int width, int height, int modeWidth, int modeHeight, int windowWidth,
                            int windowHeight) {
    return modeWidth == width && modeHeight == height && windowWidth == width && windowHeight == height;
}

Letterbox computeLetterbox(int width, int height, float aspect) {
    Letterbox box;
    box.width = width;
    // Divided in double precision from the 32-bit aspect and truncated: 1920
    // at 16:9 gives 1079, not 1080. A useless aspect keeps the full height.
    const double h = static_cast<double>(width) / static_cast<double>(aspect);
    box.height = (aspect > 0.0f && std::isfinite(h) && h < static_cast<double>(std::numeric_limits<int>::max()))
                     ? static_cast<int>(h)
                     : height;
    box.x = 0;
    box.y = (height - box.height) / 2;
    return box;
}

namespace {

void setGlAttributes(int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

struct Opened {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// Full screen and its fallback both start as a borderless window at the
// top-left corner; the mode change comes once the window is shown.
Opened openWindow(int width, int height, int samples, bool fullScreen, const char* title) {
    setGlAttributes(samples);
    Opened o;
    int x = 0;
    int y = 0;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (fullScreen) {
        flags |= SDL_WINDOW_BORDERLESS;
    } else {
        // A windowed run can be given any size; the picture follows it.
        flags |= SDL_WINDOW_RESIZABLE;
        SDL_Rect screen{0, 0, width, height};
        SDL_GetDisplayBounds(0, &screen);
        x = screen.x + screen.w / 2 - width / 2;
        y = screen.y + screen.h / 2 - height / 2;
    }
    o.window = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!o.window) return o;
    o.context = SDL_GL_CreateContext(o.window);
    if (!o.context) {
        SDL_DestroyWindow(o.window);
        o.window = nullptr;
    }
    return o;
}

// The mode in force on the window's display and the window itself have the
// requested size. SDL reports success, or hands the window the desktop's size,
// when the display has no such mode (Xvfb has only its screen's).
bool fullScreenInForce(SDL_Window* window, int width, int height) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode current{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &current) != 0) return false;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return fullScreenModeHonoured(width, height, current.w, current.h, w, h);
}

// The mode change: width x height at 32 bits per pixel, checked afterwards.
bool enterFullScreen(SDL_Window* window, int width, int height) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode wanted{SDL_PIXELFORMAT_RGB888, width, height, 0, nullptr};
    SDL_DisplayMode closest{};
    // A display without that size would only scale or clip the picture.
    if (display < 0 || !SDL_GetClosestDisplayMode(display, &wanted, &closest) || closest.w != width ||
        closest.h != height) {
        return false;
    }
    if (SDL_SetWindowDisplayMode(window, &closest) != 0) return false;
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) return false;
    SDL_PumpEvents();
    return fullScreenInForce(window, width, height);
}

// Full screen refused: back to the display's own mode, and a borderless window
// of the requested size at (0, 0).
void useBorderlessWindow(SDL_Window* window, int width, int height) {
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowResizable(window, SDL_FALSE);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, 0, 0);
    SDL_PumpEvents();
}

}  // namespace

DemoWindow::~DemoWindow() {
    if (created_) destroy();
}

bool DemoWindow::create(int width, int height, float aspect, int samples, bool fullScreen,
                        WindowProcedure windowProcedure, const char* title) {
    if (created_) destroy();
    if (!title) title = "";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        warningPrintf("Window: no video (%s)\n", SDL_GetError());
        return false;
    }
    Opened o = openWindow(width, height, samples, fullScreen, title);
    if (!o.window && samples > 0) {
        // No multisampled visual or context here: the same without it.
        warningPrintf("Window: %dx multisampling unavailable (%s); going on without\n", samples, SDL_GetError());
        o = openWindow(width, height, 0, fullScreen, title);
        samples = 0;
    }
    if (!o.window) {
        warningPrintf("Window: no OpenGL window (%s)\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    window_ = o.window;
    context_ = o.context;
    SDL_GL_MakeCurrent(window_, context_);
    // Keeps the driver mapped until exit, so leak checks can name its frames.
    pinGlDriverModules();
    SDL_ShowWindow(window_);
    bool isFullScreen = false;
    if (fullScreen) {
        isFullScreen = enterFullScreen(window_, width, height);
        if (!isFullScreen) {
            warningPrintf("Window: full screen %dx%d refused; using a borderless window\n", width, height);
            useBorderlessWindow(window_, width, height);
        }
    }
    SDL_RaiseWindow(window_);
    if (isFullScreen) SDL_ShowCursor(SDL_DISABLE);
    created_ = true;

    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    // Off screen the context is EGL's: GLEW loads every OpenGL entry point
    // and then finds no GLX display for the GLX ones, which nothing here
    // uses. Only a context without OpenGL 2.0 is worth a word.
    if (glew == GLEW_ERROR_NO_GLX_DISPLAY && GLEW_VERSION_2_0)
        debugOutput("Window: GLEW: no GLX display (an EGL context); the OpenGL entry points are loaded\n");
    else if (glew != GLEW_OK)
        warningPrintf("Window: GLEW: %s\n", reinterpret_cast<const char*>(glewGetErrorString(glew)));
    glGetError();  // GLEW's probing may leave an error behind

    samples_ = samples;
    fullScreen_ = isFullScreen;
    procedure_ = windowProcedure;
    title_ = title;
    aspect_ = aspect;
    // The drawable decides the picture's size; after the checked mode change
    // or the fallback it is the requested one.
    int drawableW = width;
    int drawableH = height;
    SDL_GL_GetDrawableSize(window_, &drawableW, &drawableH);
    if (drawableW != width || drawableH != height)
        warningPrintf("Window: asked for %dx%d, drawing on %dx%d\n", width, height, drawableW, drawableH);
    // The editor's layout is made for 800 x 600 and more: a resized window
    // stops there (or at the size it was opened with, when that is smaller).
    if (!isFullScreen) SDL_SetWindowMinimumSize(window_, std::min(width, kMinimumWidth), std::min(height, kMinimumHeight));
    width_ = drawableW;
    height_ = drawableH;
    setViewport();
    return true;
}

void DemoWindow::setViewport() {
    viewport_ = computeLetterbox(width_, height_, aspect_);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, aspect_, 0.1, 100.0);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool DemoWindow::followDrawableSize() {
    if (!window_) return false;
    int w = width_, h = height_;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0 || (w == width_ && h == height_)) return false;
    width_ = w;
    height_ = h;
    setViewport();
    debugPrintf("Window: drawable %dx%d, viewport %dx%d at y %d\n", width_, height_, viewport_.width, viewport_.height,
                viewport_.y);
    return true;
}

bool DemoWindow::destroy() {
    if (!created_) return false;
    // Leaving full screen gives the display its own mode back; a window that
    // never had full screen leaves it as it is.
    SDL_SetWindowFullscreen(window_, 0);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    created_ = false;
    width_ = 0;
    height_ = 0;
    viewport_ = Letterbox{};
    aspect_ = 0.0f;
    samples_ = 0;
    fullScreen_ = false;
    procedure_ = nullptr;
    window_ = nullptr;
    context_ = nullptr;
    title_.clear();
    return true;
}

void DemoWindow::swapBuffers() {
    if (window_) SDL_GL_SwapWindow(window_);
}

DemoWindow& theDemoWindow() {
    static DemoWindow window;
    return window;
}

}  // namespace kelm
