/*
 * Evaluates a scene's tracks at a time in seconds by scaling it to frames. Camera and light keys
 * are addressed directly by the truncated frame number, while object keys carry their own frame
 * numbers and are searched. objectPoseAt gathers the blended transform, the visibility and the
 * choice of vertex frames into an ObjectPose, and blendVertexFrames then uses that pose to fill
 * the caller's arrays. No state is kept between calls, so times may be asked for in any order.
 */
#include "scene/scene_animation.h"

#include <cmath>

namespace kelm {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kCameraCutDistance = 100.0f;

float lerp(float from, float to, float w) { return to * w + from * (1.0f - w); }

void lerp3(float* out, const float* from, const float* to, float w) {
    for (int i = 0; i < 3; ++i) out[i] = lerp(from[i], to[i], w);
}

// out = a x b, column-major 4 x 4.
void multiply(float* out, const float* a, const float* b) {
    // The product is built in a local array because callers pass the same matrix as out and a;
    // writing directly would overwrite elements still to be read.
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    for (int i = 0; i < 16; ++i) out[i] = r[i];
}

void identity(float* m) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Multiplies on the right, so the step added last is the first one applied to a vertex; rotateBy
// does the same.
void translateBy(float* m, float x, float y, float z) {
    float t[16];
    identity(t);
    t[12] = x;
    t[13] = y;
    t[14] = z;
    multiply(m, m, t);
}

// Right-handed rotation about one axis (0 = X, 1 = Y, 2 = Z).
void rotateBy(float* m, int axis, float degrees) {
    const float a = degrees * kDegreesToRadians;
    const float c = std::cos(a);
    const float s = std::sin(a);
    float r[16];
    identity(r);
    // For axis 2 the plane is p = 0, q = 1: at 90 degrees column 0 becomes (0, 1, 0), so +X turns
    // to +Y.
    const int p = (axis + 1) % 3;  // the plane turned: (p, q)
    const int q = (axis + 2) % 3;
    r[p * 4 + p] = c;
    r[q * 4 + p] = -s;  // row p, column q
    r[p * 4 + q] = s;
    r[q * 4 + q] = c;
    multiply(m, m, r);
}

}  // namespace

std::int64_t sceneFrameIndex(float t) {
    const float d = t * kSceneFramesPerSecond;
    // Converting a float outside the integer's range is undefined, so such values are caught
    // before the cast. Truncation puts small negative times in frame 0: -0.02 s is -0.48 and gives
    // 0.
    if (!(d < 9.0e18f)) return INT64_MAX;  // also NaN
    if (d < -9.0e18f) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

CameraKey sceneCameraAt(const Scene& scene, float t) {
    const std::uint32_t count = scene.cameraKeyCount;
    const CameraKey* keys = scene.cameraKeys;
    const std::int64_t i = sceneFrameIndex(t);
    // A negative frame counts as past the end, as an unsigned index would.
    if (i < 0 || i >= std::int64_t(count) - 1) return keys[count - 1];
    const CameraKey& a = keys[i];
    const CameraKey& b = keys[i + 1];
    const float dx = b.position[0] - a.position[0];
    const float dy = b.position[1] - a.position[1];
    const float dz = b.position[2] - a.position[2];
    // Written as a negated "less than" so that a NaN distance also counts as a cut.
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < kCameraCutDistance)) return b;

    const float f = t * kSceneFramesPerSecond - static_cast<float>(i);
    CameraKey k;
    k.unused = lerp(a.unused, b.unused, f);
    lerp3(k.position, a.position, b.position, f);
    lerp3(k.direction, a.direction, b.direction, f);
    lerp3(k.up, a.up, b.up, f);
    k.horizontalFov = lerp(a.horizontalFov, b.horizontalFov, f);
    k.verticalFov = lerp(a.verticalFov, b.verticalFov, f);
    k.nearPlane = lerp(a.nearPlane, b.nearPlane, f);
    k.farPlane = lerp(a.farPlane, b.farPlane, f);
    // Blending shortens the vector: halfway between two perpendicular unit vectors the length is
    // about 0.707. A zero result is left as it is, to avoid dividing by zero.
    const float length = std::sqrt(k.up[0] * k.up[0] + k.up[1] * k.up[1] + k.up[2] * k.up[2]);
    if (length > 0.0f)
        for (float& u : k.up) u /= length;
    return k;
}

LightKey sceneLightAt(const LightKey* keys, std::uint32_t count, float t) {
    std::int64_t i = sceneFrameIndex(t);
    std::int64_t n = 0;
    if (i < 0 || i >= std::int64_t(count) - 1)
        i = n = count - 1;
    else
        n = i + 1;
    // When the last key holds, a and b are the same key, so the large f this gives has no effect
    // beyond rounding for ordinary times.
    const float f = t * kSceneFramesPerSecond - static_cast<float>(i);
    const LightKey& a = keys[i];
    const LightKey& b = keys[n];
    LightKey k;
    k.unused = a.unused;
    lerp3(k.position, a.position, b.position, f);
    lerp3(k.colour, a.colour, b.colour, f);
    k.intensity = lerp(a.intensity, b.intensity, f);
    return k;
}

