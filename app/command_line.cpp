/*
 * Turns the argument list into a CommandLine from one table of options, and builds the help and
 * manual text from the same table, so the two cannot list different options. Each row carries its
 * documentation and a function that checks and stores the value; parseCommandLine finds the row
 * for an argument, hands it the value, and after the last argument checks which options go
 * together. A refusal travels back as false with a message in error. resolveStartFolderPaths works
 * on the filled CommandLine afterwards and learns from the same rows which fields are paths.
 */
#include "app/command_line.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "video/piece_plan.h"

namespace kelm {

namespace {

// Accepts text that is a decimal number to its very end and lies within lo to hi, both included;
// otherwise out keeps its old value. errno is cleared first because strtol sets it on overflow but
// does not reset it on success. end == text catches an empty or non-numeric value, *end a tail as
// in "12px". The range is tested on the long, before the cast to int could cut it.
bool parseInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Works like parseInt for a fraction of seconds. strtod also reads "inf" and "nan", which isfinite
// refuses. The upper limit of 4294967 s is 4294967000 ms, just below 2^32, so an accepted time
// still fits an unsigned 32-bit count of milliseconds such as FrameCapture::begin takes.
bool parseSeconds(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v) || v < 0.0 || v > 4294967.0) return false;
    out = v;
    return true;
}

// The number goes through a local, so the optional is filled only by a valid value and an empty
// one keeps meaning that the option was not given. The even-size rule for --render is not tested
// here, because --render may come later on the line.
bool pixels(const char* name, const char* v, std::optional<int>& into, std::string& error) {
    int n = 0;
    if (!parseInt(v, 64, 16384, n)) {
        error = std::string(name) + " takes a whole number of pixels from 64 to 16384, not \"" + v + "\"";
        return false;
    }
    into = n;
    return true;
}

// Leaves the optional empty on failure, as pixels does. Whether the end lies before the start is
// checked in parseCommandLine, once both may have been seen.
bool seconds(const char* name, const char* v, std::optional<double>& into, std::string& error) {
    double s = 0;
    if (!parseSeconds(v, s)) {
        error = std::string(name) + " takes a time in seconds, not \"" + v + "\"";
        return false;
    }
    into = s;
    return true;
}

// An empty string in a field such as captureDir or renderPath stands for an option not given, so
// an explicit empty argument has to be refused here or it would pass unnoticed. v must not be
// null; parseCommandLine sees to that for rows that document a value.
bool nonEmpty(const char* name, const char* what, const char* v, std::string& into, std::string& error) {
    if (*v == '\0') {
        error = std::string(name) + " needs " + what;
        return false;
    }
    into = v;
    return true;
}

// A value that is one of a list of names.
template <typename T>
bool named(const char* option, const char* v, bool (*parse)(const std::string&, T&), const std::string& names, T& into,
           std::string& error) {
    // The parser and the list of names come from the caller as a pair, so the message can list the
    // choices without this function knowing them.
    if (parse(v, into)) return true;
    error = std::string(option) + " takes " + names + ", not \"" + v + "\"";
    return false;
}

// A count from 1 to `most`.
bool count(const char* option, const char* v, int most, int& into, std::string& error) {
    // Zero is refused because checkPieces reads a zero in pieces, piece or jobs as "not given".
    if (parseInt(v, 1, most, into)) return true;
    error = std::string(option) + " takes a whole number from 1 to " + std::to_string(most) + ", not \"" + v + "\"";
    return false;
}

using C = CommandLine;
using E = std::string;

}  // namespace

