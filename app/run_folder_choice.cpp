/*
 * Decides which folder the program runs in and creates it when needed. The process's surroundings
 * are first gathered into plain inputs, the choice is made from those without creating anything,
 * and a separate step then makes the folders. A named folder wins over the current one, which wins
 * over the user's own data folder. A named or user folder inside the installed data is refused
 * with an error.
 */
#include "app/run_folder_choice.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/file_io.h"

namespace kelm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRunFolderMark = "data/data.rar";

// Links in the part of the path that exists are resolved, so a link leading into the installed
// data is recognised; on an error the path is only tidied as text.
fs::path normalised(const fs::path& path) {
    std::error_code ec;
    fs::path out = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : out;
}

// Compares whole path components: /usr/share/kelm2 relative to /usr/share/kelm starts with "..",
// so it is outside, while the folder itself gives "." and counts as inside.
bool inside(const fs::path& path, const std::string& folder) {
    if (folder.empty()) return false;
    const fs::path relative = normalised(path).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// A dangling link counts as something, as lstat does not follow it, and so does any failure other
// than ENOENT, such as a folder that may not be searched.
bool somethingAt(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// mkdir -p, owner only; `made` tells whether the last folder was made now.
bool makeFolders(const fs::path& folder, bool& made, std::string& error) {
    fs::path so_far;
    made = false;
    for (const fs::path& part : folder) {
        so_far /= part;
        if (::mkdir(so_far.c_str(), 0700) == 0) {
            made = true;
            continue;
        }
        // Saved at once, because the stat below can overwrite errno.
        const int why = errno;
        struct stat st {};
        if (why == EEXIST && ::stat(so_far.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // Reset for each folder that already exists, so the final value speaks for the last
            // component alone.
            made = false;
            continue;
        }
        error = "cannot make the folder " + so_far.string() + ": " +
                (why == EEXIST ? std::string("something other than a folder lies there") : systemErrorText(why));
        return false;
    }
    return true;
}

}  // namespace

// For /opt/k/bin/kelm this looks at /opt/k/share/kelm. An empty result means there is no installed
// data, and inside then answers false for every path.
std::string installedDataFolderOf(const std::string& executable) {
    if (executable.empty()) return {};
    std::error_code ec;
    const fs::path folder = fs::canonical(fs::path(executable).parent_path() / ".." / "share" / "kelm", ec);
    if (ec || !fs::is_directory(folder, ec)) return {};
    return folder.string();
}

bool chooseRunFolder(const RunFolderInputs& in, RunFolderChoice& out, std::string& error) {
    out = RunFolderChoice{};
    out.installedData = installedDataFolderOf(in.executable);
    const fs::path current = in.currentFolder;
    if (!in.runDirOption.empty()) {
        const fs::path named = normalised(current / in.runDirOption);
        if (inside(named, out.installedData)) {
            error = "--run-dir " + in.runDirOption + " lies in the installed data (" + out.installedData +
                    "), which the program never writes into";
            return false;
        }
        out.folder = named.string();
        out.source = RunFolderSource::RunDirOption;
        return true;
    }
    // Without installed data the current folder is taken unconditionally; otherwise it must lie
    // outside that data and hold the mark.
    if (out.installedData.empty() || (!inside(current, out.installedData) && somethingAt(current / kRunFolderMark))) {
        out.folder = current.string();
        out.source = RunFolderSource::CurrentFolder;
        return true;
    }
    fs::path base;
    // A relative XDG_DATA_HOME is ignored and HOME used instead.
    if (!in.xdgDataHome.empty() && fs::path(in.xdgDataHome).is_absolute())
        base = in.xdgDataHome;
    else if (!in.home.empty())
        base = fs::path(in.home) / ".local" / "share";
    else {
        error = "no home folder to keep the run folder in: set HOME or XDG_DATA_HOME, or name one with --run-dir";
        return false;
    }
    const fs::path folder = normalised(base / "kelm");
    if (inside(folder, out.installedData)) {
        error = "the user's run folder " + folder.string() + " lies in the installed data, which the program "
                "never writes into; name another with --run-dir";
        return false;
    }
    out.folder = folder.string();
    out.source = RunFolderSource::UserFolder;
    return true;
}

// A current folder is left as it is. Otherwise made reports on the run folder itself; whether its
// subfolders were new is dropped.
bool prepareRunFolder(const RunFolderChoice& choice, bool& made, std::string& error) {
    made = false;
    if (choice.source == RunFolderSource::CurrentFolder) return true;
    bool inner = false;
    const fs::path folder = choice.folder;
    return makeFolders(folder, made, error) && makeFolders(folder / "data", inner, error) &&
           makeFolders(folder / "editor", inner, error);
}

RunFolderInputs runFolderInputsOfThisProcess(const std::string& runDirOption) {
    RunFolderInputs in;
    std::error_code ec;
    in.currentFolder = fs::current_path(ec).string();
    // A failed read leaves this empty, which chooseRunFolder treats as no installed data.
    in.executable = fs::read_symlink("/proc/self/exe", ec).string();
    in.runDirOption = runDirOption;
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) in.xdgDataHome = xdg;
    if (const char* home = std::getenv("HOME"); home && *home) {
        in.home = home;
    } else {
        // The entry's strings point into this buffer, so the home path is copied out before the
        // buffer goes.
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            in.home = found->pw_dir;
    }
    return in;
}

}  // namespace kelm