ObjectPose objectPoseAt(const SceneObject& object, float t) {
    ObjectPose pose;
    const std::uint32_t keyCount = static_cast<std::uint32_t>(object.keys.size());
    if (keyCount == 0) return pose;
    pose.hasKeys = true;
    const float d = t * kSceneFramesPerSecond;

    std::uint32_t c = 0;
    // Stops at the first key later than d, so keys must be in ascending frame order. With keys at
    // 0, 24 and 48 and t = 1.5, d is 36 and c ends at 1.
    for (std::uint32_t j = 0; j < keyCount; ++j) {
        if (object.keys[j].frame > d) break;
        c = j;
        pose.keyFound = true;
    }
    pose.key = c;
    const ObjectKey& key = object.keys[c];
    for (int i = 0; i < 3; ++i) {
        pose.translation[i] = key.translation[i];
        pose.pivot[i] = key.pivot[i];
        pose.rotation[i] = key.rotation[i];
    }
    pose.visible = key.visible != 0;

    const std::uint32_t frames = object.frameCount();
    if (frames > 1 && d > object.frameNumbers[0]) {
        pose.morphing = true;
        pose.morphInProgress = d <= object.frameNumbers[frames - 1];
    }

    // Before the first key and after the last, the key's values hold unblended. Otherwise the
    // search stopped at c + 1, so next.frame > d >= key.frame and the divisor is positive; keys at
    // 24 and 48 with d = 36 give l = 0.5. Visibility is not blended.
    if (pose.keyFound && c + 1 < keyCount) {
        const ObjectKey& next = object.keys[c + 1];
        const float l = (d - key.frame) / (next.frame - key.frame);
        lerp3(pose.translation, key.translation, next.translation, l);
        lerp3(pose.rotation, key.rotation, next.rotation, l);
        lerp3(pose.pivot, key.pivot, next.pivot, l);
    }

    if (pose.morphing && pose.morphInProgress) {
        std::uint32_t h = frames - 1;
        for (std::uint32_t j = 0; j < frames; ++j)
            if (object.frameNumbers[j] >= d) {
                h = j;
                break;
            }
        const std::uint32_t k = h + 1 < frames ? h + 1 : h;
        pose.blendFrom = h;
        pose.blendTo = k;
        const float interval = object.frameNumbers[k] - object.frameNumbers[h];
        // Two vertex frames at one frame number would divide by zero: take frame k.
        pose.blendWeight = (k != h && interval != 0.0f) ? (object.frameNumbers[h] - d) / interval : 0.0f;
    }

    // A vertex passes through these steps from the bottom up: to the pivot, about X, Y and Z,
    // back, then the translation. With pivot (10, 0, 0), 90 degrees about Z and no translation,
    // (11, 0, 0) becomes (1, 0, 0), (0, 1, 0) and finally (10, 1, 0).
    float* m = pose.matrix;
    identity(m);
    translateBy(m, pose.translation[0], pose.translation[1], pose.translation[2]);
    translateBy(m, pose.pivot[0], pose.pivot[1], pose.pivot[2]);
    rotateBy(m, 2, pose.rotation[2]);
    rotateBy(m, 1, pose.rotation[0]);
    rotateBy(m, 0, pose.rotation[1]);
    translateBy(m, -pose.pivot[0], -pose.pivot[1], -pose.pivot[2]);
    return pose;
}

void blendVertexFrames(const SceneObject& object, const ObjectPose& pose, float* positions, float* normals,
                       float* texcoords) {
    const std::size_t v = object.vertexCount;
    const float u = pose.blendWeight;
    const float w = 1.0f - u;
    // Frames lie one after another in each array: with 100 vertices, frame 2 starts at float 600
    // for positions and normals and at 400 for texcoords.
    const float* ph = object.positions.data() + v * 3 * pose.blendFrom;
    const float* pk = object.positions.data() + v * 3 * pose.blendTo;
    const float* nh = object.normals.data() + v * 3 * pose.blendFrom;
    const float* nk = object.normals.data() + v * 3 * pose.blendTo;
    const float* th = object.texcoords.data() + v * 2 * pose.blendFrom;
    const float* tk = object.texcoords.data() + v * 2 * pose.blendTo;
    for (std::size_t j = 0; j < v * 3; ++j) {
        positions[j] = u * ph[j] + w * pk[j];
        normals[j] = u * nh[j] + w * nk[j];
    }
    for (std::size_t j = 0; j < v * 2; ++j) texcoords[j] = u * th[j] + w * tk[j];
}

}  // namespace kelm
