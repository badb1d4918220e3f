/*
 * Samples camera, light and object tracks, and vertex-frame morphing, at chosen times and compares
 * the results with values worked out by hand. Small builders fill in just the fields a test cares
 * about. Camera keys pass through linkScene into a Scene, while light arrays and hand-built
 * SceneObjects go straight to the sampling functions. Those take seconds and the keys run at 24
 * frames a second, so tests write a time as a frame number over 24.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/scene_animation.h"
#include "scene/scene_file.h"

namespace kelm {
namespace {

// Larger results get looser bounds where they are checked: near 75 a float moves in steps of about
// 8e-6, so this bound would leave room for a single rounding step.
constexpr float kEps = 1e-5f;

// The up vector need not be of unit length. Tests pass lengths of 2 and 3 to tell a key handed
// back untouched from one that was blended and normalised.
CameraKey cameraAt(float x, float upY, float upZ, float hFov) {
    CameraKey k;
    k.position[0] = x;
    k.up[0] = 0;
    k.up[1] = upY;
    k.up[2] = upZ;
    k.horizontalFov = hFov;
    return k;
}

Scene cameraScene(std::vector<CameraKey> keys) {
    SceneContent c;
    c.cameraKeys = std::move(keys);
    return linkScene(std::move(c));
}

TEST(SceneCamera, InterpolatesNeighbourKeysAndNormalisesUp) {
    const Scene scene = cameraScene({cameraAt(0, 1, 0, 60), cameraAt(10, 0, 1, 80), cameraAt(20, 1, 0, 60)});
    // t = 1.25 / 24: frame 1, weight 0.25 on key 2.
    const CameraKey k = sceneCameraAt(scene, 1.25f / 24.0f);
    // Camera keys carry no frame number; their index is the frame. Here 0.75 x 10 + 0.25 x 20 =
    // 12.5, and the field of view is 0.75 x 80 + 0.25 x 60 = 75.
    EXPECT_NEAR(k.position[0], 12.5f, kEps);
    EXPECT_NEAR(k.horizontalFov, 75.0f, 1e-4f);
    // The blended up vector is (0, 0.25, 0.75), about 0.79 long, so a result that was not
    // normalised would miss both expectations.
    const float len = std::sqrt(0.25f * 0.25f + 0.75f * 0.75f);
    EXPECT_NEAR(k.up[1], 0.25f / len, kEps);
    EXPECT_NEAR(k.up[2], 0.75f / len, kEps);
}

TEST(SceneCamera, CutsAtOneHundredUnits) {
    struct Row {
        float secondX;
        bool cut;
    };
    // The row at exactly 100 pins the limit as inclusive: neighbours that far apart are a cut, not
    // a movement to blend.
    for (const Row& row : {Row{99.9f, false}, Row{100.0f, true}, Row{250.0f, true}}) {
        SCOPED_TRACE(row.secondX);
        const Scene scene = cameraScene({cameraAt(0, 1, 0, 60), cameraAt(row.secondX, 0, 2, 60)});
        // Half a frame in, a blend gives the midpoint, 49.95 for the first row, whereas a cut
        // already shows the second key.
        const CameraKey k = sceneCameraAt(scene, 0.5f / 24.0f);
        if (row.cut) {
            EXPECT_EQ(k.position[0], row.secondX);
            EXPECT_EQ(k.up[2], 2.0f);  // taken as it is, not normalised
        } else {
            EXPECT_NEAR(k.position[0], row.secondX * 0.5f, 1e-4f);
        }
    }
}

TEST(SceneCamera, AfterTheLastKeyAndAtNegativeTimesTheLastKeyHolds) {
    const Scene scene = cameraScene({cameraAt(0, 1, 0, 60), cameraAt(5, 1, 0, 60), cameraAt(7, 0, 3, 60)});
    // Frame 2 is the last of the three keys. Negative times also give the last key, not the first.
    // At 1e30 the frame number fits no integer type, so the range has to be settled before any
    // conversion to an index.
    for (float t : {2.0f / 24.0f, 10.0f, -1.0f, -1e30f, 1e30f}) {
        SCOPED_TRACE(t);
        const CameraKey k = sceneCameraAt(scene, t);
        EXPECT_EQ(k.position[0], 7.0f);
        EXPECT_EQ(k.up[2], 3.0f);
    }
}

LightKey light(float x, float intensity) {
    LightKey k;
    k.position[0] = x;
    // Tying the colour to x lets one blend check both: x = 15 must come with 1.5.
    k.colour[1] = x / 10.0f;
    k.intensity = intensity;
    return k;
}

TEST(SceneLights, OneKeyIsConstantAndTracksClampAtTheEnd) {
    const LightKey one[] = {light(3, 2)};
    for (float t : {0.0f, 0.3f, 5.0f, -2.0f}) {
        EXPECT_NEAR(sceneLightAt(one, 1, t).position[0], 3.0f, kEps);
        EXPECT_NEAR(sceneLightAt(one, 1, t).intensity, 2.0f, kEps);
    }
    const LightKey track[] = {light(0, 1), light(10, 3), light(20, 5)};
    // Halfway between keys 1 and 2: x = 15, intensity (3 + 5) / 2 = 4.
    const LightKey mid = sceneLightAt(track, 3, 1.5f / 24.0f);
    EXPECT_NEAR(mid.position[0], 15.0f, kEps);
    EXPECT_NEAR(mid.colour[1], 1.5f, kEps);
    EXPECT_NEAR(mid.intensity, 4.0f, kEps);
    // Frame 2.5 lies beyond the last index, 2, with no key 3 to blend towards, so key 2 holds.
    EXPECT_NEAR(sceneLightAt(track, 3, 2.5f / 24.0f).position[0], 20.0f, 1e-4f);
    EXPECT_NEAR(sceneLightAt(track, 3, 100.0f).intensity, 5.0f, 1e-3f);
}

// rotation[0] is the turn about Y; the order in the array is Y, X, Z.
ObjectKey key(float frame, float tx, float rotY, std::uint8_t visible) {
    ObjectKey k;
    k.frame = frame;
    k.translation[0] = tx;
    k.rotation[0] = rotY;
    k.visible = visible;
    return k;
}

TEST(SceneObjectTransform, BeforeBetweenAndAfterKeys) {
    SceneObject o;
    // Object keys carry their own frame numbers, unevenly spaced here, so the weight must be
    // divided by the actual gap: frame 15 is 5 / 10 of the way, frame 30 is 10 / 20.
    o.keys = {key(10, 2, 10, 0), key(20, 4, 30, 1), key(40, 8, 50, 1)};
    struct Row {
        float frame;
        float tx;
        float rotY;
        bool visible;
        std::uint32_t key;
    };
    const Row rows[] = {
        {0, 2, 10, false, 0},     // before key 0: key 0 as it is, visible flag included
        {10, 2, 10, false, 0},    // at a key
        {15, 3, 20, false, 0},    // between: values blend, the flag is key c's
        {30, 6, 40, true, 1},
        {40, 8, 50, true, 2},     // at the last key
        {100, 8, 50, true, 2},    // after it
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frame);
        const ObjectPose p = objectPoseAt(o, r.frame / 24.0f);
        EXPECT_NEAR(p.translation[0], r.tx, 1e-4f);
        EXPECT_NEAR(p.rotation[0], r.rotY, 1e-4f);
        EXPECT_EQ(p.visible, r.visible);
        // The index of the last key at or before the frame, or 0 when the frame comes before them
        // all.
        EXPECT_EQ(p.key, r.key);
    }
}

// Multiplies a point by a column-major 4 x 4 matrix with w taken as 1; the translation sits in
// elements 12 to 14.
void apply(const float* m, const float* v, float* out) {
    for (int r = 0; r < 3; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r];
}

// Rz x Ry x Rx about the pivot (1, 0, 0), then the translation (0, 0, 5);
// worked out by hand with the right-handed quarter turns.
TEST(SceneObjectTransform, RotatesXThenYThenZAboutThePivot) {
    struct Row {
        float aboutY, aboutX, aboutZ;
        float vertex[3];
        float moved[3];
    };
    const Row rows[] = {
        // (0, 1, 0) from the pivot: X turns it to (0, 0, 1), Y on to (1, 0, 0).
        {90, 90, 0, {1, 1, 0}, {2, 0, 5}},
        // Z alone: (0, 1, 0) to (-1, 0, 0).
        {0, 0, 90, {1, 1, 0}, {0, 0, 5}},
        // Y then Z: (1, 0, 0) to (0, 0, -1), which Z leaves; Z first would give (0, 1, 0).
        {90, 0, 90, {2, 0, 0}, {1, 0, 4}},
        // (0, 1, 0): Y leaves it, Z turns it to (-1, 0, 0); Z first then Y would give (0, 0, 1).
        {90, 0, 90, {1, 1, 0}, {0, 0, 5}},
        // All three: (0, 1, 0) to (0, 0, 1), (1, 0, 0), (0, 1, 0).
        {90, 90, 90, {1, 1, 0}, {1, 1, 5}},
        // Half a turn about Y, then a quarter about Z: (1, 0, 0) to (-1, 0, 0), then (0, -1, 0).
        {180, 0, 90, {2, 0, 0}, {1, -1, 5}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "Y " << r.aboutY << " X " << r.aboutX << " Z " << r.aboutZ << " vertex "
                                        << r.vertex[0] << "," << r.vertex[1] << "," << r.vertex[2]);
        SceneObject o;
        ObjectKey k;
        k.translation[2] = 5.0f;
        k.pivot[0] = 1.0f;
        k.rotation[0] = r.aboutY;
        k.rotation[1] = r.aboutX;
        k.rotation[2] = r.aboutZ;
        // With a single key nothing is blended, so the matrix comes from these values alone.
        o.keys = {k};
        float out[3];
        apply(objectPoseAt(o, 0.0f).matrix, r.vertex, out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], r.moved[i], 1e-5f) << i;
    }
}

// Builds an object of one vertex whose frames are stored one after another. Distinct values per
// frame show in a blended result which frames went in.
SceneObject morpher(const std::vector<float>& frameNumbers) {
    SceneObject o;
    o.keys = {ObjectKey()};
    o.frameNumbers = frameNumbers;
    o.vertexCount = 1;
    for (std::size_t f = 0; f < frameNumbers.size(); ++f) {
        const float v = 10.0f * static_cast<float>(f + 1);  // frame f holds 10 (f + 1) everywhere
        o.positions.insert(o.positions.end(), {v, v, v});
        o.normals.insert(o.normals.end(), {v, v, v});
        o.texcoords.insert(o.texcoords.end(), {v, v});
    }
    o.indices = {0, 0, 0};
    return o;
}

TEST(SceneMorph, BlendOfFramesZeroOneTwoAtHalfAFrame) {
    const SceneObject o = morpher({0, 1, 2});
    const ObjectPose p = objectPoseAt(o, 0.5f / 24.0f);
    EXPECT_TRUE(p.morphing);
    EXPECT_TRUE(p.morphInProgress);
    // Between frame numbers 0 and 1 the blend already runs from frame 1 to frame 2; frame 0 takes
    // no part.
    EXPECT_EQ(p.blendFrom, 1u);
    EXPECT_EQ(p.blendTo, 2u);
    EXPECT_FLOAT_EQ(p.blendWeight, 0.5f);
    float pos[3], nor[3], tex[2];
    blendVertexFrames(o, p, pos, nor, tex);
    EXPECT_FLOAT_EQ(pos[0], 0.5f * 20.0f + 0.5f * 30.0f);
    EXPECT_FLOAT_EQ(nor[2], 25.0f);
    EXPECT_FLOAT_EQ(tex[1], 25.0f);
}

TEST(SceneMorph, StatesAroundTheFrameNumbers) {
    struct Row {
        float d;
        bool morphing;
        bool inProgress;
        std::uint32_t h, k;
        float u;
    };
    // Numbers four apart show which way the weight runs: at 1 it is (4 - 1) / 4 = 0.75, the share
    // of blendFrom, and it falls to 0 at 4.
    const SceneObject o = morpher({0, 4, 8});
    const Row rows[] = {
        {0, false, false, 0, 0, 0},   // at the first frame number: frame 0 buffers
        {1, true, true, 1, 2, 0.75f}, // just after: mostly frame 1
        {4, true, true, 1, 2, 0},     // at frame number 1: all frame 2
        {8, true, true, 2, 2, 0},     // at the last: still blending (frame 2 alone)
        {9, true, false, 0, 0, 0},    // beyond: the last-frame buffers
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.d);
        const ObjectPose p = objectPoseAt(o, r.d / 24.0f);
        EXPECT_EQ(p.morphing, r.morphing);
        EXPECT_EQ(p.morphInProgress, r.inProgress);
        // Outside a running blend the indices and weight are not compared; the zeros in those rows
        // are fillers.
        if (r.inProgress) {
            EXPECT_EQ(p.blendFrom, r.h);
            EXPECT_EQ(p.blendTo, r.k);
            EXPECT_NEAR(p.blendWeight, r.u, 1e-6f);
        }
    }
    // Five seconds is far past its only frame number, yet one frame leaves nothing to morph
    // between.
    const SceneObject single = morpher({0});
    EXPECT_FALSE(objectPoseAt(single, 5.0f).morphing);
}

TEST(SceneMorph, RepeatedFrameNumbersDoNotDivideByZero) {
    // Frames 1 and 2 share the number 3, so the gap between the two blended frames is 0. The
    // weight must come out as exactly 0, all of frame 2, and not as infinity or NaN.
    const SceneObject o = morpher({0, 3, 3});
    const ObjectPose p = objectPoseAt(o, 2.0f / 24.0f);
    EXPECT_EQ(p.blendFrom, 1u);
    EXPECT_EQ(p.blendTo, 2u);
    EXPECT_EQ(p.blendWeight, 0.0f);
}

TEST(SceneObjectTransform, ObjectWithoutKeysHasNoTransform) {
    SceneObject o;
    // Without keys the matrix must still be usable: the elements checked are those of an identity.
    const ObjectPose p = objectPoseAt(o, 1.0f);
    EXPECT_FALSE(p.hasKeys);
    EXPECT_EQ(p.matrix[0], 1.0f);
    EXPECT_EQ(p.matrix[12], 0.0f);
}

}  // namespace
}  // namespace kelm
