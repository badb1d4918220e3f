#pragma once
// What the scene viewer's input does, apart from any drawing: a left drag
// orbits the free camera, the wheel zooms it (both take over from the
// scene's camera where it stood), F frames everything with the free camera,
// C goes back to the scene's camera, the space bar pauses and resumes.
#include <cstdint>

#include "app/orbit_camera.h"
#include "platform/messages.h"
#include "scene/scene_bounds.h"

namespace kelm {

enum class ViewCamera { Scene, Free };

class SceneView {
public:
    // A scene is there (again): its bounds, and whether it has a camera of
    // its own to start from; without one the free camera frames it.
    void reset(const SceneBounds& bounds, bool sceneHasCamera);

    // A window message. sceneCamera: the scene's camera at the time shown,
    // or null when the scene has none.
    void onMessage(std::uint32_t message, WordParam wordParam, LongParam longParam, const CameraKey* sceneCamera);

    ViewCamera camera() const { return camera_; }
    const OrbitCamera& orbit() const { return orbit_; }
    bool paused() const { return paused_; }

private:
    void takeOver(const CameraKey* sceneCamera);

    SceneBounds bounds_;
    bool sceneHasCamera_ = false;
    ViewCamera camera_ = ViewCamera::Free;
    OrbitCamera orbit_;
    bool paused_ = false;
    bool dragging_ = false;
    int lastX_ = 0, lastY_ = 0;
};

}  // namespace kelm
