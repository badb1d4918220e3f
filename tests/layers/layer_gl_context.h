#pragma once
// GL test contexts for the layer tests.
//
// The video subsystem and the GL library are held open for the whole test
// process: otherwise each context's teardown unloads the driver, and the
// driver's own allocations then show up as leaks of unknown modules that no
// suppression can name. A failed context is made again: under Xvfb GLEW now
// and then finds no current GLX display on a fresh context.
#include <SDL2/SDL.h>

#include <memory>

#include "tests/support/gl_context.h"

namespace kelm::test {

inline void holdVideoForProcess() {
    static const bool held = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_LoadLibrary(nullptr);
        return true;
    }();
    (void)held;
}

inline std::unique_ptr<GlTestContext> makeLayerGlContext(int width, int height) {
    holdVideoForProcess();
    std::unique_ptr<GlTestContext> context;
    for (int attempt = 0; attempt < 4; ++attempt) {
        context.reset();
        context = std::make_unique<GlTestContext>(width, height);
        if (context->ok()) break;
    }
    return context;
}

}  // namespace kelm::test
