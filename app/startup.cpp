#include "app/startup.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <system_error>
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
#include "app/run_folder_choice.h"
#include "settings/settings.h"
#include "video/partial_file.h"
#include "video/piece_plan.h"
#include "app/video_render.h"
#include "app/video_render_jobs.h"
#include "app/video_render_join.h"
#include "app/view_scene_mode.h"
#include "render/texture_manager.h"
#include "reload/live_reload.h"
#include "audio/music_stream.h"
#include "archive/extraction_journal.h"
#include "archive/protected_access.h"
#include "archive/run_folder_lock.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "platform/run_activity.h"
#include "platform/run_failures.h"
#include "platform/run_folder.h"
#include "platform/run_signals.h"

namespace kelm {

namespace {

constexpr const char* kSettingsFile = "data/demo.ini";
constexpr float kAspect = 16.0f / 9.0f;
// The run played, but without some of the files it needs.
constexpr int kStatusFilesFailed = 3;


MusicStream& theMusicStream() {
    static MusicStream music;
    return music;
}

std::uint32_t toMs(double seconds) { return static_cast<std::uint32_t>(seconds * 1000.0); }

// This run's command line and the folder it started in, for --jobs to run
// the pieces with.
std::vector<std::string>& pieceCommandLine() {
    static std::vector<std::string> arguments;
    return arguments;
}
std::string& pieceStartFolder() {
    static std::string folder;
    return folder;
}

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
    warningPrintf("Kelm: %zu failure%s named above (files missing, damaged, refused or not written, settings "
                  "refused); the demo did not play as packed\n",
                  failed, failed == 1 ? "" : "s");
    return status != 0 ? status : kStatusFilesFailed;
}

struct DisplayChoice {
    int width = 0;
    int height = 0;
    bool fullScreen = false;
};

// One run from the chosen display settings to the exit. Each step is a call
// into another part of the program; the order and the few decisions between
// them are what this class holds; its members live for the whole run.
class StartupSequence {
public:
    StartupSequence(const CommandLine& options, const ProgramParts& parts, bool automated,
                    const DisplayChoice& display, RunFolderLock& folderLock)
        : options_(options),
          parts_(parts),
          automated_(automated),
          folderLock_(folderLock),
          width_(display.width),
          height_(display.height),
          fullScreen_(display.fullScreen) {}

    // Memory that runs out anywhere ends the run with a line that says so
    // and what it was doing; the editor's unsaved edits are kept if they can be.
    int run() {
        try {
            return runSteps();
        } catch (const std::bad_alloc&) {
            return outOfMemory("");
        } catch (const std::system_error& e) {
            // A thread that cannot be started for want of memory.
            if (e.code() != std::errc::resource_unavailable_try_again && e.code() != std::errc::not_enough_memory)
                throw;
            return outOfMemory(std::string(" (") + e.what() + ")");
        }
    }

private:
    int runSteps() {
        int status = 0;
        if (!checkRenderOutput()) return 1;
        if (options_.join || options_.jobs) return renderPieces();
        if (!checkOutputs()) return 1;
        setRunActivity("creating the window and its OpenGL context");
        openWindowAndSound();
        // Every layer draws with OpenGL 2.0: without a context there is no
        // demo to run, and loading would call entry points never loaded.
        if (!window_.created()) {
            std::fprintf(stderr, "kelm: no OpenGL 2.0 context could be made (the line above says why); nothing can be drawn\n");
            shutDown();
            return 1;
        }
        setRunActivity("reading the settings and the controllers and creating the layers");
        composeDemo();
        setRunActivity("loading the layers");
        loadLayers();
        setRunActivity("opening the music");
        startMusic();
        // The settings file's extracted copy goes (one that lay there before
        // stays): no setting is read after this point.
        if (settings_.extracted) deleteExtractedCopy(kSettingsFile);
        // The demo writes nothing more in the run folder (a screenshot is a
        // new file of its own); the editor keeps it until it closes, and a
        // run that comes to the folder need not wait for it.
        if (options_.editorMode)
            folderLock_.note(RunFolderUse::Editing);
        else
            folderLock_.release();
        if (!beginMode()) status = 1;
        watchDataFiles();
        setRunActivity("playing the demo");
        playFrames();
        setRunActivity("ending the run");
        if (!reportModes()) status = 1;
        if (stoppedBySignal()) status = 1;
        // A demo that never got past loading did not run, in every mode.
        if (demo_.state() == DemoState::Created) status = 1;
        shutDown();
        return statusAfterFailedFiles(status);
    }

