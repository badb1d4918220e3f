/*
 * Carries the values worked out by the animation arithmetic into the fixed-function state of the
 * current OpenGL context. The camera replaces both matrices, while an object's transform is
 * multiplied onto whatever model-view matrix is current, so a caller that wants the old matrix
 * back must save it. OpenGL transforms a light position by the model-view matrix of that moment,
 * so lights meant in world space are applied after the camera and before objects.
 */
#include "scene/scene_animation_gl.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "scene/object_buffers.h"
#include "scene/scene_animation.h"

namespace kelm {

namespace {

// The camera's field of view goes through this value of pi.
constexpr float kCameraPi = 3.1415f;

}  // namespace

void applySceneCamera(const Scene& scene, float t) {
    // sceneCameraAt needs at least one key, so an empty track has to stop here.
    if (scene.cameraKeyCount == 0 || !scene.cameraKeys) return;
    applyCameraKey(sceneCameraAt(scene, t));
}

void applyCameraKey(const CameraKey& k) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float toRadians = kCameraPi / 180.0f;
    // Half the near plane's width: 60 degrees with a near plane at 1 gives tan(30 degrees), about
    // 0.577.
    const float h = std::tan(k.horizontalFov * toRadians / 2.0f) * k.nearPlane;
    const float v = std::tan(k.verticalFov * toRadians / 2.0f) * k.nearPlane;
    glFrustum(-h, h, -v, v, k.nearPlane, k.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(k.position[0], k.position[1], k.position[2], k.position[0] + k.direction[0],
              k.position[1] + k.direction[1], k.position[2] + k.direction[2], k.up[0], k.up[1], k.up[2]);
}

void applySceneLights(const Scene& scene, float t, float lightIntensity, float specularIntensity) {
    for (int l = 0; l < 2; ++l) {
        if (scene.lightKeyCount[l] == 0 || !scene.lightKeys[l]) continue;
        const LightKey k = sceneLightAt(scene.lightKeys[l], scene.lightKeyCount[l], t);
        const GLenum light = GL_LIGHT0 + l;
        const GLfloat position[4] = {k.position[0], k.position[1], k.position[2], 1.0f};
        // The intensity goes into alpha alone; the colour is not scaled by it.
        const GLfloat diffuse[4] = {k.colour[0], k.colour[1], k.colour[2], lightIntensity * k.intensity};
        const GLfloat specular[4] = {0.0f, 0.0f, 0.0f, specularIntensity};
        glLightfv(light, GL_POSITION, position);
        glLightfv(light, GL_DIFFUSE, diffuse);
        glLightfv(light, GL_SPECULAR, specular);
    }
}

void animateObject(SceneObject& object, float t, bool& visible, bool& drawSelf, bool& morphing) {
    if (object.keys.empty()) return;
    const ObjectPose pose = objectPoseAt(object, t);
    visible = pose.visible;
    drawSelf = pose.visible;
    // Only ever raised here, so the caller must clear it beforehand.
    if (pose.morphing) morphing = true;
    // The blend is written only when the object's position array has the size this vertex count
    // needs; the transform below applies either way.
    if (pose.morphing && pose.morphInProgress && object.vertexCount != 0) {
        ObjectBuffers* b = object.buffers.get();
        if (b && b->morphPositions.size() == std::size_t(object.vertexCount) * 3)
            blendVertexFrames(object, pose, b->morphPositions.data(), b->morphNormals.data(),
                              b->morphTexcoords.data());
    }
    glMultMatrixf(pose.matrix);
}

}  // namespace kelm
