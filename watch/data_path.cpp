#include "watch/data_path.h"

#include <vector>

namespace kelm {

std::string watchedDataPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return {};
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};
        parts.push_back(part);
    }
    // A file in data/ or below, not data/ itself.
    if (parts.size() < 2 || parts.front() != kWatchedDataFolder || path.back() == '/') return {};
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) joined += "/" + parts[i];
    return joined;
}

std::string folderOfDataPath(const std::string& watchedPath) {
    const std::size_t slash = watchedPath.rfind('/');
    return slash == std::string::npos ? std::string() : watchedPath.substr(0, slash);
}

}  // namespace kelm
