#pragma once
// The scene viewer's own camera: it circles a point, turned by a drag, brought
// nearer or farther by the wheel, pointed at everything by F, or taking over
// where the scene's camera stood. Plain arithmetic; it gives a CameraKey that
// the renderer applies like one of the scene's.
#include "scene/scene.h"
#include "scene/scene_bounds.h"

namespace kelm {

class OrbitCamera {
public:
    // The box's centre, from the current direction and far enough that the
    // whole box shows in the field of view.
    void frame(const SceneBounds& bounds);
    // Degrees per pixel of drag; the pitch stays short of straight up or down.
    void orbit(float dxPixels, float dyPixels);
    // Wheel notches: positive nearer, each 15 % of the distance.
    void zoom(float notches);
    // From a camera key: the same eye and direction, circling the point of
    // its line of sight nearest the box's centre.
    void takeOver(const CameraKey& key, const SceneBounds& bounds);

    // The eye, looking at the point, Y up, for a viewport of that aspect.
    CameraKey key(float aspect) const;

    const float* target() const { return target_; }
    float distance() const { return distance_; }
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }

private:
    void eye(float out[3]) const;

    float target_[3] = {0, 0, 0};
    float distance_ = 10.0f;
    float radius_ = 1.0f;    // of what is looked at: the clipping planes follow it
    float yaw_ = 0.0f;       // degrees about Y; 0 puts the eye on the +Z side
    float pitch_ = 15.0f;    // degrees above the point's horizon
    float verticalFov_ = 40.0f;
};

}  // namespace kelm
