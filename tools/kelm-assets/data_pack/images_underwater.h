#pragma once
// The underwater layer's pictures, written into folder as JPEG; their file
// names go to names.
#include <string>
#include <vector>

namespace kelm::assets {

bool makeUnderwaterImages(const std::string& folder, std::vector<std::string>& names, std::string& error);

}  // namespace kelm::assets
