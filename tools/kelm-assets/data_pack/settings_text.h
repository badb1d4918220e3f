#pragma once
// The text of data/demo.ini: the music path, the editor's beat grid and one
// section per scene player.
#include <string>

namespace kelm::assets {

std::string demoSettingsText();

}  // namespace kelm::assets
