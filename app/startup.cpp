#include "app/startup.h"

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "app/audio_offset.h"
#include "app/benchmark_mode.h"
#include "app/capture_mode.h"
#include "app/command_line.h"
#include "app/demo.h"
#include "app/demo_window.h"
#include "app/display_dialog.h"
#include "app/gl_frame_host.h"
#include "app/headless_video.h"
#include "app/layer_warm_up.h"
#include "app/loading_screen_std.h"
#include "app/settings.h"
#include "app/video_render.h"
#include "audio/music_stream.h"
#include "archive/extraction_journal.h"
#include "archive/protected_access.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/hangup_signal.h"
#include "platform/message_box.h"
#include "platform/run_failures.h"

namespace kelm {

namespace {

constexpr const char* kSettingsFile = "data/demo.ini";
constexpr float kAspect = 16.0f / 9.0f;
constexpr int kSamples = 4;
// The run played, but without some of the files it needs.
constexpr int kStatusFilesFailed = 3;

MusicStream& theMusicStream() {
    static MusicStream music;
    return music;
}

std::uint32_t toMs(double seconds) { return static_cast<std::uint32_t>(seconds * 1000.0); }

// What runs that died left in the run folder, removed before anything is
// read: extracted copies that a later run would take for loose files, and the
// temporary files of saves cut short.
void removeLeftoversOfDeadRuns() {
    std::vector<std::string> notes;
    removeCopiesOfDeadRuns("data", notes);
    for (const char* folder : {"data", "editor"})
        for (const std::string& path : removeLeftoverTemporaryFiles(folder))
            notes.push_back(path + ": removed what an interrupted save left");
    for (const std::string& note : notes) warningOutput(note + "\n");
}

// Said once at the end: every file is named on a line of its own before.
int statusAfterFailedFiles(int status) {
    const std::size_t failed = fileFailureCount();
    if (failed == 0) return status;
    warningPrintf("Kelm: %zu file%s missing, damaged or not written (named above); the demo did not play as packed\n",
                  failed, failed == 1 ? "" : "s");
    return status != 0 ? status : kStatusFilesFailed;
}

int runSequence(const CommandLine& options, CompositionFunction composition) {
    // 1. and 2.: editor mode, then the display settings.
    const bool automated = !options.captureDir.empty() || options.benchmark || !options.renderPath.empty();
    int width = options.width.value_or(automated ? 1280 : 1920);
    int height = options.height.value_or(automated ? 720 : 1200);
    bool fullScreen = options.fullScreen.value_or(!automated);
    // Leaving is a normal end; a dialog nobody can see is a failure.
    bool shown = true;
    if (!options.noDialog && !showDisplayDialog(width, height, fullScreen, &shown)) return shown ? 0 : 1;
    installHangupHandler();

    Demo& demo = theDemo();
    DemoWindow& window = theDemoWindow();
    MusicStream& music = theMusicStream();
    // A bad output name or folder is told before anything is loaded.
    std::unique_ptr<VideoRender> render;
    if (!options.renderPath.empty()) {
        render = std::make_unique<VideoRender>(RenderRequest{options.renderPath, options.fps, options.quality}, demo,
                                               window);
        std::string error;
        if (!render->check(width, height, error)) {
            std::fprintf(stderr, "kelm: cannot render to %s: %s\n", options.renderPath.c_str(), error.c_str());
            return 1;
        }
    }
    if (!options.captureDir.empty() || render) chooseOffscreenVideoWithoutDisplay();
    GlFrameHost host;
    demo.setFrameHost(&host);

    // 3. Sound; automated runs need no device and follow the clock.
    if (!automated) music.initSound();

    // 4. The window.
    window.create(width, height, kAspect, kSamples, fullScreen, demoWindowProcedure, "Kelm");

    // 5. and 6.
    const ProtectedAccessResult settings = protectedAccess(kSettingsFile, "r");
    reportUnavailable(kSettingsFile, settings);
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
    // An author at the editor keeps working when the timeline runs out; an
    // end asked for, and the automated runs, end there.
    demo.setHoldAtEnd(options.editorMode && !automated && !options.endSeconds);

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
    if (demo.state() != DemoState::Loaded) warningOutput("Kelm: a layer failed to load; the demo does not run\n");

    // 10. and 11. A render reads the soundtrack itself.
    const std::string soundtrack = readSettingString("MUSIC", "SOUNDTRACK", "");
    if (!automated) {
        std::string warning;
        music.setLatencyOffsetMs(chosenAudioOffsetMs(options.audioOffsetMs, warning));
        if (!warning.empty()) warningOutput("kelm: " + warning + "\n");
        music.open(soundtrack.c_str());
    }
    music.setTimeMs(static_cast<std::int32_t>(demo.firstStartMs()));

    // 12. No setting is read after this point.
    if (settings.extracted) deleteExtractedCopy(kSettingsFile);

    int status = 0;
    // The frame loop's rule: a start of 0 is the schedule's first.
    const std::uint32_t firstMs = static_cast<std::int32_t>(startMs) > 0 ? startMs : demo.firstStartMs();
    if (!options.captureDir.empty()) {
        capture = std::make_unique<FrameCapture>(options.captureDir, options.fps, demo, window);
        std::string error;
        if (!capture->prepare(error)) {
            std::fprintf(stderr, "kelm: %s\n", error.c_str());
            demo.shutdown();
            status = 1;
        } else {
            demo.clock().setCounter(capture->counter());
            capture->begin(firstMs, demo.lastEndMs());
            host.setBeforePresentHook([&] { capture->onBeforePresent(); });
        }
    } else if (render) {
        std::string error;
        if (!render->begin(firstMs, demo.lastEndMs(), soundtrack, error)) {
            std::fprintf(stderr, "kelm: cannot render to %s: %s\n", options.renderPath.c_str(), error.c_str());
            demo.shutdown();
            render.reset();
            status = 1;
        } else {
            demo.clock().setCounter(render->counter());
            host.setBeforePresentHook([&] { render->onBeforePresent(); });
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
    if (render && !render->end()) status = 1;
    if (capture) {
        capture->end();
        std::fprintf(stderr, "capture: %llu frames written to %s\n",
                     static_cast<unsigned long long>(capture->framesWritten()), options.captureDir.c_str());
        if (capture->failed()) status = 1;
    }
    // A demo that never got past loading did not run, in every mode.
    if (demo.state() == DemoState::Created) status = 1;

    // An editor still open (the timeline ran out) must close while the
    // controller set exists: it writes the unsaved edits from it.
    if (demo.editor()) demo.shutdown();

    // 14. to 16.
    music.stop();
    music.close();
    window.destroy();
    demo.setFrameHost(nullptr);
    closeExtractionJournal();
    return statusAfterFailedFiles(status);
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
    if (!options.captureDir.empty() || options.benchmark || !options.renderPath.empty()) setAutomatedRun(true);
    if (options.verbose) setVerboseOutput(true);
    setSettingsPath(kSettingsFile);
    removeLeftoversOfDeadRuns();
    return runSequence(options, composition);
}

}  // namespace kelm
