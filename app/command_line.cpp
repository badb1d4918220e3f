#include "app/command_line.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kelm {

namespace {

bool parseInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseSeconds(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v) || v < 0.0 || v > 4294967.0) return false;
    out = v;
    return true;
}

}  // namespace

const char* usageText() {
    return "usage: kelm [-editor] [options]\n"
           "\n"
           "  -editor            start the editor over the demo (first argument only)\n"
           "  --no-dialog        skip the display dialog; use the given or default settings\n"
           "  --width N          display width in pixels (default 1920)\n"
           "  --height N         display height in pixels (default 1200)\n"
           "  --windowed         run in a window\n"
           "  --fullscreen       run full screen (the default)\n"
           "  --start SECONDS    start the demo at this time\n"
           "  --end SECONDS      end the demo at this time\n"
           "  --capture DIR      write every frame as DIR/frame_NNNNNN.png with a fixed\n"
           "                     time step; no sound device needed (implies --no-dialog)\n"
           "  --fps N            frames per second of --capture and --render (default 30)\n"
           "  --render OUT.mp4   render the frames of --capture with the soundtrack into one\n"
           "                     video file (H.264 and AAC; .mkv and .mov work too); no\n"
           "                     display or sound device needed (implies --no-dialog)\n"
           "  --quality Q        constant quality of --render: 0 (best) to 51\n"
           "                     (smallest); 18 by default\n"
           "  --benchmark        render each section of the timeline with a fixed step as\n"
           "                     fast as possible and print milliseconds per frame\n"
           "                     (implies --no-dialog)\n"
           "  --verbose          write the debug output (every data access, texture\n"
           "                     loads, shader limits) to standard error; KELM_VERBOSE=1\n"
           "                     in the environment does the same\n"
           "  --audio-offset MS  the sound is heard MS milliseconds later (negative:\n"
           "                     earlier) than the audio path reports; -1000 to 1000\n"
           "  --benchmark-json FILE  also write the benchmark's table as JSON (implies\n"
           "                     --benchmark)\n"
           "  --benchmark-turns DIR  take turns with another benchmark run through the\n"
           "                     FIFOs DIR/go and DIR/done (bench/ab_frames.py; implies\n"
           "                     --benchmark)\n"
           "  --samples N        multisampling of the window: 0, 2, 4 (default) or 8\n"
           "  --no-watch         the editor does not take what changes in data/ while it\n"
           "                     runs (images, scenes, the mesh, demo.ini, the sync file)\n"
           "  --help             show this text\n"
           "\n"
           "The program runs from the folder that holds data/ and editor/.\n"
           "KELM_ARCHIVE_PASSWORD overrides the data archive's password.\n"
           "\n"
           "Exit status: 0 the demo played (or Leave was chosen); 1 it could not run\n"
           "(no display for the dialog, a layer failed to load, frames not written);\n"
           "2 a malformed command line; 3 it played, but files it needs were missing,\n"
           "damaged or could not be written (each named on standard error).\n";
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    out = CommandLine{};
    int i = 1;
    if (argc > 1 && strcasecmp(argv[1], "-editor") == 0) {
        out.editorMode = true;
        i = 2;
    }
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            out.help = true;
        } else if (std::strcmp(arg, "--no-dialog") == 0) {
            out.noDialog = true;
        } else if (std::strcmp(arg, "--windowed") == 0) {
            out.fullScreen = false;
        } else if (std::strcmp(arg, "--fullscreen") == 0) {
            out.fullScreen = true;
        } else if (std::strcmp(arg, "--benchmark") == 0) {
            out.benchmark = true;
        } else if (std::strcmp(arg, "--verbose") == 0) {
            out.verbose = true;
        } else if (std::strcmp(arg, "--no-watch") == 0) {
            out.noWatch = true;
        } else if (std::strcmp(arg, "--width") == 0 || std::strcmp(arg, "--height") == 0) {
            const char* v = value(arg);
            int n = 0;
            if (!v) return false;
            if (!parseInt(v, 64, 16384, n)) {
                error = std::string(arg) + " takes a whole number of pixels from 64 to 16384, not \"" + v + "\"";
                return false;
            }
            (arg[2] == 'w' ? out.width : out.height) = n;
        } else if (std::strcmp(arg, "--start") == 0 || std::strcmp(arg, "--end") == 0) {
            const char* v = value(arg);
            double s = 0;
            if (!v) return false;
            if (!parseSeconds(v, s)) {
                error = std::string(arg) + " takes a time in seconds, not \"" + v + "\"";
                return false;
            }
            (arg[2] == 's' ? out.startSeconds : out.endSeconds) = s;
        } else if (std::strcmp(arg, "--capture") == 0) {
            const char* v = value(arg);
            if (!v) return false;
            if (*v == '\0') {
                error = "--capture needs a folder";
                return false;
            }
            out.captureDir = v;
        } else if (std::strcmp(arg, "--render") == 0) {
            const char* v = value(arg);
            if (!v) return false;
            if (*v == '\0') {
                error = "--render needs a file name";
                return false;
            }
            out.renderPath = v;
        } else if (std::strcmp(arg, "--quality") == 0) {
            const char* v = value(arg);
            if (!v) return false;
            if (!parseInt(v, 0, 51, out.quality)) {
                error = std::string("--quality takes a whole number from 0 to 51, not \"") + v + "\"";
                return false;
            }
        } else if (std::strcmp(arg, "--fps") == 0) {
            const char* v = value(arg);
            if (!v) return false;
            if (!parseInt(v, 1, 1000, out.fps)) {
                error = std::string("--fps takes a whole number from 1 to 1000, not \"") + v + "\"";
                return false;
            }
        } else if (std::strcmp(arg, "--audio-offset") == 0) {
            const char* v = value(arg);
            int ms = 0;
            if (!v) return false;
            if (!parseInt(v, -1000, 1000, ms)) {
                error = std::string("--audio-offset takes whole milliseconds from -1000 to 1000, not \"") + v + "\"";
                return false;
            }
            out.audioOffsetMs = ms;
        } else if (std::strcmp(arg, "--benchmark-json") == 0 || std::strcmp(arg, "--benchmark-turns") == 0) {
            const char* v = value(arg);
            if (!v) return false;
            if (*v == '\0') {
                error = std::string(arg) + " needs a path";
                return false;
            }
            (std::strcmp(arg, "--benchmark-json") == 0 ? out.benchmarkJson : out.benchmarkTurns) = v;
            out.benchmark = true;
        } else if (std::strcmp(arg, "--samples") == 0) {
            const char* v = value(arg);
            if (!v) return false;
            const int n = parseInt(v, 0, 8, out.samples) ? out.samples : -1;
            if (n != 0 && n != 2 && n != 4 && n != 8) {
                error = std::string("--samples takes 0, 2, 4 or 8, not \"") + v + "\"";
                return false;
            }
        } else if (std::strncmp(arg, "--", 2) == 0) {
            error = std::string("unknown option ") + arg;
            return false;
        }
        // Any other argument is ignored, as it always was.
    }
    if (out.startSeconds && out.endSeconds && *out.endSeconds < *out.startSeconds) {
        error = "--end lies before --start";
        return false;
    }
    if (!out.captureDir.empty() && out.benchmark) {
        error = "--capture and --benchmark do not go together";
        return false;
    }
    if (!out.renderPath.empty() && (!out.captureDir.empty() || out.benchmark)) {
        error = "--render goes with neither --capture nor --benchmark";
        return false;
    }
    if (!out.renderPath.empty() && ((out.width && *out.width % 2) || (out.height && *out.height % 2))) {
        error = "--render needs an even --width and --height";
        return false;
    }
    if (!out.captureDir.empty() || out.benchmark || !out.renderPath.empty()) out.noDialog = true;
    return true;
}

}  // namespace kelm
