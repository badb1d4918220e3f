/*
 * Lists the files a shown scene depends on and reacts when one of them changes. Both functions
 * build an image path the same way, as folder, texture name and suffix, so a listed path can later
 * be matched by plain string comparison. A changed scene file replaces the whole scene, while
 * another path only refreshes the objects whose material uses it.
 */
#include "scene/scene_reload.h"

#include <algorithm>

#include "scene/scene_file.h"
#include "scene/scene_renderer.h"

namespace kelm {

namespace {

constexpr const char* kDataFolder = "data/";
constexpr const char* kImageSuffixes[] = {"", ".light", ".normal"};

const std::string* materialTexture(const SceneObject& o) {
    return o.hasGeometry() && o.material && !o.material->texture.empty() ? &o.material->texture : nullptr;
}

}  // namespace

void sceneDataFiles(const std::string& scenePath, const Scene& scene, std::vector<std::string>& paths) {
    if (!scenePath.empty()) paths.push_back(scenePath);
    std::vector<std::string> images;
    for (std::uint32_t i = 0; i < scene.objectCount; ++i)
        if (const std::string* texture = materialTexture(scene.objects[i]))
            for (const char* suffix : kImageSuffixes) images.push_back(kDataFolder + *texture + suffix);
    // Objects often share a texture, and unique drops only neighbouring duplicates, so the list is
    // sorted first.
    std::sort(images.begin(), images.end());
    images.erase(std::unique(images.begin(), images.end()), images.end());
    paths.insert(paths.end(), images.begin(), images.end());
}

ReloadOutcome reloadSceneData(const std::string& who, const std::string& scenePath, const std::string& changed,
                              Scene& scene, TextureManager& textures) {
    ReloadOutcome outcome;
    if (!scenePath.empty() && changed == scenePath) {
        Scene fresh;
        std::string problem;
        if (!readSceneFile(scenePath, fresh, problem)) {
            outcome.kind = ReloadOutcome::Kind::Failed;
            outcome.line = scenePath + ": " + problem + "; " + who + " keeps the scene it had";
            return outcome;
        }
        uploadSceneObjects(fresh.root(), textures);
        // The old buffer names are read from the old objects, so they must be freed before the
        // assignment replaces those objects.
        releaseSceneObjects(scene);
        scene = fresh;
        outcome.kind = ReloadOutcome::Kind::Reloaded;
        outcome.line = who + " shows " + scenePath + " as it is now";
        return outcome;
    }
    bool taken = false;
    for (std::uint32_t i = 0; i < scene.objectCount; ++i) {
        SceneObject& o = scene.objects[i];
        const std::string* texture = materialTexture(o);
        if (!texture) continue;
        bool uses = false;
        for (const char* suffix : kImageSuffixes) uses = uses || changed == kDataFolder + *texture + suffix;
        // One object with a changed texture pointer is enough; if none changes, the outcome keeps
        // its default.
        if (uses && refreshObjectTextures(o, textures)) taken = true;
    }
    if (taken) {
        outcome.kind = ReloadOutcome::Kind::Reloaded;
        outcome.line = who + " takes " + changed;
    }
    return outcome;
}

}  // namespace kelm
