#pragma once
// Which paths may be watched: data files under data/ only. A path is taken
// apart lexically ("data/./hall//wood.png" is "data/hall/wood.png"); one that
// is absolute, climbs out with "..", or lies outside data/ is never watched,
// whatever it names.
#include <string>

namespace kelm {

constexpr const char* kWatchedDataFolder = "data";

// The path in its one spelling under data/, or empty when it is not a file
// there.
std::string watchedDataPath(const std::string& path);

// The folder of such a path ("data/hall" for "data/hall/wood.png").
std::string folderOfDataPath(const std::string& watchedPath);

}  // namespace kelm
