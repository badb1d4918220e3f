// Cost of the maker logo section's layers at 1280 x 720 on the current GL
// driver: the logo layer mid-drawing (pen, wipe, glows and flare all busy),
// and the logo particle field's 4000 billboards with the darkening pass.
// Run from a run directory (build/run) so the data pack's images load.
#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "anim/controller_set.h"
#include "bench/bench_gl_context.h"
#include "layers/layer_anim_logo_particle_effect.h"
#include "layers/layer_star_background.h"
#include "layers/layer_vexlor_logo.h"
#include "platform/debug_output.h"
#include "render/render_target.h"
#include "render/texture_manager.h"

namespace {

// Each benchmark hands runLayer a layer type and a prepare function and gets the time of one
// cleared, drawn and finished frame. runLayer fixes the order: GL context, textures and
// controllers, an off-screen screen target, layer load, prepare, then the timed loop. Controllers
// and layer time are set in prepare, before timing starts, and the loop calls no update, so time
// stands still between frames. The textures and the target live in an inner block and are gone
// before the context is.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Leaves the controller with a single key and evaluates it there, which fixes its value for the
// run. Old keys go first because layer.load has already run and may have added its own.
void setValue(kelm::ControllerSet& set, const char* name, float value) {
    kelm::Controller& c = set.find(name);
    c.clearKeys();
    c.addKey(0.0f, value);
    c.evaluate(0.0f);
}

void identityCamera() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

template <class Layer, class Prepare>
void runLayer(benchmark::State& state, Prepare prepare, void (*camera)() = identityCamera) {
    kelm::bench::BenchGlContext context(kWidth, kHeight);
    if (!context.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    kelm::setDebugOutputListener([](const char*) {});
    {
        kelm::TextureManager textures;
        kelm::ControllerSet controllers;
        kelm::RenderTarget screen;
        screen.create({.width = kWidth, .height = kHeight});
        kelm::RenderTarget::setScreenTarget(&screen);
        // One layer per template instantiation lives on across calls, and both particle benchmarks
        // share theirs because prepareParticles gives them the same template types. load therefore
        // runs on each call, with that call's new textures and controllers.
        static Layer layer;
        layer.load(textures, controllers);
        prepare(controllers, layer);
        for (auto _ : state) {
            screen.bind();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            camera();
            layer.draw();
            screen.unbind();
            // Waits until the driver has completed the frame; without it the loop would mostly
            // time the queuing of commands.
            glFinish();
        }
        // The registered pointer refers to a local, so it is cleared before screen is destroyed.
        kelm::RenderTarget::setScreenTarget(nullptr);
    }
    kelm::setDebugOutputListener(nullptr);
}

void BM_VexlorLogoMidway(benchmark::State& state) {
    runLayer<kelm::Layer_VexlorLogo>(state, [](kelm::ControllerSet& c, kelm::Layer_VexlorLogo& layer) {
        setValue(c, "vexlor-logo", 0.6f);
        setValue(c, "vexlor-blurglow", 0.5f);
        setValue(c, "vexlor-overlay alpha", 1.0f);
        setValue(c, "vexlor-lensflar pos", 0.5f);
        kelm::FrameTime t;
        t.time = 17.0f;
        layer.update(t);
    });
}

void BM_StarBackground(benchmark::State& state) {
    runLayer<kelm::Layer_StarBackground>(state, [](kelm::ControllerSet& c, kelm::Layer_StarBackground& layer) {
        setValue(c, "starfield-transparency", 0.6f);
        kelm::FrameTime t;
        t.time = 17.0f;
        layer.update(t);
    });
}

void prepareParticles(kelm::ControllerSet& c, kelm::Layer_AnimLogoParticleEffect& layer) {
    setValue(c, "Zquintrel-Fade Out", 0.2f);
    kelm::FrameTime t;
    t.time = 60.0f;
    t.startTime = 51.254f;
    layer.update(t);
}

void BM_LogoParticles4000(benchmark::State& state) {
    runLayer<kelm::Layer_AnimLogoParticleEffect>(state, prepareParticles);
}

// The particles draw in the scene's camera; a wide view from outside the cube
// shows the whole field.
void BM_LogoParticlesInCamera(benchmark::State& state) {
    runLayer<kelm::Layer_AnimLogoParticleEffect>(state, prepareParticles, [] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The eye is about 912 units from the origin, where 45 degrees covers some 756 units of
        // height; 1.777 is 1280 / 720.
        gluPerspective(45.0, 1.777, 1.0, 3000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0.0, 150.0, 900.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    });
}

}  // namespace

BENCHMARK(BM_VexlorLogoMidway)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StarBackground)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogoParticles4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogoParticlesInCamera)->Unit(benchmark::kMillisecond)->UseRealTime();
