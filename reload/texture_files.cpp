/*
 * Decodes changed images on other threads and swaps them in between frames. decoding_ links the
 * steps: startPreparing() adds a future under the path, prepared() looks at it without blocking,
 * and reloadDataFile() takes it out and passes the pixels to the manager. With no entry there, the
 * manager reads the image itself, within the frame.
 */
#include "reload/texture_files.h"

#include <chrono>

#include "platform/file_io.h"
#include "render/texture_manager.h"

namespace kelm {

TextureFiles::~TextureFiles() {
    for (auto& entry : decoding_) entry.second.wait();
}

std::string TextureFiles::nameOf(const std::string& path) const {
    // The folder is a plain text prefix and must end in its separator: with "pics/", the path
    // "pics/a.png" gives "a.png".
    const std::string& prefix = textures_.folder().path;
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : std::string();
}

void TextureFiles::dataFiles(std::vector<std::string>& paths) const {
    std::vector<std::string> names;
    textures_.imageNames(names);
    for (const std::string& name : names) paths.push_back(textures_.folder().path + name);
}

bool TextureFiles::startPreparing(const std::string& path) {
    const std::string name = nameOf(path);
    if (name.empty() || !textures_.holdsImage(name)) return false;
    // Only a loose file: the archive's copy goes through protected access,
    // which extracts and removes files, in the frame.
    if (textures_.folder().looseFilesOnly || inspectPath(path).kind != PathCheck::RegularFile) return false;
    // Changed again while its last decode runs: that one is of no use now.
    const auto running = decoding_.find(path);
    // Waiting costs the frame the rest of the old decode, but leaves one decode per path.
    if (running != decoding_.end()) running->second.wait();
    // The task copies the path and touches no member, so decoding_ needs no lock.
    decoding_[path] = std::async(std::launch::async, [path] {
        Decoded d;
        d.ok = TextureManager::decodeImageForReload(path, d.image, d.why);
        return d;
    });
    return true;
}

bool TextureFiles::prepared(const std::string& path) const {
    const auto found = decoding_.find(path);
    return found == decoding_.end() || found->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

ReloadOutcome TextureFiles::reloadDataFile(const std::string& path, TextureManager& textures) {
    const std::string name = nameOf(path);
    if (name.empty()) return {};
    std::string why;
    TextureManager::Reload result = TextureManager::Reload::NotHeld;
    const auto decoded = decoding_.find(path);
    if (decoded != decoding_.end()) {
        // get() blocks until the decode is done and works once per future, hence the erase.
        Decoded d = decoded->second.get();
        decoding_.erase(decoded);
        if (d.ok) {
            result = textures.replaceTexture(name, d.image, why);
        } else if (textures.holdsImage(name)) {
            result = TextureManager::Reload::Failed;
            why = d.why;
        }
    } else {
        result = textures.reloadTexture(name, why);
    }
    switch (result) {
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
