// The underwater layer's frame at a few times of its span, with the real data
// pack, at 1280 x 720: milliseconds per frame and, as counters, the fragments
// (in millions) that each of its passes draws, counted with occlusion queries.
// Reads the run folder of the build (bin/../run beside this program) or
// KELM_RUN_DIR. KELM_NO_SHORTCUTS=1 draws the longer way for comparison.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "bench/bench_gl_context.h"
#include "layers/layer_under_water.h"
#include "render/pass_meter.h"
#include "render/render_target.h"
#include "render/texture_manager.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// One occlusion query per pass; the samples that passed, summed by name.
class FragmentCount final : public kelm::PassMeter {
public:
    void pass(const char* name) override {
        if (open_) glEndQuery(GL_SAMPLES_PASSED);
        open_ = false;
        if (!name) return;
        ++calls_;
        GLuint q = 0;
        glGenQueries(1, &q);
        glBeginQuery(GL_SAMPLES_PASSED, q);
        queries_.push_back({name, q});
        open_ = true;
    }
    std::map<std::string, double> collect() {
        pass(nullptr);
        std::map<std::string, double> out;
        for (const auto& [name, q] : queries_) {
            GLuint samples = 0;
            glGetQueryObjectuiv(q, GL_QUERY_RESULT, &samples);
            out[name] += samples;
            glDeleteQueries(1, &q);
        }
        queries_.clear();
        return out;
    }

    int calls() const { return calls_; }

private:
    std::vector<std::pair<std::string, GLuint>> queries_;
    bool open_ = false;
    int calls_ = 0;
};

// Each pass finished on its own: milliseconds by name, summed over the frames.
class PassTime final : public kelm::PassMeter {
public:
    void pass(const char* name) override {
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        if (current_) ms_[current_] += std::chrono::duration<double, std::milli>(now - since_).count();
        current_ = name;
        since_ = now;
    }
    const std::map<std::string, double>& ms() const { return ms_; }

private:
    const char* current_ = nullptr;
    std::chrono::steady_clock::time_point since_;
    std::map<std::string, double> ms_;
};

bool enterRunFolder() {
    const char* given = std::getenv("KELM_RUN_DIR");
    std::filesystem::path dir = given ? std::filesystem::path(given)
                                      : std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "run";
    return std::filesystem::exists(dir / "data") && chdir(dir.c_str()) == 0;
}

void underWaterAt(benchmark::State& state, float time) {
    if (!enterRunFolder()) {
        state.SkipWithError("no run folder (build the data pack, or set KELM_RUN_DIR)");
        return;
    }
    kelm::bench::BenchGlContext context(kWidth, kHeight);
    if (!context.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    kelm::TextureManager textures;
    kelm::ControllerSet controllers;
    kelm::RenderTarget screen;
    screen.create({.width = kWidth, .height = kHeight});
    kelm::RenderTarget::setScreenTarget(&screen);
    {
        kelm::Layer_UnderWater layer;
        layer.load(textures, controllers);
        kelm::FrameTime ft;
        ft.time = time;
        ft.startTime = 128.0f;
        ft.frameDelta = 1.0f / 30.0f;
        layer.update(ft);
        auto frame = [&] {
            screen.bind();
            glClearColor(0.2f, 0.3f, 0.4f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            layer.draw();
            kelm::markPass(nullptr);
            screen.unbind();
        };
        FragmentCount count;
        kelm::setPassMeter(&count);
        frame();
        kelm::setPassMeter(nullptr);
        double total = 0.0;
        for (const auto& [name, samples] : count.collect()) {
            state.counters[name] = samples / 1e6;
            total += samples;
        }
        state.counters["all"] = total / 1e6;
        for (auto _ : state) {
            frame();
            glFinish();
        }
        // Then a few frames pass by pass, to see where the time goes.
        PassTime times;
        kelm::setPassMeter(&times);
        constexpr int kTimedFrames = 3;
        for (int i = 0; i < kTimedFrames; ++i) frame();
        kelm::setPassMeter(nullptr);
        for (const auto& [name, ms] : times.ms()) state.counters[name + " ms"] = ms / kTimedFrames;
    }
    kelm::RenderTarget::setScreenTarget(nullptr);
}

void BM_UnderWaterAt131(benchmark::State& state) { underWaterAt(state, 131.0f); }  // above, capturing
void BM_UnderWaterAt138(benchmark::State& state) { underWaterAt(state, 138.0f); }  // below, rippling
void BM_UnderWaterAt143(benchmark::State& state) { underWaterAt(state, 143.0f); }  // below, calm

}  // namespace

BENCHMARK(BM_UnderWaterAt131)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnderWaterAt138)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnderWaterAt143)->Unit(benchmark::kMillisecond)->UseRealTime();
