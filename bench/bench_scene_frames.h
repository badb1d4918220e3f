#pragma once
// The timed loop of the scene benchmarks: every frame clears the target and
// draws the whole scene at one time, finished before the next.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include "render/render_target.h"
#include "scene/scene_renderer.h"

namespace kelm::bench {

inline void drawSceneFrames(benchmark::State& state, RenderTarget& target, const Scene& scene, float time) {
    target.bind();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawScene(scene, time, false);
        glFinish();
    }
    target.unbind();
}

}  // namespace kelm::bench