const std::vector<CommandLineOption>& commandLineOptions() {
    // Built on the first call and kept for the life of the program, so parseCommandLine may hold
    // pointers to rows. A row holds the documentation, the function that applies the option, then
    // optionally whether it counts as first argument only, and the CommandLine field that is a
    // path from the start folder. A row without a value placeholder gets a null value and must not
    // read it. A new path option that should follow the start folder needs its field named here,
    // or resolveStartFolderPaths leaves it alone.
    static const std::vector<CommandLineOption> options = {
        {{"-editor", nullptr, "start the editor over the demo (first argument only, in any letter case)"},
         [](C& o, const char*, E&) { o.editorMode = true; return true; }, true},
        {{"--no-dialog", nullptr, "skip the display dialog; use the given or default display settings"},
         [](C& o, const char*, E&) { o.noDialog = true; return true; }},
        {{"--width", "N",
          "display width in pixels, 64 to 16384. Without it the dialog preselects 1920x1080; "
          "`--no-dialog` plays at 1920x1200, and `--capture`, `--render` and `--benchmark` at 1280x720"},
         [](C& o, const char* v, E& e) { return pixels("--width", v, o.width, e); }},
        {{"--height", "N", "display height in pixels, 64 to 16384 (see `--width` for the default)"},
         [](C& o, const char* v, E& e) { return pixels("--height", v, o.height, e); }},
        {{"--windowed", nullptr, "run in a window (`--capture`, `--render` and `--benchmark` do by default)"},
         [](C& o, const char*, E&) { o.fullScreen = false; return true; }},
        {{"--fullscreen", nullptr, "run full screen (the default)"},
         [](C& o, const char*, E&) { o.fullScreen = true; return true; }},
        {{"--start", "SECONDS", "start the demo at this time of the timeline"},
         [](C& o, const char* v, E& e) { return seconds("--start", v, o.startSeconds, e); }},
        {{"--end", "SECONDS", "end the demo at this time of the timeline"},
         [](C& o, const char* v, E& e) { return seconds("--end", v, o.endSeconds, e); }},
        {{"--capture", "DIR",
          "write every frame from the start up to and including the end as `DIR/frame_NNNNNN.png`, with a fixed "
          "time step of 1/`--fps` s; no sound device needed (implies `--no-dialog`)"},
         [](C& o, const char* v, E& e) { return nonEmpty("--capture", "a folder", v, o.captureDir, e); }, false,
         &C::captureDir},
        {{"--fps", "N", "frames per second of `--capture` and `--render`, 1 to 1000 (default 30)"},
         [](C& o, const char* v, E& e) {
             // Parsing straight into the field is fine here: parseInt does not touch it on
             // failure, so the earlier value stays.
             if (parseInt(v, 1, 1000, o.fps)) return true;
             e = std::string("--fps takes a whole number from 1 to 1000, not \"") + v + "\"";
             return false;
         }},
        {{"--render", "OUT.mp4",
          "the frames of `--capture` (same `--fps`, `--start`, `--end` and size) encoded with the soundtrack into "
          "one video file (`.mp4`, `.mkv` or `.mov`; H.264 and AAC unless told). No display or sound "
          "device needed (implies `--no-dialog`)"},
         [](C& o, const char* v, E& e) { return nonEmpty("--render", "a file name", v, o.renderPath, e); }, false,
         &C::renderPath},
        {{"--quality", "Q",
          "constant quality of `--render`'s H.264 and H.265: 0 (best) to 51 (smallest), 18 by default"},
         [](C& o, const char* v, E& e) {
             // The field is set only after the check, so an unset quality stays distinct from 0,
             // which is a valid choice. The limit comes from kMaxVideoQuality, but the message and
             // the help text spell out 51, so the three have to change together.
             int q = 0;
             if (!parseInt(v, 0, kMaxVideoQuality, q)) {
                 e = std::string("--quality takes a whole number from 0 to 51, not \"") + v + "\"";
                 return false;
             }
             o.videoFormat.quality = q;
             return true;
         }},
        {{"--video-codec", "C",
          "the picture of `--render`: `h264` (the default), `h265`, `ffv1` (`.mkv` only) or `prores` (`.mov` only)"},
         [](C& o, const char* v, E& e) { return named("--video-codec", v, parseVideoCodec, videoCodecNames(),
                                                      o.videoFormat.videoCodec, e); }},
        {{"--pixel-format", "F",
          "pixel format of `--render`: `yuv420p` (the default), `yuv444p` or `yuv420p10`; ProRes takes "
          "`yuv422p10` (its default) or `yuv444p10`"},
         [](C& o, const char* v, E& e) {
             // A local receives the parsed name, and the format is stored only once the name is
             // known to be good. Whether the codec and container accept that format is not decided
             // here.
             PixelFormat f{};
             if (!named("--pixel-format", v, parsePixelFormat, pixelFormatNames(), f, e)) return false;
             o.videoFormat.pixelFormat = f;
             return true;
         }},
        {{"--preset", "P", "x264's and x265's preset for `--render`, `ultrafast` ... `placebo` (`medium`)"},
         [](C& o, const char* v, E&) { o.videoFormat.preset = v; return true; }},
        {{"--audio-codec", "C",
          "the sound of `--render`: `aac` (the default), `opus` (`.mp4`, `.mkv`), `flac` (`.mkv`) or `pcm` "
          "(`.mov`, `.mkv`)"},
         [](C& o, const char* v, E& e) { return named("--audio-codec", v, parseAudioCodec, audioCodecNames(),
                                                      o.videoFormat.audioCodec, e); }},
        {{"--audio-bitrate", "K", "kbit/s of `--render`'s AAC (192 by default) and Opus (160), 32 to 510"},
         [](C& o, const char* v, E& e) {
             // The range comes from the two constants while the message and help text spell out 32
             // and 510; keep them in step. Which codec is chosen does not matter at this point,
             // since --audio-codec may still follow.
             int k = 0;
             if (!parseInt(v, kMinAudioBitrateKbps, kMaxAudioBitrateKbps, k)) {
                 e = std::string("--audio-bitrate takes whole kbit/s from 32 to 510, not \"") + v + "\"";
                 return false;
             }
             o.videoFormat.audioBitrateKbps = k;
             return true;
         }},
        {{"--pieces", "N",
          "split `--render` into N pieces of consecutive whole frames (1 to 999), rendered one by one with "
          "`--piece` and joined with `--join`, or all at once with `--jobs`"},
         [](C& o, const char* v, E& e) { return count("--pieces", v, kMaxPieces, o.pieces, e); }},
        {{"--piece", "I",
          "render only the I-th of the `--pieces` into `OUT.piece-I-of-N.mkv` beside OUT: its pictures only, "
          "starting on a key frame"},
         [](C& o, const char* v, E& e) { return count("--piece", v, kMaxPieces, o.piece, e); }},
        {{"--join", nullptr,
          "join the `--pieces` of the render into OUT: checks that all are there and of this render, copies their "
          "pictures without encoding them again, encodes the soundtrack once, and removes the pieces"},
         [](C& o, const char*, E&) { o.join = true; return true; }},
        {{"--jobs", "J",
          "render the `--pieces` (J of them unless told) in J processes at once on this machine, then join them; "
          "one progress line for all"},
         [](C& o, const char* v, E& e) { return count("--jobs", v, kMaxJobs, o.jobs, e); }},
        {{"--keep-pieces", nullptr, "keep the piece files after `--join` or `--jobs`"},
         [](C& o, const char*, E&) { o.keepPieces = true; return true; }},
        {{"--benchmark", nullptr,
          "draw each section of the timeline (the stretch between two schedule boundaries) with a driven clock as "
          "fast as it can, at its first millisecond and at 30 frames spread over its whole range, and print "
          "milliseconds per frame per section: median, 95th percentile, worst, the first frame (the one at the "
          "change of layers), the main thread's CPU time per frame and its share of the frame; then the longest "
          "frame at a section change, one more frame in the middle of each section timed layer by layer, the "
          "loading phase against its sleeps, the post-processing cost against a plain copy, and the peak memory "
          "(implies `--no-dialog`)"},
         [](C& o, const char*, E&) { o.benchmark = true; return true; }},
        {{"--benchmark-json", "FILE", "the benchmark's table also as JSON, each frame's time included (implies "
                                      "`--benchmark`)"},
         [](C& o, const char* v, E& e) {
             // The path alone is enough to ask for a benchmark, so the flag is set here and the
             // later checks on --capture, --render and --view-scene see it as if --benchmark had
             // been written.
             o.benchmark = true;
             return nonEmpty("--benchmark-json", "a path", v, o.benchmarkJson, e);
         },
         false, &C::benchmarkJson},
        {{"--benchmark-turns", "DIR",
          "take turns frame by frame with another benchmark run through the FIFOs `DIR/go` and `DIR/done` "
          "(`bench/ab_frames.py` makes them; implies `--benchmark`)"},
         [](C& o, const char* v, E& e) {
             // Sets the flag for the same reason as --benchmark-json: the checks after the loop
             // look at benchmark, not at this path.
             o.benchmark = true;
             return nonEmpty("--benchmark-turns", "a path", v, o.benchmarkTurns, e);
         },
         false, &C::benchmarkTurns},
        {{"--samples", "N", "multisampling of the window: 0, 2, 4 (the default) or 8"},
         [](C& o, const char* v, E& e) {
             // parseInt narrows the value to 0 to 8 and the next line to the four sizes. Failure
             // has to become -1, not 0, because 0 is a valid choice. A value such as 3 passes the
             // range and is stored, but is then refused, and parsing ends with an error.
             const int n = parseInt(v, 0, 8, o.samples) ? o.samples : -1;
             if (n == 0 || n == 2 || n == 4 || n == 8) return true;
             e = std::string("--samples takes 0, 2, 4 or 8, not \"") + v + "\"";
             return false;
         }},
        {{"--verbose", nullptr,
          "the debug output on standard error: every data access (`Protected Access: ...`), texture loads, the "
          "logo tracer's steps, shader logs and limits; `KELM_VERBOSE=1` in the environment does the same"},
         [](C& o, const char*, E&) { o.verbose = true; return true; }},
        {{"--audio-offset", "MS",
          "the sound reaches the listener MS milliseconds later (negative: earlier) than the audio path reports, "
          "-1000 to 1000; for hardware latency no interface tells (the settings key `AUDIO_OFFSET_MS` in "
          "`[MUSIC]` says the same; the option wins)"},
         [](C& o, const char* v, E& e) {
             // Negative values reach this point because parseCommandLine takes the next argument
             // as the value whatever it starts with: "--audio-offset -40" stores -40, and -1001 is
             // refused.
             int ms = 0;
             if (!parseInt(v, -1000, 1000, ms)) {
                 e = std::string("--audio-offset takes whole milliseconds from -1000 to 1000, not \"") + v + "\"";
                 return false;
             }
             o.audioOffsetMs = ms;
             return true;
         }},
        {{"--run-dir", "DIR",
          "read and write in DIR (made when missing) instead of the current folder or the user's run folder; an "
          "installed program still reads what DIR lacks from its installed data"},
         [](C& o, const char* v, E& e) { return nonEmpty("--run-dir", "a folder", v, o.runDir, e); }},
        {{"--no-watch", nullptr,
          "with `-editor` or `--view-scene`: do not take what changes in `data/` while it runs (images, scenes, the "
          "mesh, `data/demo.ini`, the sync file); without it such changes show within a moment"},
         [](C& o, const char*, E&) { o.noWatch = true; return true; }},
        {{"--clean-leftovers", nullptr,
          "with `-editor`: remove the undo and redo snapshots that earlier runs left in `editor/` (never a "
          "recovery file of unsaved edits), naming each, and end"},
         [](C& o, const char*, E&) { o.cleanLeftovers = true; return true; }},
        {{"--view-scene", "FILE.kelm",
          "show a scene file on its own, its animation in a loop: through its camera, or a free one that a left "
          "drag orbits, the wheel zooms and F points at everything (C goes back to the scene's camera, space "
          "pauses); its name, time and triangles on top. With `--capture` its frames from `--start` (0) to "
          "`--end` (one pass); it writes nothing else (implies `--no-dialog`)"},
         [](C& o, const char* v, E& e) { return nonEmpty("--view-scene", "a scene file", v, o.viewScene, e); }, false,
         &C::viewScene},
        {{"--section", "NAME", "the scene section of the settings whose lighting and fog `--view-scene` uses "
                               "(`ARENA` by default)"},
         [](C& o, const char* v, E& e) {
             // Records that the option was written, which the section name cannot tell because it
             // has a default. parseCommandLine uses the flag to refuse --section without
             // --view-scene, even when the name given equals the default.
             o.sectionGiven = true;
             return nonEmpty("--section", "a section name", v, o.viewSection, e);
         }},
        {{"--help", nullptr, "show this list and exit", "-h"}, [](C& o, const char*, E&) { o.help = true; return true; }},
        {{"--man-page", nullptr, "write this manual page (roff) to standard output and exit (`kelm --man-page | man -l -`)"},
         [](C& o, const char*, E&) { o.manPage = true; return true; }},
        {{"--version", nullptr, "show the version and exit"}, [](C& o, const char*, E&) { o.version = true; return true; }},
    };
    return options;
}

