#pragma once
// The scene file the viewer shows, and all it takes from it: the scene read,
// checked and linked, its objects uploaded with textures from the file's own
// folder (loose files there only: nothing is extracted or written), its
// bounds over the animation, its length and its triangles. Loading is this
// one call, so that a file that changed can be read again.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "render/texture_manager.h"
#include "scene/scene.h"
#include "scene/scene_bounds.h"
#include "scene/scene_look.h"

namespace kelm {

class ViewedScene {
public:
    ViewedScene() = default;
    ~ViewedScene();
    ViewedScene(const ViewedScene&) = delete;
    ViewedScene& operator=(const ViewedScene&) = delete;

    // The file at path, any path (a link to a regular file will do). Needs
    // the current GL context and the scene shader. False with a reason, and
    // the scene held before kept, when the file cannot be read or is damaged.
    bool load(const std::string& path, std::string& error);
    // The GPU side of the scene: its buffers and textures.
    void release();

    const Scene& scene() const { return scene_; }
    const SceneBounds& bounds() const { return bounds_; }
    float duration() const { return duration_; }
    std::size_t triangles() const { return triangles_; }
    const std::string& name() const { return name_; }
    // The scene's own textures, named from the scene file's folder; null before a load.
    TextureManager* textures() const { return textures_.get(); }

private:
    Scene scene_;
    std::unique_ptr<TextureManager> textures_;
    SceneBounds bounds_;
    float duration_ = 0.0f;
    std::size_t triangles_ = 0;
    std::string name_;
};

// The look of a scene section: the settings file of the first of the folders
// that has one (a run folder, the installed data), its loose data/demo.ini or
// the data archive's copy read in memory, never extracted. note says what
// stood in when the settings or the section are not there.
SceneLook readViewedSceneLook(const std::vector<std::string>& folders, const std::string& section, std::string& note);

}  // namespace kelm