    int outOfMemory(const std::string& detail) {
        std::fprintf(stderr, "kelm: out of memory while %s%s\n", runActivity(), detail.c_str());
        try {
            if (demo_.state() != DemoState::Stopped) demo_.shutdown();
            shutDown();
        } catch (const std::exception&) {
            // Nothing more can be kept.
        }
        return 1;
    }

    RenderRequest renderRequest() const {
        RenderRequest r;
        r.path = options_.renderPath;
        r.fps = options_.fps;
        r.format = options_.videoFormat;
        r.startSeconds = options_.startSeconds;
        r.endSeconds = options_.endSeconds;
        r.pieces = options_.pieces;
        r.piece = options_.piece;
        return r;
    }

    // A bad output name or folder is told before anything is loaded.
    bool checkRenderOutput() {
        if (options_.renderPath.empty()) return true;
        RenderRequest request = renderRequest();
        // --jobs: what its first piece would be asked.
        if (options_.jobs) request.piece = 1;
        render_ = std::make_unique<VideoRender>(request, demo_, window_);
        std::string error;
        if (!options_.join && !render_->check(width_, height_, error)) {
            std::fprintf(stderr, "kelm: cannot render to %s: %s\n", options_.renderPath.c_str(), error.c_str());
            return false;
        }
        // What killed renders left: of the output, and of this piece.
        std::vector<std::string> abandoned = PartialFile::removeAbandoned(options_.renderPath);
        if (options_.piece)
            for (const std::string& path :
                 PartialFile::removeAbandoned(piecePath(options_.renderPath, options_.piece, options_.pieces)))
                abandoned.push_back(path);
        for (const std::string& path : abandoned)
            warningOutput("render: removed " + path + ", which a render that did not finish left\n");
        return true;
    }

    // The capture's folder and the benchmark's file, before anything is
    // loaded: a name that cannot take the output is told at once.
    bool checkOutputs() {
        std::string error;
        if (!options_.captureDir.empty()) {
            capture_ = std::make_unique<FrameCapture>(options_.captureDir, options_.fps, demo_, window_);
            if (!capture_->prepare(error)) {
                std::fprintf(stderr, "kelm: %s\n", error.c_str());
                capture_.reset();
                return false;
            }
        }
        if (!options_.benchmarkJson.empty() && !canWriteFileAtomically(options_.benchmarkJson, error)) {
            std::fprintf(stderr, "kelm: cannot write %s: %s\n", options_.benchmarkJson.c_str(), error.c_str());
            return false;
        }
        return true;
    }

    // --jobs renders the pieces in processes of their own; then, as
    // --join, they are joined here with the settings' soundtrack.
    int renderPieces() {
        render_.reset();
        const RenderRequest request = renderRequest();
        if (options_.jobs) {
            // Each piece's process takes the run folder while it loads.
            folderLock_.release();
            if (!renderPiecesInJobs(request, options_.jobs, PieceCommand{pieceCommandLine(), pieceStartFolder()},
                                    options_.keepPieces)) return 1;
            std::string error;
            if (!folderLock_.acquire(RunFolderLockDesc{}, error)) {
                std::fprintf(stderr, "kelm: %s\n", error.c_str());
                return 1;
            }
        }
        settings_ = protectedAccess(kSettingsFile, "r");
        reportUnavailable(kSettingsFile, settings_);
        JoinOptions join{width_, height_, readablePath(readSettingString("MUSIC", "SOUNDTRACK", "")),
                         options_.keepPieces};
        if (settings_.extracted) deleteExtractedCopy(kSettingsFile);
        folderLock_.release();
        const bool ok = joinRenderPieces(request, join);
        closeExtractionJournal();
        return statusAfterFailedFiles(ok ? 0 : 1);
    }

