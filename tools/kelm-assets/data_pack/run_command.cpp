/*
 * Starts a program with a merged copy of the environment, waits for it to end and returns its exit
 * code. The parent's own environment is left unchanged.
 */
#include "tools/kelm-assets/data_pack/run_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kelm::assets {

CommandResult runCommand(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& extraEnv) {
    CommandResult result;
    if (argv.empty()) return result;
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // The comparison includes the equals sign, so the key PATH does not match an entry such as
        // PATHS=x.
        for (const auto& [key, value] : extraEnv)
            if (entry.compare(0, key.size() + 1, key + "=") == 0) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [key, value] : extraEnv) env.push_back(key + "=" + value);

    std::vector<char*> args, envp;
    // These arrays only borrow the strings' memory, so argv and env must not change until the
    // spawn returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), envp.data()) != 0) return result;
    result.started = true;
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace kelm::assets
