#include "app/gl_frame_host.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "app/demo_window.h"
#include "app/frame_statistics.h"
#include "render/draw_shortcuts.h"

namespace kelm {

namespace {
SDL_Window* presentWindow() {
    if (SDL_Window* w = theDemoWindow().windowHandle()) return w;
    return SDL_GL_GetCurrentWindow();
}
}  // namespace

void GlFrameHost::clearFrame(bool viewportPainted) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    const DemoWindow& window = theDemoWindow();
    if (!viewportPainted || !window.created() || !takeShortcut(Shortcut::SamePixels)) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }
    // Only the letterbox bars. Nothing drawn on the window tests or writes
    // depth or stencil (the post-processing turns the depth test off before it
    // paints the viewport, and nothing after it turns it on), so what those
    // buffers hold never shows.
    const Letterbox& v = window.viewport();
    glEnable(GL_SCISSOR_TEST);
    const int bars[4][4] = {{0, 0, window.width(), v.y},
                            {0, v.y + v.height, window.width(), window.height() - v.y - v.height},
                            {0, v.y, v.x, v.height},
                            {v.x + v.width, v.y, window.width() - v.x - v.width, v.height}};
    for (const auto& b : bars) {
        if (b[2] <= 0 || b[3] <= 0) continue;
        glScissor(b[0], b[1], b[2], b[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

void GlFrameHost::beginLayerDraw() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    if (layerDraw_) layerDraw_(true);
}

void GlFrameHost::endLayerDraw() {
    if (layerDraw_) layerDraw_(false);
    // A layer may leave another matrix mode current; the push was on model-view.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void GlFrameHost::drawFrameStatistics(Demo& demo) {
    kelm::drawFrameStatistics(demo);
    statisticsShown_ = true;
    titleChanged_ = true;
}

void GlFrameHost::present() {
    if (beforePresent_) beforePresent_();
    if (SDL_Window* w = presentWindow()) SDL_GL_SwapWindow(w);
    if (afterPresent_) afterPresent_();
    // F10 let go: the statistics' rate leaves the title again.
    if (titleChanged_ && !statisticsShown_) {
        const DemoWindow& window = theDemoWindow();
        if (window.windowHandle()) SDL_SetWindowTitle(window.windowHandle(), window.title().c_str());
        titleChanged_ = false;
    }
    statisticsShown_ = false;
}

void GlFrameHost::saveScreenshot() { theDemoWindow().saveScreenshot(); }

void GlFrameHost::showCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void GlFrameHost::warpCursorToOrigin() {
    if (SDL_WarpMouseGlobal(0, 0) != 0) {
        if (SDL_Window* w = presentWindow()) SDL_WarpMouseInWindow(w, 0, 0);
    }
}

bool GlFrameHost::followWindowSize(int& width, int& height) {
    DemoWindow& window = theDemoWindow();
    if (!window.followDrawableSize()) return false;
    width = window.width();
    height = window.height();
    return true;
}

void GlFrameHost::loadIdentityModelView() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace kelm