// Gathers what both the help text and the manual page are made from. Backticks in the strings mark
// literal text, and a blank line inside a section parts its paragraphs.
ProgramManual programManual() {
    ProgramManual m;
    m.name = "kelm";
    m.summary = "a real-time demo of layered OpenGL effects in sync with its music, and its editor";
    m.synopsis = {"kelm [-editor] [options]"};
    m.description =
        "Plays one music track and draws, in sync with it, a four-minute timeline of layered OpenGL effects "
        "passed through a post-processing stage. Without options it shows the display dialog and plays the "
        "demo full screen. Keys: ESC ends, PAUSE pauses, F10 (held) shows frame statistics, F11 writes "
        "`screenshot_N.tga`. Started with `-editor`, it draws an editor over the demo for shaping the "
        "controller curves to the music.";
    // Taken from the parser's own table and in its order, so a new row shows up in the help
    // without a change here.
    for (const CommandLineOption& option : commandLineOptions()) m.options.push_back(option.doc);
    // Unlike the options, these sections are written by hand. A change to how the run folder is
    // found, to the environment variables or to the exit codes has to be repeated here.
    m.sections = {
        {"FILES",
         "A run reads and writes in one run folder: the folder `--run-dir` names; else the current folder when "
         "it holds `data/data.rar`; else, for an installed program, the user's run folder `$XDG_DATA_HOME/kelm` "
         "(`~/.local/share/kelm` without XDG_DATA_HOME), made on first use.\n"
         "\n"
         "An installed program reads what the run folder lacks from its installed data, `PREFIX/share/kelm` "
         "beside its `PREFIX/bin` (`/usr/share/kelm` from the Debian package): the archive `data/data.rar`, the "
         "music `data/music.ogg`, the dialog's artwork, the example scene, and the editor's soundtrack and button "
         "images under `editor/`. A loose file in the run folder overrides the installed one, as a loose file "
         "overrides an archive member. Nothing is ever written there.\n"
         "\n"
         "Into the run folder go the archive's copy of a file while it is read (with a second name "
         "`NAME.extract-XXXXXX` beside it) and the run's journal `data/extracted-XXXXXX.journal` (all gone when "
         "the run ends), the lock's `kelm-run.pid` while it runs, the editor's save `data/demosynch.dat`, "
         "its undo and redo snapshots and recovery files under `editor/`, and the screenshots "
         "`screenshot_N.tga`. The paths given to `--capture`, `--render`, `--benchmark-json` and "
         "`--benchmark-turns` are named from the folder the program was started in.",
         true},
        {"ENVIRONMENT",
         "`KELM_ARCHIVE_PASSWORD` overrides the data archive's password; it is never printed. `KELM_VERBOSE=1` "
         "is `--verbose`.",
         true},
        {"EXIT STATUS",
         "0 the demo played (or Leave was chosen); 1 it could not run (no display for the dialog, no OpenGL 2.0 "
         "context, another run using the run folder, a layer failed to load, out of memory, frames or a video not written), or SIGINT, "
         "SIGTERM or SIGHUP stopped it in order, in any mode; 2 a malformed command line; 3 it played, but files "
         "it needs were missing, damaged or could not be written (each named on standard error); 128 + N a "
         "second signal N ended it at once.",
         true},
        {"SEE ALSO", "kelm-assets(1), kelm-pack(1), kelm-sync(1)"},
    };
    return m;
}

