#pragma once
// Writes a picture in the format its file name asks for: PNG, JPEG (quality
// 95, no alpha) or uncompressed TGA (bottom row first, as TGA stores it).
#include <string>

#include "tools/kelm-assets/data_pack/canvas.h"

namespace kelm::assets {

bool writeImageFile(const std::string& path, const Canvas& canvas, int channels);

}  // namespace kelm::assets
