// The editor's cost per frame at 1280 x 720 over a four-minute soundtrack:
// drawFrame with its rebuild (1001 curve samples, the decimated waveform,
// ruler and labels) and the panels, the same zoomed in with the beat grid,
// the fine ruler, a loop and the help overlay, and the timeline's arithmetic alone.
// And how far recorded keys land from the presses at 5, 30 and 60 frames a
// second: the real frame loop on a driven clock and a simulated sound card.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <algorithm>
#include <vector>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "app/frame_host.h"
#include "app/layer_base.h"
#include "app/performance_counter.h"
#include "audio/music_stream.h"
#include "bench/bench_gl_context.h"
#include "editor/editor.h"
#include "platform/key_codes.h"
#include "platform/message_queue.h"
#include "tests/audio/simulated_audio_device.h"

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
    explicit SoundtrackFolder(std::uint32_t seconds = kSeconds) {
        previous = std::filesystem::current_path();
        path = std::filesystem::temp_directory_path() / ("kelm-bench-editor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "editor");
        std::filesystem::create_directories(path / "data");
        std::filesystem::current_path(path);
        const std::uint32_t frames = kRate * seconds;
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
        for (int k = 0; k < 40; ++k) ctl.addKey(static_cast<float>(k) * 6.0f, static_cast<float>(k % 3) * 0.4f);
    }
}

// The mouse at a point of the unit square, as the window reports it.
void moveMouse(kelm::Editor& editor, float x, float y) {
    editor.handleMessage(nullptr, kelm::WM_MOUSEMOVE, 0,
                         kelm::packMousePosition(static_cast<int>(x * kWidth), static_cast<int>((1.0f - y) * kHeight)));
}

// drawFrame at 1280 x 720 over the busy controllers, the editor set up as `arrange` says.
template <typename Arrange>
void drawFrames(benchmark::State& state, Arrange arrange) {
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
    demo.init(controllers, music);
    {
        kelm::Editor editor(demo, kelm::glEditorHost());
        editor.setup();
        arrange(editor);
        for (auto _ : state) {
            glClear(GL_COLOR_BUFFER_BIT);
            editor.drawFrame();
            glFinish();
        }
    }
}

void BM_EditorDrawFrame(benchmark::State& state) {
    drawFrames(state, [](kelm::Editor& editor) {
        editor.selectSegment(3);
        moveMouse(editor, 0.4f, 0.3f);  // over the timeline: the cursor line
    });
}

