#pragma once
// Baseline JPEG files for the images the layers ask for by a ".jpg" name (the
// image library picks its decoder by that extension).
#include <string>

#include "tools/kelm-assets/data_pack/canvas.h"

namespace kelm::assets {

bool writeJpeg(const std::string& path, const Canvas& canvas, int quality, std::string& error);

}  // namespace kelm::assets
