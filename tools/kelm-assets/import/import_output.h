#pragma once
// Puts an import on disk: the texture folder beside the scene file (named
// after its stem) with the textures, then the scene file, each written to a
// new file and renamed into place. Nothing goes anywhere else: a texture
// folder that is a link, or anything but a folder, is refused. When a write
// fails, what this call wrote is removed again.
#include <string>

#include "tools/kelm-assets/import/import_scene.h"

namespace kelm::assets::import {

bool writeImport(const ImportResult& result, const std::string& scenePath, std::string& error);

}  // namespace kelm::assets::import