std::string usageText() { return helpText(programManual()); }

const char* programVersion() { return KELM_VERSION; }

// Makes the marked paths independent of the current folder, so they keep their meaning if the
// process moves to its run folder. With startFolder "/work", "out.mp4" becomes "/work/out.mp4" and
// "/tmp/out.mp4" stays. --run-dir is not marked and stays as typed. When startFolder is absolute,
// a second call changes nothing, because the paths then begin with a slash.
void resolveStartFolderPaths(CommandLine& options, const std::string& startFolder) {
    for (const CommandLineOption& option : commandLineOptions()) {
        if (!option.startFolderPath) continue;
        std::string& path = options.*option.startFolderPath;
        // An empty path means the option was not given; prefixing it would make it look given.
        if (!path.empty() && path[0] != '/') path = startFolder + "/" + path;
    }
}

namespace {

// --pieces, --piece, --join, --jobs and --keep-pieces only in the ways that mean something.
bool checkPieces(CommandLine& out, std::string& error) {
    // The first rule broken gives the message, so the order matters: the later tests rely on what
    // the earlier ones have ruled out. Zero counts as not given throughout. The function also
    // fills in a missing piece count, which is why out is not const.
    const bool any = out.pieces || out.piece || out.join || out.jobs || out.keepPieces;
    if (!any) return true;
    if (out.renderPath.empty()) {
        error = "--pieces, --piece, --join, --jobs and --keep-pieces go with --render";
    } else if (out.jobs && (out.piece || out.join)) {
        error = "--jobs renders and joins all pieces: it goes with neither --piece nor --join";
    } else if (out.piece && out.join) {
        error = "--piece renders one piece, --join joins them: one or the other";
    } else if (!out.jobs && !out.pieces) {
        // --keep-pieces with nothing but --render ends here too, since no piece count was given.
        error = "--piece and --join need --pieces N";
    } else if (!out.jobs && !out.piece && !out.join) {
        error = "--pieces N goes with --piece I, --join or --jobs J";
    } else if (out.piece > out.pieces && !out.jobs) {
        // Reached with, for example, --piece 5 --pieces 3. Pieces are counted from 1, so --piece 3
        // is the last one accepted there. With --join the piece number is 0 and passes.
        error = "--piece " + std::to_string(out.piece) + " of " + std::to_string(out.pieces) + ": there are only " +
                std::to_string(out.pieces);
    } else if (out.keepPieces && !out.join && !out.jobs) {
        // By now there is a piece count and either --piece or --join, so this is the case of
        // --piece with --keep-pieces: a run that renders one piece removes none.
        error = "--keep-pieces goes with --join or --jobs";
    } else {
        // --jobs 4 alone gives 4 pieces, one for each process. --jobs 4 --pieces 10 keeps the 10,
        // so pieces and processes need not match.
        if (out.jobs && !out.pieces) out.pieces = out.jobs;
        return true;
    }
    return false;
}

}  // namespace

