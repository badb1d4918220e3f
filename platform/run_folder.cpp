/*
 * Answers where a file should be read from, sending a relative path to the installed data only
 * when the run folder has nothing there. The folder is one unlocked string shared by the whole
 * process, so it has to be set before another thread reads it.
 */
#include "platform/run_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

namespace kelm {

namespace {

std::string& installedFolder() {
    static std::string folder;
    return folder;
}

// A relative path that never climbs above the folder it starts in
// ("data/../editor/x.png" stays, "data/../../x" does not).
bool staysInside(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    int depth = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        // A backslash separates parts too, so "..\x" counts as a climb.
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part == "..") {
            // For "data/../../x" the depth goes 1, 0, -1, and the second ".." refuses the path.
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

bool nothingAt(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as something. So does an error
    // other than ENOENT, such as a folder that may not be searched.
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

void setInstalledDataFolder(const std::string& absoluteFolder) { installedFolder() = absoluteFolder; }

const std::string& installedDataFolder() { return installedFolder(); }

std::string readablePath(const std::string& path) {
    const std::string& installed = installedFolder();
    if (installed.empty() || !staysInside(path) || !nothingAt(path)) return path;
    std::string below = installed + "/" + path;
    return nothingAt(below) ? path : below;
}

}  // namespace kelm
