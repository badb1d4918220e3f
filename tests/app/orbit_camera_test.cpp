// The scene viewer's free camera, against the rule worked out here: the eye
// at the target plus distance x (cos pitch sin yaw, sin pitch, cos pitch cos
// yaw), a frame that fits the box's sphere in the vertical field with 5 %
// to spare, a drag of 0.4 degrees per pixel, 15 % nearer per wheel notch.
#include <gtest/gtest.h>

#include <cmath>

#include "app/orbit_camera.h"

namespace kelm {
namespace {

constexpr double kPi = 3.14159265358979;

SceneBounds box(float x0, float y0, float z0, float x1, float y1, float z1) {
    SceneBounds b;
    const float lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    b.add(lo);
    b.add(hi);
    return b;
}

void expectEye(const CameraKey& k, const float* target, double distance, double yawDegrees, double pitchDegrees) {
    const double y = yawDegrees * kPi / 180.0, p = pitchDegrees * kPi / 180.0;
    const double eye[3] = {target[0] + distance * std::cos(p) * std::sin(y), target[1] + distance * std::sin(p),
                           target[2] + distance * std::cos(p) * std::cos(y)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(k.position[i], eye[i], 1e-3 * distance) << "axis " << i;
        EXPECT_NEAR(k.direction[i], (target[i] - eye[i]) / distance, 1e-4) << "axis " << i;
    }
}

TEST(OrbitCamera, FramingFitsTheBoxInTheVerticalField) {
    OrbitCamera c;
    c.frame(box(-2, 0, -2, 2, 4, 2));  // centre (0, 2, 0), radius sqrt(12)
    const double radius = std::sqrt(12.0), distance = 1.05 * radius / std::sin(20.0 * kPi / 180.0);
    EXPECT_FLOAT_EQ(c.target()[1], 2.0f);
    EXPECT_NEAR(c.distance(), distance, 1e-4);
    const CameraKey k = c.key(16.0f / 9.0f);
    expectEye(k, c.target(), distance, 0.0, 15.0);  // from the front, a little above
    EXPECT_FLOAT_EQ(k.verticalFov, 40.0f);
    EXPECT_NEAR(k.horizontalFov, 2.0 * std::atan(16.0 / 9.0 * std::tan(20.0 * kPi / 180.0)) * 180.0 / kPi, 1e-3);
    // The whole sphere lies between the clipping planes.
    EXPECT_LT(k.nearPlane, distance - radius);
    EXPECT_GT(k.farPlane, distance + radius);
    EXPECT_GT(k.nearPlane, 0.0f);
    // Nothing to frame: the camera stays.
    c.frame(SceneBounds{});
    EXPECT_NEAR(c.distance(), distance, 1e-4);
}

TEST(OrbitCamera, DragTurnsAndWheelZooms) {
    OrbitCamera c;
    c.frame(box(-1, -1, -1, 1, 1, 1));
    const float d = c.distance();
    c.orbit(100.0f, -25.0f);  // right and up: the eye goes left and down
    EXPECT_FLOAT_EQ(c.yaw(), -40.0f);
    EXPECT_FLOAT_EQ(c.pitch(), 5.0f);
    expectEye(c.key(1.0f), c.target(), d, -40.0, 5.0);
    c.orbit(0.0f, 1000.0f);
    EXPECT_FLOAT_EQ(c.pitch(), 89.0f);
    c.orbit(0.0f, -5000.0f);
    EXPECT_FLOAT_EQ(c.pitch(), -89.0f);
    c.zoom(2.0f);
    EXPECT_NEAR(c.distance(), d * 0.85f * 0.85f, 1e-5f * d);
    c.zoom(-2.0f);
    EXPECT_NEAR(c.distance(), d, 1e-5f * d);
    // Neither into the target nor off to nothing.
    c.zoom(1000.0f);
    EXPECT_NEAR(c.distance(), std::sqrt(3.0f) * 1e-3f, 1e-6f);
    c.zoom(-100000.0f);
    EXPECT_NEAR(c.distance(), std::sqrt(3.0f) * 1e3f, 1e-1f);
}

TEST(OrbitCamera, TakingOverKeepsTheScenesEyeAndDirection) {
    const SceneBounds b = box(-1, -1, -1, 1, 1, 1);
    const struct Row {
        float position[3], direction[3];
        float distance, yaw, pitch;
    } rows[] = {
        {{0, 0, 10}, {0, 0, -1}, 10.0f, 0.0f, 0.0f},
        {{10, 0, 0}, {-2, 0, 0}, 10.0f, 90.0f, 0.0f},
        {{0, 5, 5}, {0, -1, -1}, float(5.0 * std::sqrt(2.0)), 0.0f, 45.0f},
        // Looking past the box: the point of the line nearest its centre.
        {{3, 0, 10}, {0, 0, -1}, 10.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position[0] + row.position[1] * 10 + row.position[2] * 100);
        CameraKey k;
        for (int i = 0; i < 3; ++i) {
            k.position[i] = row.position[i];
            k.direction[i] = row.direction[i];
        }
        k.verticalFov = 30.0f;
        OrbitCamera c;
        c.takeOver(k, b);
        EXPECT_NEAR(c.distance(), row.distance, 1e-4f);
        EXPECT_NEAR(c.yaw(), row.yaw, 1e-3f);
        EXPECT_NEAR(c.pitch(), row.pitch, 1e-3f);
        const CameraKey back = c.key(16.0f / 9.0f);
        const float length = std::sqrt(row.direction[0] * row.direction[0] + row.direction[1] * row.direction[1] +
                                       row.direction[2] * row.direction[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(back.position[i], row.position[i], 1e-4f);
            EXPECT_NEAR(back.direction[i], row.direction[i] / length, 1e-5f);
        }
        EXPECT_FLOAT_EQ(back.verticalFov, 30.0f);
    }
}

}  // namespace
}  // namespace kelm
