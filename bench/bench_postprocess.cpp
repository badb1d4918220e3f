// Cost of one post-processed frame (both phases) on the current GL driver, with
// the controllers at rest and with the blur chain running.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "anim/controller_set.h"
#include "bench/bench_gl_context.h"
#include "layers/layer_pp.h"
#include "render/texture_manager.h"

namespace {

// runFrames sets up a context, loads the post-processing layer into it, pins the blur controller
// to one value and times frames that end in glFinish. The two benchmarks differ only in that
// value, 0 or 0.5. The layer, controllers and textures sit in an inner block so that they are
// destroyed before the context.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;


void runFrames(benchmark::State& state, float blurFactor) {
    kelm::bench::BenchGlContext context(kWidth, kHeight);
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
            // One frame is two draw calls, one for each phase, so the pair must stay together.
            pp.draw();
            pp.draw();
            glFinish();
        }
        // Read after the loop, so it reports the blur passes of the last frame.
        state.counters["passes"] = pp.lastBlurPasses();
    }
}

void BM_PostprocessAtRest(benchmark::State& state) { runFrames(state, 0.0f); }
void BM_PostprocessBlurHalf(benchmark::State& state) { runFrames(state, 0.5f); }

}  // namespace

BENCHMARK(BM_PostprocessAtRest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostprocessBlurHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
