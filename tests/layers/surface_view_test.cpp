#include "layers/surface_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kelm {
namespace {

struct Bounds {
    double s0 = 1e9, s1 = -1e9, t0 = 1e9, t1 = -1e9;
};
Bounds boundsOf(const SurfacePolygon& p) {
    Bounds b;
    for (std::size_t i = 0; i < p.count; ++i) {
        b.s0 = std::min(b.s0, p.corners[i][0]);
        b.s1 = std::max(b.s1, p.corners[i][0]);
        b.t0 = std::min(b.t0, p.corners[i][1]);
        b.t1 = std::max(b.t1, p.corners[i][1]);
    }
    return b;
}

// Straight down from 10 units with 90 degrees each way: the plane is seen out
// to 10 units round the middle (10.01 at the slab's near face, 0.01 above it).
// Over a patch of 40 units a side from -20 that is s and t from 9.99 / 40 to
// 30.01 / 40.
TEST(SurfaceView, StraightDownSeesTheSquareUnderTheCamera) {
    SurfaceCamera camera;
    camera.eye = {0.0, 10.0, 0.0};
    camera.centre = {0.0, 0.0, 0.0};
    camera.up = {0.0, 0.0, 1.0};
    camera.fovyDegrees = 90.0;
    camera.aspect = 1.0;
    const SurfacePatch patch{-20.0, 20.0, -20.0, 20.0, 0.01};
    const Bounds b = boundsOf(visiblePart(camera, patch));
    EXPECT_NEAR(b.s0, 9.99 / 40.0, 1e-9);
    EXPECT_NEAR(b.s1, 30.01 / 40.0, 1e-9);
    EXPECT_NEAR(b.t0, 9.99 / 40.0, 1e-9);
    EXPECT_NEAR(b.t1, 30.01 / 40.0, 1e-9);
}

TEST(SurfaceView, NothingSeenLookingAwayOrBeyondThePatch) {
    SurfaceCamera up;
    up.eye = {0.0, 2.0, 0.0};
    up.centre = {0.0, 10.0, 0.01};
    up.up = {0.0, 0.0, 1.0};
    EXPECT_EQ(visiblePart(up, {-20.0, 20.0, -20.0, 20.0, 0.1}).count, 0u) << "looking up, the slab lies behind";
    SurfaceCamera aside;
    aside.eye = {100.0, 5.0, 0.0};
    aside.centre = {200.0, 0.0, 0.0};
    EXPECT_EQ(visiblePart(aside, {-20.0, 20.0, -20.0, 20.0, 0.1}).count, 0u) << "looking away from the patch";
}

// The underwater camera sinks from above the surface to below it: what it
// sees always lies within the patch, and a camera looking along the surface
// sees a part narrower near it than far off.
TEST(SurfaceView, SeenPartStaysInsideThePatch) {
    for (double h : {3.0, 0.5, -2.0}) {
        SurfaceCamera camera;
        camera.eye = {0.0, h, -5.0};
        camera.centre = {0.0, h > 0.0 ? 0.0 : -1.0, 0.0};
        const SurfacePolygon seen = visiblePart(camera, {-12.0, 12.0, -4.0, 13.0, 0.16});
        ASSERT_GE(seen.count, 3u) << h;
        const Bounds b = boundsOf(seen);
        EXPECT_GE(b.s0, 0.0) << h;
        EXPECT_LE(b.s1, 1.0) << h;
        EXPECT_GE(b.t0, 0.0) << h;
        EXPECT_LE(b.t1, 1.0) << h;
        if (h < 0.0) {
            EXPECT_GT(b.t0, 0.05) << "the near part of the patch lies behind the camera's view";
            EXPECT_LT(b.s1 - b.s0, 1.0 + 1e-12);
        }
    }
}

// The right triangle (10, 10), (90, 10), (10, 90) in texels of a 100 x 100
// texture, in four bands: without a margin its rows 10 to 90, 20 each, as wide
// as the triangle at each band's top; with 2 texels, rows 8 to 92 in bands of
// 21, each 2 texels beyond what the triangle reaches within 2 rows of it.
TEST(SurfaceView, BandsFollowTheShapeRowByRow) {
    SurfacePolygon triangle;
    triangle.add(0.1, 0.1);
    triangle.add(0.9, 0.1);
    triangle.add(0.1, 0.9);
    const TexelBands tight = texelBands(triangle, 100, 100, 4, 0);
    ASSERT_EQ(tight.count, 4);
    const TexelBox expectTight[4] = {{10, 10, 90, 30}, {10, 30, 70, 50}, {10, 50, 50, 70}, {10, 70, 30, 90}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tight.boxes[static_cast<std::size_t>(i)], expectTight[i]) << i;
    const TexelBands loose = texelBands(triangle, 100, 100, 4, 2);
    ASSERT_EQ(loose.count, 4);
    const TexelBox expectLoose[4] = {{8, 8, 92, 29}, {8, 29, 75, 50}, {8, 50, 54, 71}, {8, 71, 33, 92}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loose.boxes[static_cast<std::size_t>(i)], expectLoose[i]) << i;
    EXPECT_EQ(texelBands(SurfacePolygon{}, 100, 100, 4, 2).count, 0);
}

// Over triangles of all kinds: every texel whose centre lies within the
// margin of one inside the shape is in exactly one box.
TEST(SurfaceView, BandsHoldEveryTexelNearTheShapeOnce) {
    std::uint32_t seed = 99;
    const auto next = [&] { return static_cast<double>((seed = seed * 1103515245u + 12345u) >> 8 & 0xffff) / 65535.0; };
    constexpr int kSize = 64, kMargin = 2;
    for (int shape = 0; shape < 100; ++shape) {
        SurfacePolygon p;
        double a[3][2];
        for (auto& c : a) c[0] = next(), c[1] = next();
        // Counter-clockwise, as the hull gives them.
        const double turn = (a[1][0] - a[0][0]) * (a[2][1] - a[0][1]) - (a[1][1] - a[0][1]) * (a[2][0] - a[0][0]);
        for (int i : turn > 0 ? std::array<int, 3>{0, 1, 2} : std::array<int, 3>{0, 2, 1}) p.add(a[i][0], a[i][1]);
        const TexelBands bands = texelBands(p, kSize, kSize, 8, kMargin);
        const auto inside = [&](double x, double y) {
            for (std::size_t i = 0; i < 3; ++i) {
                const auto& u = p.corners[i];
                const auto& v = p.corners[(i + 1) % 3];
                if ((v[0] - u[0]) * (y - u[1]) - (v[1] - u[1]) * (x - u[0]) < 0.0) return false;
            }
            return true;
        };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                int held = 0;
                for (int b = 0; b < bands.count; ++b) {
                    const TexelBox& box = bands.boxes[static_cast<std::size_t>(b)];
                    held += x >= box.column0 && x < box.column1 && y >= box.row0 && y < box.row1;
                }
                ASSERT_LE(held, 1) << "shape " << shape << ": texel " << x << "," << y << " in two boxes";
                bool near = false;
                for (int dy = -kMargin; dy <= kMargin && !near; ++dy)
                    for (int dx = -kMargin; dx <= kMargin && !near; ++dx)
                        near = inside((x + dx + 0.5) / kSize, (y + dy + 0.5) / kSize);
                if (near) {
                    ASSERT_EQ(held, 1) << "shape " << shape << ": texel " << x << "," << y << " left out";
                }
            }
    }
}

}  // namespace
}  // namespace kelm
