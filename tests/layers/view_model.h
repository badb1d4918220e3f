#pragma once
// The camera that gluPerspective and gluLookAt set up, worked out on the CPU,
// for tests that find where a layer's geometry lands in the picture: the ray
// through a pixel, and where a point of the world shows.
#include <cmath>

namespace kelm::test {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(float k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 normalised(Vec3 a) { return (1.0f / std::sqrt(dot(a, a))) * a; }

class PerspectiveView {
public:
    PerspectiveView(float fovYDegrees, float aspect, Vec3 eye, Vec3 centre, Vec3 up)
        : tanHalf_(std::tan(fovYDegrees * 3.14159265f / 360.0f)), aspect_(aspect), eye_(eye) {
        forward_ = normalised(centre - eye);
        side_ = normalised(cross(forward_, up));
        up_ = cross(side_, forward_);
    }

    Vec3 eye() const { return eye_; }

    // Direction of the ray through the point (ndcX, ndcY), -1 to 1 across and up the picture.
    Vec3 ray(float ndcX, float ndcY) const {
        return forward_ + (ndcX * tanHalf_ * aspect_) * side_ + (ndcY * tanHalf_) * up_;
    }
    // Ray through the centre of pixel (x, y) of a w x h picture, y counted from the bottom.
    Vec3 rayThroughPixel(float x, float y, int w, int h) const {
        return ray((x + 0.5f) / float(w) * 2.0f - 1.0f, (y + 0.5f) / float(h) * 2.0f - 1.0f);
    }
    // Where p shows, in the same coordinates; false behind the eye.
    bool project(Vec3 p, float& ndcX, float& ndcY) const {
        const Vec3 d = p - eye_;
        const float ahead = dot(d, forward_);
        if (ahead <= 0.0f) return false;
        ndcX = dot(d, side_) / (ahead * tanHalf_ * aspect_);
        ndcY = dot(d, up_) / (ahead * tanHalf_);
        return true;
    }

private:
    float tanHalf_;
    float aspect_;
    Vec3 eye_;
    Vec3 forward_, side_, up_;
};

// Where the ray from origin along direction meets the plane `axis` = value
// (0 x, 1 y, 2 z); false when it runs parallel or the plane lies behind.
inline bool meetPlane(Vec3 origin, Vec3 direction, int axis, float value, Vec3& hit) {
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    if (std::fabs(d[axis]) < 1e-9f) return false;
    const float k = (value - o[axis]) / d[axis];
    if (k <= 0.0f) return false;
    hit = origin + k * direction;
    return true;
}

}  // namespace kelm::test
