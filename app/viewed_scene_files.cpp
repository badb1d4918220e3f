/*
 * Keeps what the viewer shows in step with files on disk. The watch object sets up a reloader with
 * its watcher, a settings reader and one data file user, and is polled between frames. The data
 * file user names the scene file and its images, reads the scene or a single picture again when
 * one changes, and writes a changed look through the reference the viewer draws with. Notices are
 * kept with their time for the viewer to show.
 */
#include "app/viewed_scene_files.h"

#include <cstdio>
#include <filesystem>

#include "app/viewed_scene.h"
#include "archive/archive_reader.h"
#include "archive/protected_access.h"
#include "platform/file_io.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {

constexpr const char* kImageSuffixes[] = {"", ".light", ".normal"};
constexpr const char* kSettingsFile = "data/demo.ini";
constexpr std::size_t kSettingsMaxBytes = std::size_t(1) << 20;

// Normalising "data/x/../a.kelm" so that it ends in "data/a.kelm" lets paths be compared as plain
// text later. Links are not resolved, and a failure gives the path back as it came.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

// The scene and the look are held by reference and must outlive this object. path_ is set before
// folder_, which is cut from it.
ViewedSceneFiles::ViewedSceneFiles(ViewedScene& scene, const std::string& path, SceneLook& look,
                                   std::vector<std::string> folders, std::string section)
    : scene_(scene),
      given_(path),
      path_(absolutePath(path)),
      folder_(std::filesystem::path(path_).parent_path().string() + "/"),
      look_(look),
      folders_(std::move(folders)),
      section_(std::move(section)) {}

void ViewedSceneFiles::dataFiles(std::vector<std::string>& paths) const {
    paths.push_back(path_);
    const Scene& s = scene_.scene();
    for (std::uint32_t i = 0; i < s.objectCount; ++i) {
        const SceneObject& o = s.objects[i];
        if (!o.hasGeometry() || !o.material || o.material->texture.empty()) continue;
        // Maps are listed whether or not they exist, so one that appears later is known. A texture
        // "wood" gives "wood", "wood.light" and "wood.normal" in the scene's folder.
        for (const char* suffix : kImageSuffixes) paths.push_back(absolutePath(folder_ + o.material->texture + suffix));
    }
}

ReloadOutcome ViewedSceneFiles::readSceneAgain(const std::string& why) {
    ReloadOutcome outcome;
    std::string error;
    if (!scene_.load(given_, error)) {
        outcome.kind = ReloadOutcome::Kind::Failed;
        outcome.line = error + "; the scene shown stays";
        return outcome;
    }
    outcome.kind = ReloadOutcome::Kind::Reloaded;
    outcome.line = why + "shows " + scene_.name() + " as it is now";
    return outcome;
}

ReloadOutcome ViewedSceneFiles::reloadDataFile(const std::string& path, TextureManager& textures) {
    (void)textures;
    if (path == path_) return readSceneAgain("");
    TextureManager* own = scene_.textures();
    // Texture names start in the scene's folder, so with the folder "/r/data/" the path
    // "/r/data/wood.light" is asked for as "wood.light". A path elsewhere, or no loaded scene,
    // gives the empty outcome.
    if (!own || path.compare(0, folder_.size(), folder_) != 0) return {};
    std::string why;
    switch (own->reloadTexture(path.substr(folder_.size()), why)) {
    case TextureManager::Reload::Replaced:
        return {ReloadOutcome::Kind::Reloaded, "read " + path + " again", {}, {}};
    case TextureManager::Reload::Failed:
        return {ReloadOutcome::Kind::Failed, path + ": " + why + "; the picture it had stays", {}, {}};
    case TextureManager::Reload::NotHeld:
        break;
    }
    // A light or normal map that was not there, or one that went: the
    // scene's objects take their textures anew.
    return readSceneAgain(path + " changed: ");
}

ReloadOutcome ViewedSceneFiles::applySettings(TextureManager& textures) {
    (void)textures;
    std::string note;
    const SceneLook now = readViewedSceneLook(folders_, section_, note);
    // A save that leaves the look equal reports nothing. The note about missing settings is
    // dropped here.
    if (now == look_) return {};
    look_ = now;
    return {ReloadOutcome::Kind::Reloaded, "[" + section_ + "] applies again", {}, {}};
}

SceneViewerWatch::SceneViewerWatch(ViewedScene& scene, const std::string& path, SceneLook& look,
                                   const std::vector<std::string>& folders, const std::string& section,
                                   const std::string& runFolder)
    : settings_(folders), files_(scene, path, look, folders, section), runFolder_(runFolder) {}

bool SceneViewerWatch::Settings::open(std::string& text, std::string& why) {
    std::vector<std::uint8_t> bytes;
    for (const std::string& folder : folders_) {
        if (folder.empty()) continue;
        const std::string loose = folder + "/" + kSettingsFile;
        const PathCheck at = inspectPath(loose);
        if (at.kind == PathCheck::RegularFile) {
            // Unlike readViewedSceneLook, a loose file that exists but does not read ends the
            // search with a reason, instead of passing on to the next folder.
            if (!readWholeFile(loose, bytes, kSettingsMaxBytes)) {
                why = "cannot be read, or is larger than 1 MiB";
                return false;
            }
            text.assign(bytes.begin(), bytes.end());
            return true;
        }
        if (at.kind == PathCheck::Other) {
            why = at.why;
            return false;
        }
        if (extractArchiveMember(folder + "/" + kDataArchivePath, kSettingsFile, archivePassword(), bytes) ==
            ArchiveError::None) {
            text.assign(bytes.begin(), bytes.end());
            return true;
        }
    }
    // No settings in the folders counts as success with empty text, not as a failure.
    text.clear();
    return true;
}

bool SceneViewerWatch::start() {
    if (!watcher_.ready()) {
        reloadSaid("Reload: " + watcher_.problem() + "; changes on disk are not taken while the viewer runs\n");
        return false;
    }
    DataReloaderDesc desc;
    desc.watcher = &watcher_;
    desc.textures = &unusedTextures_;
    desc.listener = this;
    if (!runFolder_.empty()) {
        desc.dataFolder = absolutePath(runFolder_ + "/data");
        desc.settingsPath = desc.dataFolder + "/demo.ini";
        desc.settings = &settings_;
    } else {
        // Without a run folder no settings are handed to the reloader, and "data" is taken from
        // the working directory.
        desc.dataFolder = absolutePath("data");
    }
    desc.users = {&files_};
    // The description points at this object's own members, so the object must stay where it is.
    // The reloader is declared after them and so is destroyed before them.
    reloader_ = std::make_unique<DataReloader>(desc);
    reloader_->start();
    return true;
}

bool SceneViewerWatch::poll() { return reloader_ && reloader_->poll(); }

void SceneViewerWatch::reloadSaid(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void SceneViewerWatch::reloadNotice(const std::string& text, bool failed) {
    notice_ = text;
    noticeFailed_ = failed;
    noticeSince_ = watcher_.nowMs();
}

}  // namespace kelm