// Fills out from scratch; on false, error holds the message and out may be partly filled, so it
// should not be used. Options apply from left to right and a repeated one overwrites its earlier
// value: --windowed --fullscreen ends full screen. --help, --man-page and --version merely set
// flags, so a mistake elsewhere on the line is still reported as an error.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    out = CommandLine{};
    const std::vector<CommandLineOption>& options = commandLineOptions();
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const CommandLineOption* option = nullptr;
        // These rows are matched here without regard to case, and just for argument 1: "-Editor"
        // works there.
        for (const CommandLineOption& row : options)
            if (row.firstArgumentOnly && i == 1 && strcasecmp(arg, row.doc.name) == 0) option = &row;
        if (!option) {
            option = findOption(options, arg);
            // findOption does not know about positions, so a first-argument row it returns is
            // dropped again. In "kelm --verbose -editor" the second argument therefore falls
            // through to the test below and is ignored, because it has a single dash.
            if (option && option->firstArgumentOnly) option = nullptr;
        }
        if (!option) {
            // Two dashes mark something meant as an option, so a misspelt one stops the run. A
            // plain word or a single-dash argument without a row does not.
            if (std::strncmp(arg, "--", 2) == 0) {
                error = std::string("unknown option ") + arg;
                return false;
            }
            continue;  // any other argument is ignored, as it always was
        }
        const char* value = nullptr;
        if (option->doc.value) {
            // The value has to be a separate argument after the option. The increment below
            // consumes it, so the loop does not look at it again as an option, and nothing tests
            // whether it begins with a dash.
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        // The row's function has already written the message, so the first bad value ends parsing
        // with its own wording.
        if (!option->apply(out, value, error)) return false;
    }
    // The rules on combinations start here, after the loop, because options may come in any order
    // and each rule needs the final values.
    if (out.cleanLeftovers && !out.editorMode) {
        error = "--clean-leftovers goes with -editor (kelm -editor --clean-leftovers)";
        return false;
    }
    // Needs both times; a single one has nothing to be compared with here. Equal times pass:
    // --start 10 --end 10 is a valid range, and a capture includes its end frame.
    if (out.startSeconds && out.endSeconds && *out.endSeconds < *out.startSeconds) {
        error = "--end lies before --start";
        return false;
    }
    if (!out.captureDir.empty() && out.benchmark) {
        error = "--capture and --benchmark do not go together";
        return false;
    }
    // With the check above, at most one of capture, render and benchmark is left set from here on.
    if (!out.renderPath.empty() && (!out.captureDir.empty() || out.benchmark)) {
        error = "--render goes with neither --capture nor --benchmark";
        return false;
    }
    // The default yuv420p keeps one colour sample for each 2 by 2 pixels, so an odd size does not
    // divide evenly; --width 1281 is refused. The rule holds for every pixel format, and a size
    // not given is skipped.
    if (!out.renderPath.empty() && ((out.width && *out.width % 2) || (out.height && *out.height % 2))) {
        error = "--render needs an even --width and --height";
        return false;
    }
    if (out.sectionGiven && out.viewScene.empty()) {
        error = "--section goes with --view-scene";
        return false;
    }
    // --capture is left out of this list on purpose of the rule: it may go with --view-scene and
    // then writes the scene's frames.
    if (!out.viewScene.empty() && (out.editorMode || out.benchmark || !out.renderPath.empty())) {
        error = "--view-scene goes with neither -editor, --benchmark nor --render";
        return false;
    }
    if (!checkPieces(out, error)) return false;
    // Set after all options have been applied, so the modes that imply --no-dialog do so wherever
    // they stand on the line. noDialog is only ever switched on here, so an explicit --no-dialog
    // is kept.
    if (!out.captureDir.empty() || out.benchmark || !out.renderPath.empty() || !out.viewScene.empty())
        out.noDialog = true;
    return true;
}

}  // namespace kelm
