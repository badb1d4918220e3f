#pragma once
// The box a scene's drawn geometry fills in world space, and how long its
// animation runs: what a viewer needs to frame a scene and loop it.
#include <cstddef>

#include "scene/scene.h"

namespace kelm {

struct SceneBounds {
    bool empty = true;
    float lo[3] = {0, 0, 0};
    float hi[3] = {0, 0, 0};

    void add(const float p[3]);
    void add(const SceneBounds& other);
    void centre(float out[3]) const;
    // Half the box's diagonal.
    float radius() const;
};

// Every vertex that drawing the scene at t shows (the root and what lies
// under it, hidden subtrees left out), under its objects' transforms; a
// morphing object counts with both ends of the blend.
SceneBounds sceneBoundsAt(const Scene& scene, float t);

// The same over the whole animation: at its start, its end and steps between.
SceneBounds sceneBoundsOverTime(const Scene& scene, float duration, int steps = 8);

// Seconds from 0 to the last key of any track: camera and light keys stand
// one per frame, transform keys and vertex frames at their frame numbers.
float sceneDuration(const Scene& scene);

// Triangles of the objects drawing reaches from the root, each object once.
std::size_t sceneTriangles(const Scene& scene);

}  // namespace kelm
