/*
 * Keeps a target point, a distance and two angles, and derives the eye from them whenever a camera
 * key is wanted. Framing a box or taking over a key sets the target and distance; dragging and
 * zooming then change the angles and the distance. The radius of what is looked at is shared
 * state: it limits the zoom and spaces the clipping planes.
 */
#include "app/orbit_camera.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesPerPixel = 0.4f;
// Short of 90 degrees the view direction cannot line up with key's fixed up vector (0, 1, 0).
constexpr float kMaxPitch = 89.0f;
constexpr float kZoomStep = 0.85f;
constexpr float kMargin = 1.05f;  // a little room around what is framed

float radians(float degrees) { return degrees * kPi / 180.0f; }

}  // namespace

void OrbitCamera::eye(float out[3]) const {
    const float p = radians(pitch_), y = radians(yaw_);
    out[0] = target_[0] + distance_ * std::cos(p) * std::sin(y);
    out[1] = target_[1] + distance_ * std::sin(p);
    out[2] = target_[2] + distance_ * std::cos(p) * std::cos(y);
}

void OrbitCamera::frame(const SceneBounds& bounds) {
    if (bounds.empty) return;
    bounds.centre(target_);
    // The floor keeps distance_ above zero for a box without extent, since key divides by it.
    radius_ = std::max(bounds.radius(), 1e-4f);
    // The vertical field is the narrower one of the letterboxed 16:9 view.
    distance_ = kMargin * radius_ / std::sin(radians(verticalFov_) / 2.0f);
}

void OrbitCamera::orbit(float dxPixels, float dyPixels) {
    yaw_ = std::fmod(yaw_ - dxPixels * kDegreesPerPixel, 360.0f);
    pitch_ = std::clamp(pitch_ + dyPixels * kDegreesPerPixel, -kMaxPitch, kMaxPitch);
}

void OrbitCamera::zoom(float notches) {
    // Each notch multiplies, so steps shrink close up: from 10, one notch in gives 8.5.
    const float d = distance_ * std::pow(kZoomStep, notches);
    distance_ = std::clamp(d, radius_ * 1e-3f, radius_ * 1e3f);
}

void OrbitCamera::takeOver(const CameraKey& key, const SceneBounds& bounds) {
    float d[3] = {key.direction[0], key.direction[1], key.direction[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negation so that a NaN length is refused too.
    if (!(length > 0.0f)) return;
    for (float& c : d) c /= length;
    float centre[3] = {0, 0, 0};
    if (!bounds.empty) {
        bounds.centre(centre);
        radius_ = std::max(bounds.radius(), 1e-4f);
    }
    float along = 0.0f;
    for (int i = 0; i < 3; ++i) along += (centre[i] - key.position[i]) * d[i];
    // A centre behind the eye, or barely ahead, would put the target there too; one radius ahead
    // is used instead.
    if (along < radius_ * 1e-3f) along = radius_;
    for (int i = 0; i < 3; ++i) target_[i] = key.position[i] + d[i] * along;
    distance_ = along;
    // From the point back to the eye is -d.
    pitch_ = std::clamp(std::asin(std::clamp(-d[1], -1.0f, 1.0f)) * 180.0f / kPi, -kMaxPitch, kMaxPitch);
    yaw_ = std::atan2(-d[0], -d[2]) * 180.0f / kPi;
    if (key.verticalFov > 1.0f && key.verticalFov < 170.0f) verticalFov_ = key.verticalFov;
}

CameraKey OrbitCamera::key(float aspect) const {
    CameraKey k;
    eye(k.position);
    for (int i = 0; i < 3; ++i) k.direction[i] = (target_[i] - k.position[i]) / distance_;
    k.up[0] = 0.0f;
    k.up[1] = 1.0f;
    k.up[2] = 0.0f;
    k.verticalFov = verticalFov_;
    // Aspect scales the half angle's tangent, not the angle: 40 degrees at 16:9 gives about 65.8.
    k.horizontalFov = 2.0f * std::atan(aspect * std::tan(radians(verticalFov_) / 2.0f)) * 180.0f / kPi;
    // Close enough for what lies in front, without wasting the depth buffer.
    k.nearPlane = std::max(distance_ - 2.0f * radius_, distance_ * 1e-3f);
    k.farPlane = distance_ + 2.0f * radius_;
    return k;
}

}  // namespace kelm
