#include "app/startup.h"

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "anim/controller_set.h"
#include "app/audio_offset.h"
#include "app/benchmark_mode.h"
#include "app/capture_mode.h"
#include "app/command_line.h"
#include "app/demo.h"
#include "app/demo_window.h"
#include "app/display_dialog.h"
#include "app/gl_frame_host.h"
#include "app/layer_warm_up.h"
#include "app/loading_screen.h"
#include "app/settings.h"
#include "audio/music_stream.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "archive/protected_access.h"

namespace kelm {

namespace {

constexpr const char* kSettingsFile = "data/demo.ini";
constexpr float kAspect = 16.0f / 9.0f;
constexpr int kSamples = 4;

MusicStream& theMusicStream() {
    static MusicStream music;
    return music;
}

std::uint32_t toMs(double seconds) { return static_cast<std::uint32_t>(seconds * 1000.0); }

int runSequence(const CommandLine& options, CompositionFunction composition) {
    // 1. and 2.: editor mode, then the display settings.
    const bool automated = !options.captureDir.empty() || options.benchmark;
    int width = options.width.value_or(automated ? 1280 : 1920);
    int height = options.height.value_or(automated ? 720 : 1200);
    bool fullScreen = options.fullScreen.value_or(!automated);
    // Leaving is a normal end; a dialog nobody can see is a failure.
    bool shown = true;
    if (!options.noDialog && !showDisplayDialog(width, height, fullScreen, &shown)) return shown ? 0 : 1;

    Demo& demo = theDemo();
    DemoWindow& window = theDemoWindow();
    MusicStream& music = theMusicStream();
    GlFrameHost host;
    demo.setFrameHost(&host);

    // 3. Sound; automated runs need no device and follow the clock.
    if (!automated) music.initSound();

    // 4. The window.
    window.create(width, height, kAspect, kSamples, fullScreen, demoWindowProcedure, "Kelm");

    // 5. and 6.
    const ProtectedAccessResult settings = protectedAccess(kSettingsFile, "r");
    ControllerSet controllers;
    // The track decodes while the layers load, so that opening it after the
    // loading phase does not hold the last loading frame on screen.
    if (!automated) music.prefetch(readSettingString("MUSIC", "SOUNDTRACK", "").c_str());

    // 7. to 9.
    demo.init(controllers, music, options.editorMode);
    // Every size-dependent target follows the window's real drawable.
    if (window.created()) {
        width = window.width();
        height = window.height();
    }
    composition(demo, width, height);
    if (options.endSeconds) demo.limitEndMs(toMs(*options.endSeconds));

    std::unique_ptr<FrameCapture> capture;
    std::unique_ptr<FrameBenchmark> benchmark;
    SleepMeasuringCounter loadingCounter;
    if (options.benchmark) demo.clock().setCounter(loadingCounter);
    const std::uint64_t loadStart = systemCounter().count();

    std::uint64_t loadingFrames = 0;
    if (options.benchmark) host.setBeforePresentHook([&] { ++loadingFrames; });
    auto loadingScreen = std::make_unique<LoadingScreen_STD>();
    demo.loadAll(window.windowHandle(), loadingScreen.get());
    const std::uint32_t startMs = options.startSeconds ? toMs(*options.startSeconds) : demo.firstStartMs();
    warmUpLayers(demo, startMs);
    host.setBeforePresentHook(nullptr);
    const double loadMs = 1000.0 * static_cast<double>(systemCounter().count() - loadStart) /
                          static_cast<double>(systemCounter().frequency());
    if (demo.state() != DemoState::Loaded) debugOutput("Kelm: a layer failed to load; the demo does not run\n");

    // 10. and 11.
    if (!automated) {
        const std::string soundtrack = readSettingString("MUSIC", "SOUNDTRACK", "");
        std::string warning;
        music.setLatencyOffsetMs(chosenAudioOffsetMs(options.audioOffsetMs, warning));
        if (!warning.empty()) std::fprintf(stderr, "kelm: %s\n", warning.c_str());
        music.open(soundtrack.c_str());
    }
    music.setTimeMs(static_cast<std::int32_t>(demo.firstStartMs()));

    // 12. No setting is read after this point.
    if (settings.extracted) deleteFile(kSettingsFile);

    int status = 0;
    if (!options.captureDir.empty()) {
        capture = std::make_unique<FrameCapture>(options.captureDir, options.fps, demo, window);
        std::string error;
        if (!capture->prepare(error)) {
            std::fprintf(stderr, "kelm: %s\n", error.c_str());
            demo.shutdown();
            status = 1;
        } else {
            demo.clock().setCounter(capture->counter());
            host.setBeforePresentHook([&] { capture->onBeforePresent(); });
        }
    } else if (options.benchmark) {
        benchmark = std::make_unique<FrameBenchmark>(demo);
        demo.clock().setCounter(benchmark->counter());
        benchmark->begin();
        host.setBeforePresentHook([&] { benchmark->onBeforePresent(); });
    }

    // 13. The frame loop.
    demo.run(window.windowHandle(), startMs);
    // The driven counters and the hooks live in this function only.
    host.setBeforePresentHook(nullptr);
    demo.clock().setCounter(systemCounter());

    if (benchmark && demo.state() == DemoState::Running) {
        std::printf("Benchmark at %d x %d\n", window.width(), window.height());
        benchmark->printTable(stdout);
        const double framesMs = 10.0 * static_cast<double>(loadingFrames);
        std::printf("loading phase: %.0f ms for %llu frames of 10 ms (%.0f ms; %.0f ms slept), %.0f ms beyond them\n",
                    loadMs, static_cast<unsigned long long>(loadingFrames), framesMs, loadingCounter.sleptMs(),
                    loadMs - framesMs);
        benchmarkPostProcessing(demo, stdout);
    }
    if (capture) {
        std::fprintf(stderr, "capture: %llu frames written to %s\n",
                     static_cast<unsigned long long>(capture->framesWritten()), options.captureDir.c_str());
        if (capture->failed()) status = 1;
    }
    if (automated && demo.state() == DemoState::Created) status = 1;

    // An editor still open (the timeline ran out) must close while the
    // controller set exists: it writes the unsaved edits from it.
    if (demo.editor()) demo.shutdown();

    // 14. to 16.
    music.stop();
    music.close();
    window.destroy();
    demo.setFrameHost(nullptr);
    return status;
}

}  // namespace

int programMain(int argc, char** argv, CompositionFunction composition) {
    std::setlocale(LC_NUMERIC, "C");
    CommandLine options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "kelm: %s\n%s", error.c_str(), usageText());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (!options.captureDir.empty() || options.benchmark) setAutomatedRun(true);
    setSettingsPath(kSettingsFile);
    return runSequence(options, composition);
}

}  // namespace kelm
