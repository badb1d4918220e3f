/*
 * Compares a path with the data folder part by part, not as text, so that "database/a.png" does
 * not pass for a file under "data". Both go through the same splitting, and the result is put
 * together again from the parts, so two spellings of one path give equal strings.
 */
#include "watch/data_path.h"

#include <vector>

namespace kelm {

namespace {

// The parts between slashes, without empty ones and "."; false for "..".
bool partsOf(const std::string& path, std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        parts.push_back(part);
    }
    return true;
}

}  // namespace

std::string watchedDataPath(const std::string& path, const std::string& dataFolder) {
    // The trailing slash has to be caught here: splitting drops empty parts, so "data/hall/" would
    // otherwise come out as the file "data/hall".
    if (path.empty() || dataFolder.empty() || path.back() == '/') return {};
    const bool absolute = dataFolder.front() == '/';
    if ((path.front() == '/') != absolute) return {};
    std::vector<std::string> parts, folder;
    if (!partsOf(path, parts) || !partsOf(dataFolder, folder) || folder.empty()) return {};
    // A file in the data folder or below, not the folder itself.
    if (parts.size() <= folder.size()) return {};
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (parts[i] != folder[i]) return {};
    // An absolute result starts empty and gets a slash before each part; a relative one starts
    // with its first part, so the loop begins at 1.
    std::string joined = absolute ? "" : parts.front();
    for (std::size_t i = absolute ? 0 : 1; i < parts.size(); ++i) joined += "/" + parts[i];
    return joined;
}

std::string folderOfDataPath(const std::string& watchedPath) {
    const std::size_t slash = watchedPath.rfind('/');
    // Both "a.png" and "/a.png" give an empty folder.
    return slash == std::string::npos || slash == 0 ? std::string() : watchedPath.substr(0, slash);
}

}  // namespace kelm
