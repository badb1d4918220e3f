#pragma once
// A scene's animation written into the OpenGL fixed-function state: the
// camera's projection and model-view matrices, lights 0 and 1, and each
// object's transform. The values come from scene_animation.h.
#include "scene/scene.h"

namespace kelm {

// Projection and model-view from the camera; a scene without camera keys leaves
// both matrices as they are.
void applySceneCamera(const Scene& scene, float t);
// The same from one camera key (a viewer's own camera).
void applyCameraKey(const CameraKey& key);

// Lights 0 and 1 from their tracks; an empty track leaves its light unchanged.
void applySceneLights(const Scene& scene, float t, float lightIntensity, float specularIntensity);

// Multiplies the object's transform onto the model-view matrix, sets the flags
// and, while a morph is in progress, fills the object's morph arrays.
void animateObject(SceneObject& object, float t, bool& visible, bool& drawSelf, bool& morphing);

}  // namespace kelm
