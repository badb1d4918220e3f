#pragma once
// The images of a texture manager as data files: each held image is watched,
// and when its file changes it is decoded again and replaces the old picture
// in place, under the same name, so every layer and scene object that holds
// the texture draws the new one. A loose file is read and decoded on a thread
// of its own, so that the frame pays only for the upload; the archive's copy
// (the file removed again) is read in the frame, through protected access.
#include <future>
#include <map>
#include <string>

#include "app/data_file_user.h"
#include "render/image_decoder.h"

namespace kelm {

class TextureManager;

class TextureFiles final : public DataFileUser {
public:
    // The manager whose images are listed; the reloads go to the one they are handed.
    explicit TextureFiles(const TextureManager& textures) : textures_(textures) {}
    ~TextureFiles() override;
    TextureFiles(const TextureFiles&) = delete;
    TextureFiles& operator=(const TextureFiles&) = delete;

    void dataFiles(std::vector<std::string>& paths) const override;
    bool startPreparing(const std::string& path) override;
    bool prepared(const std::string& path) const override;
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) override;

private:
    struct Decoded {
        bool ok = false;
        DecodedImage image;
        std::string why;
    };
    // The name under the manager's folder, or empty for a path outside it.
    std::string nameOf(const std::string& path) const;

    const TextureManager& textures_;
    std::map<std::string, std::future<Decoded>> decoding_;  // by path
};

}  // namespace kelm
