/*
 * Measures a scene's world-space extent, running time and triangle count without any graphics
 * calls. sceneBoundsAt walks the hierarchy from the root with a stack of matrices that follows the
 * walk, and feeds the shown vertices into a SceneBounds; sceneBoundsOverTime merges such boxes
 * from evenly spaced times. sceneDuration reads the key arrays directly, so it also counts objects
 * that the walk does not reach.
 */
#include "scene/scene_bounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/scene_animation.h"
#include "scene/scene_walk.h"

namespace kelm {

namespace {

// Column-major 4 x 4, as the poses give them.
void multiply(const float* a, const float* b, float* out) {
    // out must not overlap a or b, since entries are written while both are still being read.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

void transform(const float* m, const float* p, float* out) {
    // The bottom row is ignored, which holds for transforms whose last row is 0, 0, 0, 1.
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

}  // namespace

void SceneBounds::add(const float p[3]) {
    // A point with one bad coordinate is dropped whole, so a NaN or infinity cannot spoil the box.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
    for (int i = 0; i < 3; ++i) {
        lo[i] = empty ? p[i] : std::min(lo[i], p[i]);
        hi[i] = empty ? p[i] : std::max(hi[i], p[i]);
    }
    empty = false;
}

void SceneBounds::add(const SceneBounds& other) {
    // An empty box still holds zeros in lo and hi; adding those would pull the origin in.
    if (other.empty) return;
    add(other.lo);
    add(other.hi);
}

void SceneBounds::centre(float out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = (lo[i] + hi[i]) * 0.5f;
}

float SceneBounds::radius() const {
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

SceneBounds sceneBoundsAt(const Scene& scene, float t) {
    SceneBounds bounds;
    if (!scene.root()) return bounds;
    std::vector<float> matrices(16, 0.0f);  // one per open level, the world matrix
    for (int i = 0; i < 4; ++i) matrices[std::size_t(i) * 5] = 1.0f;
    std::vector<SceneWalkLevel> stack;
    walkSceneObjects(
        *scene.root(), stack, kSceneWalkSteps,
        [&](SceneObject& o) {
            const ObjectPose pose = objectPoseAt(o, t);
            const std::size_t at = matrices.size();
            // Growing the vector may move it, so addresses into it are taken only afterwards.
            matrices.resize(at + 16);
            multiply(&matrices[at - 16], pose.matrix, &matrices[at]);
            // The matrix is already pushed here, so the stack stays level only if the walk calls
            // the second callback for a hidden object too.
            if (!pose.visible) return false;
            if (o.hasGeometry()) {
                const float* m = &matrices[at];
                // Without a morph this is 1, and the loop below visits frame 0 twice, which leaves
                // the box the same.
                const std::size_t frames = pose.morphing ? o.frameNumbers.size() : 1;
                for (std::size_t f : {std::size_t(0), frames - 1})
                    for (std::size_t v = 0; v < o.vertexCount; ++v) {
                        const std::size_t i = (f * o.vertexCount + v) * 3;
                        if (i + 2 >= o.positions.size()) break;
                        float p[3];
                        transform(m, &o.positions[i], p);
                        bounds.add(p);
                    }
            }
            return true;
        },
        [&](SceneObject&) { matrices.resize(matrices.size() - 16); });
    return bounds;
}

SceneBounds sceneBoundsOverTime(const Scene& scene, float duration, int steps) {
    SceneBounds bounds;
    // Both ends are sampled: 8 steps over 10 seconds give 9 boxes, 1.25 seconds apart. With 0
    // steps or fewer only time 0 is taken.
    for (int i = 0; i <= std::max(steps, 0); ++i)
        bounds.add(sceneBoundsAt(scene, steps > 0 ? duration * float(i) / float(steps) : 0.0f));
    return bounds;
}

float sceneDuration(const Scene& scene) {
    float lastFrame = 0.0f;
    // Key 0 stands at frame 0, so 49 keys end at frame 48, which is 2 seconds.
    if (scene.cameraKeyCount) lastFrame = float(scene.cameraKeyCount - 1);
    for (int l = 0; l < 2; ++l)
        if (scene.lightKeyCount[l]) lastFrame = std::max(lastFrame, float(scene.lightKeyCount[l] - 1));
    for (std::uint32_t i = 0; i < scene.objectCount; ++i) {
        const SceneObject& o = scene.objects[i];
        for (const ObjectKey& k : o.keys)
            if (std::isfinite(k.frame)) lastFrame = std::max(lastFrame, k.frame);
        for (float f : o.frameNumbers)
            if (std::isfinite(f)) lastFrame = std::max(lastFrame, f);
    }
    return lastFrame / kSceneFramesPerSecond;
}

std::size_t sceneTriangles(const Scene& scene) {
    std::size_t triangles = 0;
    if (scene.root())
        forEachSceneObjectOnce(*scene.root(), [&](SceneObject& o) {
            // Whole triples only: 7 indices count as 2 triangles.
            if (o.hasGeometry()) triangles += o.indices.size() / 3;
        });
    return triangles;
}

}  // namespace kelm