    // The sound library (automated runs need no device and follow the
    // clock), then the window and its context, which the frame host draws on;
    // capture and render draw off-screen where there is no display.
    void openWindowAndSound() {
        if (!options_.captureDir.empty() || render_) chooseOffscreenVideoWithoutDisplay();
        demo_.setFrameHost(&host_);
        if (!automated_) music_.initSound();
        window_.create(width_, height_, kAspect, options_.samples, fullScreen_, demoWindowProcedure, "Kelm");
    }

    // The settings file made available, the demo initialised (it reads the
    // controllers and, in editor mode, makes the editor) and every layer
    // created, registered and scheduled.
    void composeDemo() {
        settings_ = protectedAccess(kSettingsFile, "r");
        reportUnavailable(kSettingsFile, settings_);
        // The track decodes while the layers load, so that opening it after the
        // loading phase does not hold the last loading frame on screen.
        if (!automated_) music_.prefetch(readSettingString("MUSIC", "SOUNDTRACK", "").c_str());
        demo_.init(controllers_, music_, options_.editorMode ? parts_.editor : nullptr);
        // Every size-dependent target follows the window's real drawable.
        if (window_.created()) {
            width_ = window_.width();
            height_ = window_.height();
        }
        parts_.composition(demo_, width_, height_);
        if (options_.endSeconds) limitEnd(toMs(*options_.endSeconds));
        // An author at the editor keeps working when the timeline runs out; an
        // end asked for, and the automated runs, end there.
        demo_.setHoldAtEnd(options_.editorMode && !automated_ && !options_.endSeconds);
    }

    // An end past the timeline's is the timeline's, and said so.
    void limitEnd(std::uint32_t endMs) {
        if (endMs > demo_.lastEndMs() && !demo_.schedule().empty())
            std::fprintf(stderr, "kelm: --end %.3f s lies past the end of the timeline; ending at %.3f s\n",
                         endMs / 1000.0, demo_.lastEndMs() / 1000.0);
        demo_.limitEndMs(endMs);
    }

    // The loading phase behind the loading screen, then each layer warmed up
    // at the start time; a benchmark counts its frames and sleeps.
    void loadLayers() {
        if (options_.benchmark) demo_.clock().setCounter(loadingCounter_);
        const std::uint64_t loadStart = systemCounter().count();
        if (options_.benchmark) host_.setBeforePresentHook([this] { ++loadingFrames_; });
        loadingScreen_ = std::make_unique<LoadingScreen_STD>();
        // The images decode on a thread of their own while the loading screen sleeps.
        if (demo_.textureManager()) demo_.textureManager()->startPrefetch();
        demo_.loadAll(window_.windowHandle(), loadingScreen_.get());
        if (demo_.textureManager()) {
            prefetched_ = demo_.textureManager()->prefetchedTextures();
            demo_.textureManager()->stopPrefetch();
        }
        startMs_ = options_.startSeconds ? toMs(*options_.startSeconds) : demo_.firstStartMs();
        // A piece of a render starts at its own first frame.
        warmUpLayers(demo_, render_ ? render_->firstFrameMs(startMs_, demo_.lastEndMs()) : startMs_);
        host_.setBeforePresentHook(nullptr);
        loadMs_ = 1000.0 * static_cast<double>(systemCounter().count() - loadStart) /
                  static_cast<double>(systemCounter().frequency());
        if (demo_.state() != DemoState::Loaded) warningOutput("Kelm: a layer failed to load; the demo does not run\n");
    }

