#pragma once
// The text of data/demo.ini: the music path and one section per scene player.
#include <string>

namespace kelm::assets {

std::string demoSettingsText();

}  // namespace kelm::assets