// The same frame zoomed to 4 s, where the ruler shows tenths and hundredths
// and the beat grid its quarter beats, with a loop band, the value under the
// mouse and, for argument 1, the help overlay over it all.
void BM_EditorDrawFrameZoomed(benchmark::State& state) {
    drawFrames(state, [&](kelm::Editor& editor) {
        editor.timeline().beatGrid = kelm::BeatGrid::fromTempo(150.0, 0.0);
        editor.timeline().viewStart = 100 * kRate;
        editor.timeline().viewEnd = 104 * kRate;
        editor.timeline().loop.setStart(100.5f);
        editor.timeline().loop.setEnd(102.5f);
        editor.toggleGridSnap();
        moveMouse(editor, 0.4f, 0.3f);
        editor.showHelp(state.range(0) != 0);
    });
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

// What the recording benchmark's editor asks of the machine: no picture, and
// the messages' clock on the simulated time.
class BenchEditorHost : public kelm::EditorHost {
public:
    bool graphics() const override { return false; }
    kelm::EditorViewport viewport() override { return {0, 0, 1280, 720}; }
    short asyncKeyState(int) override { return 0; }
    kelm::UtcTime utcTime() override { return {2026, 1, 1, 0, 0, 0, 0}; }
    std::uint32_t tickCount() override { return ticks; }
    std::uint32_t messageTime() override { return kelm::messageTime(); }
    void tell(const std::string&) override {}
    std::uint32_t ticks = 1000;
};

class IdleLayer : public kelm::Layer_Base {
public:
    bool load(kelm::TextureManager&, kelm::ControllerSet&) override { return true; }
    void update(const kelm::FrameTime&) override {}
    void draw() override {}
    void release() override {}
};

// Presents one frame period each: the sound card plays it, space-bar presses
// falling into it are posted with their times (as SDL stamps its events), and
// the clocks move on.
class RecordingFrames : public kelm::FrameHost {
public:
    RecordingFrames(double fps, kelm::test::SimulatedAudioDevice& device, kelm::ManualCounter& counter,
                    BenchEditorHost& host, kelm::MusicStream& music, kelm::Demo& demo)
        : period_(1.0 / fps), device_(device), counter_(counter), host_(host), music_(music), demo_(demo) {
        // An author's taps: about a second apart, never on a frame boundary.
        for (double t = 1.0; t < 21.0; t += 1.0 + 0.0137 * std::fmod(t * 7.3, 3.0)) presses.push_back(t);
    }
    void clearFrame(bool) override {}
    void beginLayerDraw() override {}
    void endLayerDraw() override {}
    void drawFrameStatistics(kelm::Demo&) override {}
    void saveScreenshot() override {}
    void showCursor(bool) override {}
    void warpCursorToOrigin() override {}
    void loadIdentityModelView() override {}
    void present() override {
        ++frames_;
        const double start = now_;
        const double end = static_cast<double>(frames_) * period_;
        const double deviceStart = device_.seconds();
        device_.run(std::llround((end - start) * kRate), [&] {
            const double t = start + device_.seconds() - deviceStart;
            if (next_ < presses.size() && t >= presses[next_]) {
                heard.push_back(music_.timeSeconds());
                kelm::postMessage({kelm::WM_KEYDOWN, kelm::VK_SPACE, 1, ticksAt(t)});
                kelm::postMessage({kelm::WM_KEYUP, kelm::VK_SPACE, 0xC0000001, ticksAt(t + 0.05)});
                ++next_;
            }
        });
        now_ = end;
        counter_.advance(std::llround(end * 1e6) - std::llround(start * 1e6));
        host_.ticks = ticksAt(end);
        // The press is seen at the next frame's start: where the key went before.
        while (seen.size() < heard.size()) seen.push_back(music_.timeSeconds());
        if (frames_ == 1) {
            auto* editor = dynamic_cast<kelm::Editor*>(demo_.editor());
            if (editor) editor->switchRecordMode();
        }
        if (next_ == presses.size() && now_ > presses.back() + 0.5) demo_.shutdown();
    }
    static std::uint32_t ticksAt(double t) { return 1000u + static_cast<std::uint32_t>(std::llround(t * 1000.0)); }

    std::vector<double> presses;
    std::vector<double> heard;  // the music's position at each press
    std::vector<double> seen;   // ... at the frame that first sees it

private:
    double period_;
    kelm::test::SimulatedAudioDevice& device_;
    kelm::ManualCounter& counter_;
    BenchEditorHost& host_;
    kelm::MusicStream& music_;
    kelm::Demo& demo_;
    int frames_ = 0;
    double now_ = 0.0;
    std::size_t next_ = 0;
};

kelm::Demo* g_recordingDemo = nullptr;
BenchEditorHost* g_recordingHost = nullptr;

// Counters: the error of the recorded keys against the music's position at
// each press, mean and worst, in milliseconds; and the worst error of taking
// the frame in which the press is first seen, for comparison.
void BM_RecordedKeyError(benchmark::State& state) {
    const double fps = static_cast<double>(state.range(0));
    SoundtrackFolder folder(24);
    double meanMs = 0, worstMs = 0, frameWorstMs = 0;
    for (auto _ : state) {
        kelm::clearMessageQueue();
        kelm::ControllerSet controllers;
        kelm::Controller& beat = controllers.find("beat");
        kelm::test::SimulatedAudioDevice device;
        kelm::MusicStream music(device);
        kelm::ManualCounter counter(1000000);
        BenchEditorHost host;
        kelm::Demo demo;
        g_recordingDemo = &demo;
        g_recordingHost = &host;
        demo.clock().setCounter(counter);
        demo.init(controllers, music, [](kelm::Demo& d) -> std::unique_ptr<kelm::DemoEditor> {
            return std::make_unique<kelm::Editor>(d, *g_recordingHost);
        });
        if (!music.open("editor/soundtrack.wav")) {
            state.SkipWithError("the soundtrack does not play");
            return;
        }
        IdleLayer layer;
        demo.addLayer(&layer, "idle");
        demo.scheduleLayer("idle", 1, 0, 24000);
        RecordingFrames frames(fps, device, counter, host, music, demo);
        demo.setFrameHost(&frames);
        demo.setMessageProcedure([](kelm::WindowHandle w, std::uint32_t m, kelm::WordParam wp, kelm::LongParam lp) {
            return g_recordingDemo->windowProcedure(w, m, wp, lp);
        });
        demo.loadAll(nullptr, nullptr);
        demo.run(nullptr, 0);
        if (beat.keyCount() != frames.heard.size()) {
            state.SkipWithError("a press was not recorded");
            return;
        }
        double sum = 0;
        worstMs = frameWorstMs = 0;
        for (unsigned i = 0; i < beat.keyCount(); ++i) {
            const double e = std::fabs(beat.keyTime(i) - frames.heard[i]) * 1000.0;
            sum += e;
            worstMs = std::max(worstMs, e);
            frameWorstMs = std::max(frameWorstMs, std::fabs(frames.seen[i] - frames.heard[i]) * 1000.0);
        }
        meanMs = sum / beat.keyCount();
        demo.setFrameHost(nullptr);
        demo.setMessageProcedure(nullptr);
    }
    state.counters["error_mean_ms"] = meanMs;
    state.counters["error_worst_ms"] = worstMs;
    state.counters["frame_seen_worst_ms"] = frameWorstMs;
}

}  // namespace

BENCHMARK(BM_RecordedKeyError)->Arg(5)->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorDrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EditorDrawFrameZoomed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EditorTimelineArithmetic)->Unit(benchmark::kMillisecond)->UseRealTime();
