#pragma once
// Everything the underwater layer reads: its six images and the ball's cache
// go into the archive (member names appended to members); the ball's OBJ file
// lies loose in data/ for authors to look at and re-export.
#include <string>
#include <vector>

namespace kelm::assets {

bool makeUnderwaterAssets(const std::string& dataFolder, const std::string& stagedDataFolder,
                          std::vector<std::string>& members, std::string& error);

}  // namespace kelm::assets
