#pragma once
// The program's command line: "-editor" as first argument (any case), and long
// options for people and scripts. Without options the program behaves as it
// always does.
#include <optional>
#include <string>

#include "app/video/video_encoder.h"

namespace kelm {

struct CommandLine {
    bool editorMode = false;
    bool help = false;
    bool noDialog = false;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<bool> fullScreen;
    std::optional<double> startSeconds;
    std::optional<double> endSeconds;
    std::string captureDir;  // empty: no capture
    int fps = 30;
    bool benchmark = false;
    bool verbose = false;  // the debug output on standard error
    std::string renderPath;  // empty: no video file
    int quality = kDefaultVideoQuality;
    // Milliseconds the sound reaches the listener later than the audio path reports.
    std::optional<int> audioOffsetMs;
    std::string benchmarkJson;   // empty: the table on standard output only
    std::string benchmarkTurns;  // empty: frames run freely (see benchmark_turns.h)
    int samples = 4;             // the window's multisampling: 0, 2, 4 or 8
    bool noWatch = false;        // the editor does not take what changes on disk
};

// False with a one-line reason in `error` when an option is malformed.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

const char* usageText();

}  // namespace kelm
