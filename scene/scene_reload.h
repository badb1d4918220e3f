#pragma once
// What a layer that shows one scene file does when its data files change on
// disk: the scene file is read again, uploaded and swapped in whole (the old
// scene's buffers freed), or a material's image that appeared since is taken
// up by the objects that use it. A scene file that does not read leaves the
// shown scene as it was.
#include <string>
#include <vector>

#include "app/data_file_user.h"
#include "scene/scene.h"

namespace kelm {

class TextureManager;

// The scene file and each material's images (colour, light map, normal map).
void sceneDataFiles(const std::string& scenePath, const Scene& scene, std::vector<std::string>& paths);

// changed is scenePath, or one of the images; who names the layer.
ReloadOutcome reloadSceneData(const std::string& who, const std::string& scenePath, const std::string& changed,
                              Scene& scene, TextureManager& textures);

}  // namespace kelm