    // The soundtrack named by the settings opened and put at the start; a
    // render reads the soundtrack itself.
    void startMusic() {
        soundtrack_ = readSettingString("MUSIC", "SOUNDTRACK", "");
        if (!automated_) {
            std::string warning;
            music_.setLatencyOffsetMs(chosenAudioOffsetMs(options_.audioOffsetMs, warning));
            if (!warning.empty()) warningOutput("kelm: " + warning + "\n");
            music_.open(soundtrack_.c_str());
        }
        music_.setTimeMs(static_cast<std::int32_t>(demo_.firstStartMs()));
    }

    // Capture, render and benchmark drive the clock with counters of their
    // own and look at each frame before it is presented. False, with the demo
    // shut down, when the mode cannot start.
    bool beginMode() {
        // The frame loop's rule: a start of 0 is the schedule's first.
        const std::uint32_t firstMs = static_cast<std::int32_t>(startMs_) > 0 ? startMs_ : demo_.firstStartMs();
        std::string error;
        if (capture_) {
            demo_.clock().setCounter(capture_->counter());
            capture_->begin(firstMs, demo_.lastEndMs());
            host_.setBeforePresentHook([this] { capture_->onBeforePresent(); });
        } else if (render_) {
            if (!render_->begin(firstMs, demo_.lastEndMs(), soundtrack_, error)) {
                std::fprintf(stderr, "kelm: cannot render to %s: %s\n", options_.renderPath.c_str(), error.c_str());
                demo_.shutdown();
                render_.reset();
                return false;
            }
            demo_.clock().setCounter(render_->counter());
            host_.setBeforePresentHook([this] { render_->onBeforePresent(); });
        } else if (options_.benchmark) {
            benchmark_ = std::make_unique<FrameBenchmark>(demo_);
            if (!options_.benchmarkTurns.empty() && !benchmark_->takeTurns(options_.benchmarkTurns, error)) {
                std::fprintf(stderr, "kelm: %s\n", error.c_str());
                demo_.shutdown();
                return false;
            }
            demo_.clock().setCounter(benchmark_->counter());
            benchmark_->begin(startMs_);
            host_.setAfterPresentHook([this] { benchmark_->onAfterPresent(); });
            host_.setLayerDrawHook([this](bool begins) { benchmark_->onLayerDraw(begins); });
        }
        return true;
    }

    // At the editor, what an author changes in data/ shows without a
    // restart; capture and render keep to the files they started with, and
    // the demo on its own never looks.
    void watchDataFiles() {
        if (!options_.editorMode || options_.noWatch || !options_.captureDir.empty() || render_) return;
        if (demo_.state() != DemoState::Loaded) return;
        liveReload_ = std::make_unique<LiveReload>(demo_);
        if (liveReload_->start()) demo_.setBetweenFrames(liveReload_.get());
    }

    // The frame loop, until the timeline ends or the demo is stopped; then
    // the driven counters and the hooks, which belong to this run, let go.
    void playFrames() {
        demo_.run(window_.windowHandle(), startMs_);
        demo_.setBetweenFrames(nullptr);
        liveReload_.reset();
        host_.setBeforePresentHook(nullptr);
        host_.setAfterPresentHook(nullptr);
        host_.setLayerDrawHook(nullptr);
        demo_.clock().setCounter(systemCounter());
    }

    // The benchmark's tables, the render's file and the capture's count.
    // False when the render or the capture failed.
    bool reportModes() {
        bool ok = true;
        if (benchmark_ && demo_.state() == DemoState::Running && !reportBenchmark()) ok = false;
        if (render_ && !render_->end()) ok = false;
        if (capture_) {
            capture_->end();
            const auto written = static_cast<unsigned long long>(capture_->framesWritten());
            if (const int signal = stopSignal())
                std::fprintf(stderr, "capture: stopped by %s after %llu of %llu frames (in %s)\n", stopSignalName(signal),
                             written, static_cast<unsigned long long>(capture_->framesPlanned()),
                             options_.captureDir.c_str());
            else
                std::fprintf(stderr, "capture: %llu frames written to %s\n", written, options_.captureDir.c_str());
            if (capture_->failed()) ok = false;
        }
        return ok;
    }

