#pragma once
// Everything the underwater layer reads, for the archive (member names are
// appended to members): its six images, the ball's OBJ file and its cache. The
// demo reads the cache; the OBJ ships for authors (kelm-assets mesh-info).
#include <string>
#include <vector>

namespace kelm::assets {

bool makeUnderwaterAssets(const std::string& stagedDataFolder,
                          std::vector<std::string>& members, std::string& error);

}  // namespace kelm::assets
