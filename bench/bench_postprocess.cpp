// Cost of one post-processed frame (both phases) on the current GL driver, with
// the controllers at rest and with the blur chain running.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "anim/controller_set.h"
#include "layers/layer_pp.h"
#include "render/texture_manager.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool ok = false;
    bool video = false;

    // Under Xvfb GLEW now and then finds no GLX display on a fresh context;
    // a second context works.
    Context() {
        for (int attempt = 0; attempt < 4 && !ok; ++attempt) {
            close();
            open();
        }
    }
    ~Context() { close(); }

    void open() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        video = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("kelm-bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return;
        gl = SDL_GL_CreateContext(window);
        if (!gl) return;
        glewExperimental = GL_TRUE;
        const GLenum glew = glewInit();
        ok = glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY;
        glGetError();
        glViewport(0, 0, kWidth, kHeight);
    }
    void close() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video = false;
        ok = false;
        gl = nullptr;
        window = nullptr;
    }
};

void runFrames(benchmark::State& state, float blurFactor) {
    Context context;
    if (!context.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    {
        kelm::TextureManager textures;
        kelm::ControllerSet controllers;
        kelm::Layer_PP pp(kWidth, kHeight);
        if (!pp.load(textures, controllers)) {
            state.SkipWithError("screen target not made");
            return;
        }
        kelm::Controller& blur = controllers.find("Postprocessor: blur factor");
        blur.addKey(0.0f, blurFactor);
        blur.evaluate(0.0f);
        for (auto _ : state) {
            pp.draw();
            pp.draw();
            glFinish();
        }
        state.counters["passes"] = pp.lastBlurPasses();
    }
}

void BM_PostprocessAtRest(benchmark::State& state) { runFrames(state, 0.0f); }
void BM_PostprocessBlurHalf(benchmark::State& state) { runFrames(state, 0.5f); }

}  // namespace

BENCHMARK(BM_PostprocessAtRest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostprocessBlurHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
