#pragma once
// Which part of a texture laid over a rippling surface a camera can see: the
// water surface samples its ripple picture only where the camera sees the
// surface, so the ripple sprites need drawing only there. Worked out in
// double precision with a margin, as a few boxes of texels to scissor by.
#include <array>
#include <cstddef>

namespace kelm {

struct SurfaceCamera {
    std::array<double, 3> eye{};
    std::array<double, 3> centre{};
    std::array<double, 3> up{0.0, 1.0, 0.0};
    double fovyDegrees = 40.0;
    double aspect = 1.777;
    double zNear = 0.1;
    double zFar = 1000.0;
};

// The surface: x from x0 to x1 and z from z0 to z1, every point within
// halfHeight of the plane y = 0; its texture coordinates run linearly from
// (0, 0) at (x0, z0) to (1, 1) at (x1, z1).
struct SurfacePatch {
    double x0 = 0.0, x1 = 1.0;
    double z0 = 0.0, z1 = 1.0;
    double halfHeight = 0.0;
};

// A convex polygon of at most kMaxCorners corners, kept without allocating
// (the frame's path allocates nothing).
struct SurfacePolygon {
    static constexpr std::size_t kMaxCorners = 48;
    std::array<std::array<double, 2>, kMaxCorners> corners{};
    std::size_t count = 0;
    void add(double a, double b) {
        if (count < kMaxCorners) corners[count++] = {a, b};
    }
};

// The part of the patch inside the camera's view, as a convex polygon of
// texture coordinates (s, t); no corners when the camera sees none of it.
SurfacePolygon visiblePart(const SurfaceCamera& camera, const SurfacePatch& patch);

// A box of texels: columns [column0, column1), rows [row0, row1).
struct TexelBox {
    int column0 = 0, row0 = 0, column1 = 0, row1 = 0;
    bool operator==(const TexelBox&) const = default;
};

// Up to kMaxBands boxes, one per band of rows of a width x height texture,
// that hold every texel within `margin` texels of the polygon (in texture
// coordinates); they do not overlap.
struct TexelBands {
    static constexpr int kMaxBands = 16;
    std::array<TexelBox, kMaxBands> boxes{};
    int count = 0;
};
TexelBands texelBands(const SurfacePolygon& polygon, int width, int height, int bands, int margin);

}  // namespace kelm
