#pragma once
// A scene's animation at a scene time in seconds (24 frames per second): the
// camera and light tracks with one key per frame, each object's transform keys
// and its vertex-frame blend. Plain arithmetic, no graphics: applying it to the
// OpenGL state is scene_animation_gl.h.
#include <cstdint>

#include "scene/scene.h"

namespace kelm {

// The integer frame of t: t x 24 in 32-bit floats, truncated toward zero;
// values beyond the range of int count as very large.
std::int64_t sceneFrameIndex(float t);

// The camera at t; the scene must have at least one camera key. Keys 100 units
// or more apart are a cut: between them the later key is taken unchanged.
CameraKey sceneCameraAt(const Scene& scene, float t);

// A light track at t; count must be at least 1. Past the end (or before frame 0)
// the last key holds.
LightKey sceneLightAt(const LightKey* keys, std::uint32_t count, float t);

// Everything an object's keys say at t.
struct ObjectPose {
    bool hasKeys = false;          // false: no transform, the flags as the caller had them
    bool keyFound = false;         // some key lies at or before t x 24
    std::uint32_t key = 0;         // c, the current key
    float translation[3] = {0, 0, 0};
    float pivot[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    bool visible = true;
    bool morphing = false;         // past the first vertex frame
    bool morphInProgress = false;  // ... and not past the last
    std::uint32_t blendFrom = 0;   // h
    std::uint32_t blendTo = 0;     // k
    float blendWeight = 0.0f;      // u, the weight of frame h
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
};
ObjectPose objectPoseAt(const SceneObject& object, float t);

// Writes u x frame h + (1 - u) x frame k of every vertex into the three arrays
// (V x 3, V x 3 and V x 2 floats).
void blendVertexFrames(const SceneObject& object, const ObjectPose& pose, float* positions, float* normals,
                       float* texcoords);

}  // namespace kelm
