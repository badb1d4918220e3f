#include "reload/texture_files.h"

#include "render/texture_manager.h"

namespace kelm {

void TextureFiles::dataFiles(std::vector<std::string>& paths) const {
    std::vector<std::string> names;
    textures_.imageNames(names);
    for (const std::string& name : names) paths.push_back(textures_.folder().path + name);
}

ReloadOutcome TextureFiles::reloadDataFile(const std::string& path, TextureManager& textures) {
    const std::string& prefix = textures.folder().path;
    if (path.compare(0, prefix.size(), prefix) != 0) return {};
    std::string why;
    switch (textures.reloadTexture(path.substr(prefix.size()), why)) {
    case TextureManager::Reload::Replaced:
        return {ReloadOutcome::Kind::Reloaded, "read " + path + " again", {}, {}};
    case TextureManager::Reload::Failed:
        return {ReloadOutcome::Kind::Failed, path + ": " + why + "; the picture it had stays", {}, {}};
    case TextureManager::Reload::NotHeld:
        break;
    }
    return {};
}

}  // namespace kelm
