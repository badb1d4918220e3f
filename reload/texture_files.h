#pragma once
// The images of a texture manager as data files: each held image is watched,
// and when its file changes it is decoded again and replaces the old picture
// in place, under the same name, so every layer and scene object that holds
// the texture draws the new one.
#include "app/data_file_user.h"

namespace kelm {

class TextureFiles final : public DataFileUser {
public:
    // The manager whose images are listed; the reloads go to the one they are handed.
    explicit TextureFiles(const TextureManager& textures) : textures_(textures) {}

    void dataFiles(std::vector<std::string>& paths) const override;
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) override;

private:
    const TextureManager& textures_;
};

}  // namespace kelm
