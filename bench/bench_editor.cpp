// The editor's cost per frame at 1280 x 720 over a four-minute soundtrack:
// drawFrame with its rebuild (1001 curve samples, the decimated waveform,
// ruler and labels) and the panels, and the timeline's arithmetic alone.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "audio/music_stream.h"
#include "bench/bench_gl_context.h"
#include "editor/editor.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kSeconds = 240;

void put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A folder with editor/soundtrack.wav made the working directory.
struct SoundtrackFolder {
    SoundtrackFolder() {
        previous = std::filesystem::current_path();
        path = std::filesystem::temp_directory_path() / ("kelm-bench-editor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "editor");
        std::filesystem::create_directories(path / "data");
        std::filesystem::current_path(path);
        const std::uint32_t frames = kRate * kSeconds;
        std::string wav = "RIFF";
        put(wav, 36 + frames * 4, 4);
        wav += "WAVEfmt ";
        put(wav, 16, 4);
        put(wav, 1, 2);
        put(wav, 2, 2);
        put(wav, kRate, 4);
        put(wav, kRate * 4, 4);
        put(wav, 4, 2);
        put(wav, 16, 2);
        wav += "data";
        put(wav, frames * 4, 4);
        wav.reserve(wav.size() + frames * 4);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const auto s = static_cast<std::int16_t>(20000.0 * std::sin(i * 0.01) * std::sin(i * 0.00001));
            put(wav, static_cast<std::uint16_t>(s), 2);
            put(wav, static_cast<std::uint16_t>(s), 2);
        }
        std::ofstream("editor/soundtrack.wav", std::ios::binary) << wav;
    }
    ~SoundtrackFolder() {
        std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path, previous;
};

// Forty keys over the four minutes, as a busy controller of the demo has.
void fillControllers(kelm::ControllerSet& set) {
    for (int c = 0; c < 17; ++c) {
        kelm::Controller& ctl = set.find("Postprocessor: controller " + std::to_string(c));
        for (int k = 0; k < 40; ++k) ctl.addKey(k * 6.0f, (k % 3) * 0.4f);
    }
}

void BM_EditorDrawFrame(benchmark::State& state) {
    SoundtrackFolder folder;
    kelm::bench::BenchGlContext context(kWidth, kHeight);
    if (!context.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    kelm::ControllerSet controllers;
    fillControllers(controllers);
    kelm::MusicStream music;
    kelm::Demo demo;
    demo.init(controllers, music, false);
    {
        kelm::Editor editor(demo, kelm::glEditorHost());
        editor.setup();
        editor.selectedSegment = 3;
        editor.cursorLineVisible = true;
        for (auto _ : state) {
            glClear(GL_COLOR_BUFFER_BIT);
            editor.drawFrame();
            glFinish();
        }
    }
}

void BM_EditorTimelineArithmetic(benchmark::State& state) {
    SoundtrackFolder folder;
    kelm::EditorTimeline timeline(false);
    timeline.loadWave("editor/soundtrack.wav");
    kelm::ControllerSet controllers;
    fillControllers(controllers);
    timeline.controller = controllers.controllerAt(0);
    for (auto _ : state) {
        timeline.rebuild();
        benchmark::DoNotOptimize(timeline.curveY.data());
    }
}

}  // namespace

BENCHMARK(BM_EditorDrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EditorTimelineArithmetic)->Unit(benchmark::kMillisecond)->UseRealTime();
