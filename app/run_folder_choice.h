#pragma once
// Which folder a run reads and writes in, in this order: the folder that
// --run-dir names; the current folder when it holds a run folder
// (data/data.rar), as the program always ran; else, for an installed program
// (PREFIX/share/kelm beside its PREFIX/bin), the user's own run folder,
// $XDG_DATA_HOME/kelm (~/.local/share/kelm), made on first use; else the
// current folder. An installed program's data lie beneath the chosen folder,
// read only (platform/run_folder.h); the program never writes into them, so a
// run folder inside them is never chosen.
#include <string>

namespace kelm {

struct RunFolderInputs {
    std::string currentFolder;  // absolute
    std::string executable;     // the running program's file, absolute
    std::string runDirOption;   // --run-dir as given; empty without it
    std::string xdgDataHome;    // $XDG_DATA_HOME; used only when absolute
    std::string home;           // the user's home folder
};

enum class RunFolderSource { CurrentFolder, RunDirOption, UserFolder };

struct RunFolderChoice {
    std::string folder;         // absolute
    std::string installedData;  // absolute; empty when the program is not installed
    RunFolderSource source = RunFolderSource::CurrentFolder;
};

// The installed data folder of a program file: "../share/kelm" from the
// folder it lies in, made absolute without links; empty when there is none.
std::string installedDataFolderOf(const std::string& executable);

// False with the reason when no folder can be chosen.
bool chooseRunFolder(const RunFolderInputs& in, RunFolderChoice& out, std::string& error);

// Makes the chosen folder and its data/ and editor/ where they are missing
// (owner only, as the user's data folders are); the current folder is used
// as it is. `made` tells whether the folder itself was made now.
bool prepareRunFolder(const RunFolderChoice& choice, bool& made, std::string& error);

// This process's inputs: its working directory, /proc/self/exe, the environment.
RunFolderInputs runFolderInputsOfThisProcess(const std::string& runDirOption);

}  // namespace kelm
