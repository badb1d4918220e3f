#pragma once
// Runs another build tool as a child process and reports how it ended.
#include <string>
#include <utility>
#include <vector>

namespace kelm::assets {

struct CommandResult {
    bool started = false;
    int exitCode = -1;  // -1 when it did not exit normally
    bool ok() const { return started && exitCode == 0; }
};

// argv[0] is the program's path. extraEnv entries are set (or replaced) in the
// child's environment only. The child's output goes to ours.
CommandResult runCommand(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& extraEnv = {});

}  // namespace kelm::assets