    // A signal stopped the run before its end: it ended in order all the
    // same, and it says so (capture with its count of frames).
    bool stoppedBySignal() const {
        const int signal = stopSignal();
        if (signal == 0) return false;
        if (!capture_) std::fprintf(stderr, "kelm: stopped by %s\n", stopSignalName(signal));
        return true;
    }

    // The benchmark's table on standard output, and as JSON when asked for.
    // False when the JSON file could not be written.
    bool reportBenchmark() {
        BenchmarkReport report = benchmark_->report();
        report.width = window_.width();
        report.height = window_.height();
        report.samples = window_.samples();
        const char* threads = std::getenv("LP_NUM_THREADS");
        report.rasterThreads = threads && *threads ? threads : "default";
        report.loadingMs = loadMs_;
        report.loadingFrames = loadingFrames_;
        report.loadingSleptMs = loadingCounter_.sleptMs();
        report.loadingPrefetched = prefetched_;
        benchmarkPostProcessing(demo_, report.postProcessingMs, report.plainCopyMs);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        report.peakMemoryMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        printBenchmarkTable(report, stdout);
        if (options_.benchmarkJson.empty()) return true;
        // Made in memory, then a new file renamed into place: never written
        // through a link or into a FIFO at the name.
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* json = ::open_memstream(&text, &size);
        if (json) writeBenchmarkJson(report, json);
        std::string why = "out of memory";
        const bool written = json && std::fclose(json) == 0 &&
                             writeFileAtomically(options_.benchmarkJson, text, size, AtomicWrite{Durability::Synced, &why});
        std::free(text);
        if (!written) {
            std::fprintf(stderr, "kelm: cannot write %s: %s\n", options_.benchmarkJson.c_str(), why.c_str());
            return false;
        }
        return true;
    }

    // The music stopped and closed, the window destroyed (display mode and
    // cursor back), the journal of extracted copies closed.
    void shutDown() {
        // An editor still open (the timeline ran out) must close while the
        // controller set exists: it writes the unsaved edits from it.
        if (demo_.editor()) demo_.shutdown();
        music_.stop();
        music_.close();
        window_.destroy();
        demo_.setFrameHost(nullptr);
        closeExtractionJournal();
    }

