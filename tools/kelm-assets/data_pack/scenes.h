#pragma once
// The demo's scene files (".kelm") and the textures their materials name, and
// the scene-info command that shows what a scene file holds.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/kelm-assets/data_pack/images.h"

namespace kelm::assets {

// Writes every scene file into folder; names go to members as "data/<name>".
bool makeSceneFiles(const std::filesystem::path& folder, std::vector<std::string>& members, std::string& error);
// The scene textures, colour maps with their ".light" and ".normal" companions.
bool makeSceneTextures(const ImageSink& sink);

// kelm-assets scene-info FILE
int sceneInfoMain(int argc, char** argv);

}  // namespace kelm::assets
