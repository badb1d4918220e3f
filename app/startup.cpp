#include "app/startup.h"

#include <sys/resource.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "anim/controller_set.h"
#include "app/benchmark_mode.h"
#include "app/capture_mode.h"
#include "app/command_line.h"
#include "app/demo.h"
#include "app/demo_window.h"
#include "app/display_dialog.h"
#include "app/gl_frame_host.h"
#include "app/loading_screen.h"
#include "app/settings.h"
#include "render/texture_manager.h"
#include "audio/music_stream.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "archive/protected_access.h"

namespace kelm {

namespace {

constexpr const char* kSettingsFile = "data/demo.ini";
constexpr float kAspect = 16.0f / 9.0f;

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
    window.create(width, height, kAspect, options.samples, fullScreen, demoWindowProcedure, "Kelm");

    // 5. and 6.
    const ProtectedAccessResult settings = protectedAccess(kSettingsFile, "r");
    ControllerSet controllers;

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
    // The images decode on a thread of their own while the loading screen sleeps.
    if (demo.textureManager()) demo.textureManager()->startPrefetch();
    demo.loadAll(window.windowHandle(), loadingScreen.get());
    std::size_t prefetched = 0;
    if (demo.textureManager()) {
        prefetched = demo.textureManager()->prefetchedTextures();
        demo.textureManager()->stopPrefetch();
    }
    host.setBeforePresentHook(nullptr);
    const double loadMs = 1000.0 * static_cast<double>(systemCounter().count() - loadStart) /
                          static_cast<double>(systemCounter().frequency());
    if (demo.state() != DemoState::Loaded) debugOutput("Kelm: a layer failed to load; the demo does not run\n");

    // 10. and 11.
    if (!automated) {
        const std::string soundtrack = readSettingString("MUSIC", "SOUNDTRACK", "");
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
    }
    const std::uint32_t startMs = options.startSeconds ? toMs(*options.startSeconds) : demo.firstStartMs();
    if (options.benchmark && status == 0) {
        benchmark = std::make_unique<FrameBenchmark>(demo);
        std::string error;
        if (!options.benchmarkTurns.empty() && !benchmark->takeTurns(options.benchmarkTurns, error)) {
            std::fprintf(stderr, "kelm: %s\n", error.c_str());
            demo.shutdown();
            status = 1;
        } else {
            demo.clock().setCounter(benchmark->counter());
            benchmark->begin(startMs);
            host.setAfterPresentHook([&] { benchmark->onAfterPresent(); });
            host.setLayerDrawHook([&](bool begins) { benchmark->onLayerDraw(begins); });
        }
    }

    // 13. The frame loop.
    demo.run(window.windowHandle(), startMs);
    // The driven counters and the hooks live in this function only.
    host.setBeforePresentHook(nullptr);
    host.setAfterPresentHook(nullptr);
    host.setLayerDrawHook(nullptr);
    demo.clock().setCounter(systemCounter());

    if (benchmark && demo.state() == DemoState::Running) {
        BenchmarkReport report = benchmark->report();
        report.width = window.width();
        report.height = window.height();
        report.samples = window.samples();
        const char* threads = std::getenv("LP_NUM_THREADS");
        report.rasterThreads = threads && *threads ? threads : "default";
        report.loadingMs = loadMs;
        report.loadingFrames = loadingFrames;
        report.loadingSleptMs = loadingCounter.sleptMs();
        report.loadingPrefetched = prefetched;
        benchmarkPostProcessing(demo, report.postProcessingMs, report.plainCopyMs);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        report.peakMemoryMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        printBenchmarkTable(report, stdout);
        if (!options.benchmarkJson.empty()) {
            std::FILE* json = std::fopen(options.benchmarkJson.c_str(), "w");
            if (json) writeBenchmarkJson(report, json);
            if (!json || std::fclose(json) != 0) {
                std::fprintf(stderr, "kelm: cannot write %s\n", options.benchmarkJson.c_str());
                status = 1;
            }
        }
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