    const CommandLine& options_;
    const ProgramParts parts_;
    const bool automated_;
    RunFolderLock& folderLock_;
    Demo& demo_ = theDemo();
    DemoWindow& window_ = theDemoWindow();
    MusicStream& music_ = theMusicStream();
    int width_;
    int height_;
    const bool fullScreen_;
    std::unique_ptr<VideoRender> render_;
    GlFrameHost host_;
    ProtectedAccessResult settings_;
    ControllerSet controllers_;
    std::unique_ptr<FrameCapture> capture_;
    std::unique_ptr<FrameBenchmark> benchmark_;
    SleepMeasuringCounter loadingCounter_;
    std::uint64_t loadingFrames_ = 0;
    std::size_t prefetched_ = 0;
    std::unique_ptr<LoadingScreen_STD> loadingScreen_;
    std::unique_ptr<LiveReload> liveReload_;
    std::uint32_t startMs_ = 0;
    double loadMs_ = 0.0;
    std::string soundtrack_;
};

// Chooses the run folder (run_folder_choice.h), makes it when it is the
// user's or --run-dir's and missing, and makes it the working directory; the
// installed data, if any, lie beneath it. False, said, when it cannot be had.
bool enterRunFolder(CommandLine& options) {
    const RunFolderInputs inputs = runFolderInputsOfThisProcess(options.runDir);
    RunFolderChoice choice;
    std::string error;
    bool made = false;
    if (!chooseRunFolder(inputs, choice, error) || !prepareRunFolder(choice, made, error)) {
        std::fprintf(stderr, "kelm: %s\n", error.c_str());
        return false;
    }
    if (choice.source != RunFolderSource::CurrentFolder) {
        resolveStartFolderPaths(options, inputs.currentFolder);
        if (::chdir(choice.folder.c_str()) != 0) {
            std::fprintf(stderr, "kelm: cannot enter the run folder %s: %s\n", choice.folder.c_str(),
                         systemErrorText(errno).c_str());
            return false;
        }
    }
    setInstalledDataFolder(choice.installedData);
    if (made)
        warningOutput("kelm: made the run folder " + choice.folder +
                      ": saves, snapshots and screenshots go there\n");
    debugOutput("Run folder: " + choice.folder +
                (choice.installedData.empty() ? std::string() : ", installed data: " + choice.installedData) + "\n");
    return true;
}

// The display settings, the command line's or the dialog's, then the run.
int runSequence(const CommandLine& options, const ProgramParts& parts, RunFolderLock& folderLock) {
    const bool automated = !options.captureDir.empty() || options.benchmark || !options.renderPath.empty();
    DisplayChoice display{options.width.value_or(automated ? 1280 : 1920),
                          options.height.value_or(automated ? 720 : 1200), options.fullScreen.value_or(!automated)};
    // Leaving is a normal end; a dialog nobody can see is a failure.
    bool shown = true;
    if (!options.noDialog && !showDisplayDialog(display.width, display.height, display.fullScreen, &shown)) {
        if (const int signal = stopSignal()) {
            std::fprintf(stderr, "kelm: stopped by %s\n", stopSignalName(signal));
            return 1;
        }
        return shown ? 0 : 1;
    }
    return StartupSequence(options, parts, automated, display, folderLock).run();
}

}  // namespace

int programMain(int argc, char** argv, const ProgramParts& parts) {
    std::setlocale(LC_NUMERIC, "C");
    CommandLine options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "kelm: %s (kelm --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.help || options.manPage || options.version) {
        const std::string text = options.help      ? usageText()
                                 : options.manPage ? manPage(programManual(), programVersion())
                                                   : std::string("kelm ") + programVersion() + "\n";
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!options.captureDir.empty() || options.benchmark || !options.renderPath.empty()) setAutomatedRun(true);
    if (options.verbose) setVerboseOutput(true);
    installStopSignalHandlers();
    installCrashNote();
    // Before the run folder is entered: the pieces start where this run did.
    pieceCommandLine() = pieceArguments(argc, argv);
    if (char* here = ::getcwd(nullptr, 0)) {
        pieceStartFolder() = here;
        std::free(here);
    }
    // The viewer writes nothing: no run folder is made, entered or locked. A
    // signal ends it as it ends every mode.
    if (!options.viewScene.empty()) {
        const int status = runViewScene(options);
        if (stopSignal() == 0) return status;
        std::fprintf(stderr, "kelm: stopped by %s\n", stopSignalName(stopSignal()));
        return 1;
    }
    if (!enterRunFolder(options)) return 1;
    setSettingsPath(kSettingsFile);
    // Before anything in the folder is read, removed or written.
    RunFolderLock folderLock;
    RunFolderLockDesc lockDesc;
    lockDesc.giveUp = [] { return stopSignal() != 0; };
    if (!folderLock.acquire(lockDesc, error)) {
        if (stopSignal()) error = std::string("stopped by ") + stopSignalName(stopSignal()) + " while " + error;
        std::fprintf(stderr, "kelm: %s\n", error.c_str());
        return 1;
    }
    removeLeftoversOfDeadRuns();
    if (options.cleanLeftovers) return parts.leftoverCleaner ? parts.leftoverCleaner() : 0;
    return runSequence(options, parts, folderLock);
}

}  // namespace kelm
