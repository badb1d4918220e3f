#pragma once
// Which paths may be watched: data files under the data folder only (data/
// of the run folder, by default the relative "data"). A path is taken apart
// lexically ("data/./hall//wood.png" is "data/hall/wood.png"); one that climbs
// with "..", or lies outside the data folder, is never watched, whatever it
// names. An absolute data folder takes absolute paths, a relative one
// relative paths.
#include <string>

namespace kelm {

constexpr const char* kWatchedDataFolder = "data";

// The path in its one spelling under dataFolder, or empty when it is not a
// file there.
std::string watchedDataPath(const std::string& path, const std::string& dataFolder = kWatchedDataFolder);

// The folder of such a path ("data/hall" for "data/hall/wood.png").
std::string folderOfDataPath(const std::string& watchedPath);

}  // namespace kelm
