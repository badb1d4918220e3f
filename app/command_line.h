#pragma once
// The program's command line: "-editor" as first argument (any case), and long
// options for people and scripts. Without options the program behaves as it
// always does.
//
// The options are one table (commandLineOptions): the parser takes what it
// lists, and --help, the manual page and the README's table are written from
// it. A new option is a new row there.
#include <optional>
#include <string>
#include <vector>

#include "video/video_format.h"
#include "platform/option_table.h"

namespace kelm {

// Processes that --jobs runs at most.
constexpr int kMaxJobs = 64;

struct CommandLine {
    bool editorMode = false;
    bool help = false;
    bool manPage = false;  // the manual page in roff on standard output
    bool version = false;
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
    VideoFormat videoFormat;  // codecs and their knobs of --render
    // A render in pieces: --pieces N with --piece I (render one) or --join,
    // or --jobs J (render them all in J processes, then join).
    int pieces = 0;
    int piece = 0;
    bool join = false;
    int jobs = 0;
    bool keepPieces = false;
    // Milliseconds the sound reaches the listener later than the audio path reports.
    std::optional<int> audioOffsetMs;
    std::string benchmarkJson;   // empty: the table on standard output only
    std::string benchmarkTurns;  // empty: frames run freely (see benchmark_turns.h)
    int samples = 4;             // the window's multisampling: 0, 2, 4 or 8
    std::string runDir;          // empty: chosen as run_folder_choice.h says
    bool cleanLeftovers = false;  // -editor --clean-leftovers: remove earlier runs' snapshots and end
    std::string viewScene;        // a scene file shown on its own (view_scene_mode.h); empty: the demo
    std::string viewSection = "ARENA";  // the scene section whose look --view-scene shows it under
    bool sectionGiven = false;
    bool noWatch = false;         // the editor does not take what changes on disk
};

// One option: its documentation and what it does to the command line.
struct CommandLineOption {
    OptionDoc doc;
    // Takes the option (its value when doc.value names one, else null) into
    // `out`; false with a one-line reason in `error` when the value is malformed.
    bool (*apply)(CommandLine& out, const char* value, std::string& error) = nullptr;
    // Only as the program's first argument, in any letter case ("-editor");
    // elsewhere the word is ignored like any other stray argument.
    bool firstArgumentOnly = false;
    // The field that keeps the value when it is a path named from the folder
    // the program was started in, which need not be the run folder.
    std::string CommandLine::*startFolderPath = nullptr;
};

const std::vector<CommandLineOption>& commandLineOptions();

// The program's manual: synopsis, options, files, environment, exit status.
ProgramManual programManual();

// False with a one-line reason in `error` when an option is malformed.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// --help: the manual's synopsis, options and notes.
std::string usageText();

// The version of the build ("1.0.0").
const char* programVersion();

// Makes the relative paths of the options that name them from the start
// folder absolute, for a run that moves to another folder.
void resolveStartFolderPaths(CommandLine& options, const std::string& startFolder);

}  // namespace kelm
