#pragma once
// A hidden window with a current GL 2.1 context for the benchmarks that draw.
#include <GL/glew.h>
#include <SDL2/SDL.h>

namespace kelm::bench {

struct BenchGlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool ok = false;

    BenchGlContext(int width, int height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("kelm-bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return;
        gl = SDL_GL_CreateContext(window);
        if (!gl) return;
        glewExperimental = GL_TRUE;
        const GLenum glew = glewInit();
        // GLEW sometimes misses the GLX display after the core entry points are
        // already loaded; only those are needed here.
        ok = glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY;
        glGetError();
        glViewport(0, 0, width, height);
    }
    ~BenchGlContext() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    BenchGlContext(const BenchGlContext&) = delete;
    BenchGlContext& operator=(const BenchGlContext&) = delete;
};

}  // namespace kelm::bench
