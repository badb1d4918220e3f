#include "app/gl_frame_host.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include "app/demo_window.h"
#include "app/frame_statistics.h"

namespace kelm {

namespace {
SDL_Window* presentWindow() {
    if (SDL_Window* w = theDemoWindow().windowHandle()) return w;
    return SDL_GL_GetCurrentWindow();
}
}  // namespace

void GlFrameHost::clearFrame() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlFrameHost::beginLayerDraw() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
}

void GlFrameHost::endLayerDraw() {
    // A layer may leave another matrix mode current; the push was on model-view.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void GlFrameHost::drawFrameStatistics(Demo& demo) { kelm::drawFrameStatistics(demo); }

void GlFrameHost::present() {
    if (beforePresent_) beforePresent_();
    if (SDL_Window* w = presentWindow()) SDL_GL_SwapWindow(w);
}

void GlFrameHost::saveScreenshot() { theDemoWindow().saveScreenshot(); }

void GlFrameHost::showCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void GlFrameHost::warpCursorToOrigin() {
    if (SDL_WarpMouseGlobal(0, 0) != 0) {
        if (SDL_Window* w = presentWindow()) SDL_WarpMouseInWindow(w, 0, 0);
    }
}

void GlFrameHost::loadIdentityModelView() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace kelm
