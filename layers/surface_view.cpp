/*
 * Finds the texels of a surface's texture that a camera can see. visiblePart builds the view
 * frustum, cuts it with the slab that the surface moves in, takes the outline from above and clips
 * it to the patch, giving a convex polygon in texture coordinates. texelBands then scales that
 * polygon to texels and covers it with one box per band of rows. The polygon helpers work on
 * fixed-size values, and an empty polygon passes through them and ends as no boxes.
 */
#include "layers/surface_view.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

using Vec3 = std::array<double, 3>;
using Point = std::array<double, 2>;
using Polygon = SurfacePolygon;

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 normalised(const Vec3& v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return n > 0.0 ? Vec3{v[0] / n, v[1] / n, v[2] / n} : Vec3{0.0, 0.0, 0.0};
}

// Andrew's monotone chain, counter-clockwise.
Polygon hull(Polygon in) {
    // The polygon is taken by value because it is sorted in place. Sorting brings equal points
    // together for std::unique, and fewer than three distinct points are returned as they are.
    Point* begin = in.corners.data();
    Point* end = begin + in.count;
    std::sort(begin, end);
    end = std::unique(begin, end);
    const std::size_t n = static_cast<std::size_t>(end - begin);
    Polygon h;
    if (n < 3) {
        for (std::size_t i = 0; i < n; ++i) h.add(begin[i][0], begin[i][1]);
        return h;
    }
    // Twice the signed area of o, a, b: positive for a left turn. The loops drop a middle point at
    // 0 or less, so points along a straight edge go as well.
    const auto turn = [](const Point& o, const Point& a, const Point& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    std::array<Point, 2 * Polygon::kMaxCorners> chain{};
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (k >= 2 && turn(chain[k - 2], chain[k - 1], begin[i]) <= 0.0) --k;
        chain[k++] = begin[i];
    }
    // The way back may not remove points of the lower chain, which ends at the rightmost point.
    const std::size_t lower = k + 1;
    for (std::size_t i = n - 1; i > 0; --i) {
        while (k >= lower && turn(chain[k - 2], chain[k - 1], begin[i - 1]) <= 0.0) --k;
        chain[k++] = begin[i - 1];
    }
    // The last entry repeats the first and is left out.
    for (std::size_t i = 0; i + 1 < k; ++i) h.add(chain[i][0], chain[i][1]);
    return h;
}

// The part of a convex polygon where coordinate `axis`, times `sign`, is at
// least `limit` times `sign` (Sutherland and Hodgman, one edge).
Polygon keep(const Polygon& polygon, std::size_t axis, double limit, double sign) {
    Polygon out;
    const std::size_t n = polygon.count;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = polygon.corners[i];
        const Point& b = polygon.corners[(i + 1) % n];
        // Distances are positive on the side that is kept. For limit 0 and sign 1, the edge from
        // (-1, 0) to (3, 4) has da = -1 and db = 3, so u = 0.25 and the new corner is (0, 1). The
        // signs differ there, so da - db is never 0.
        const double da = (a[axis] - limit) * sign;
        const double db = (b[axis] - limit) * sign;
        if (da >= 0.0) out.add(a[0], a[1]);
        if ((da >= 0.0) != (db >= 0.0)) {
            const double u = da / (da - db);
            out.add(a[0] + u * (b[0] - a[0]), a[1] + u * (b[1] - a[1]));
        }
    }
    return out;
}

Polygon clipToBox(Polygon p, double x0, double x1, double y0, double y1) {
    p = keep(p, 0, x0, 1.0);
    p = keep(p, 0, x1, -1.0);
    p = keep(p, 1, y0, 1.0);
    return keep(p, 1, y1, -1.0);
}

}  // namespace

SurfacePolygon visiblePart(const SurfaceCamera& camera, const SurfacePatch& patch) {
    // The eye and centre must differ and `up` must not run along the view, or an axis becomes the
    // zero vector and the frustum collapses.
    const Vec3 f = normalised({camera.centre[0] - camera.eye[0], camera.centre[1] - camera.eye[1],
                               camera.centre[2] - camera.eye[2]});
    const Vec3 s = normalised(cross(f, camera.up));
    const Vec3 u = cross(s, f);
    // Dividing by 360 rather than 180 gives the half angle in radians: 40 degrees becomes the
    // tangent of 20 degrees, about 0.364.
    const double ty = std::tan(camera.fovyDegrees * 3.14159265358979323846 / 360.0);
    const double tx = camera.aspect * ty;
    // The frustum's corners, near then far, each in the same turn.
    Vec3 corner[8];
    // Corner k and corner k + 4 lie on the same ray from the eye; the last four entries of kEdges
    // depend on that order.
    static constexpr double kTurn[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 8; ++k) {
        const double d = k < 4 ? camera.zNear : camera.zFar;
        const double a = kTurn[k % 4][0] * tx * d, b = kTurn[k % 4][1] * ty * d;
        for (int i = 0; i < 3; ++i) corner[k][static_cast<std::size_t>(i)] = camera.eye[static_cast<std::size_t>(i)] +
                                                                          f[static_cast<std::size_t>(i)] * d +
                                                                          s[static_cast<std::size_t>(i)] * a +
                                                                          u[static_cast<std::size_t>(i)] * b;
    }
    // The frustum within the slab |y| <= halfHeight: its corners there, and
    // where its edges cross the slab's two planes. Seen from above, their hull.
    const double h = patch.halfHeight;
    // At most 8 corners and 2 crossings for each of 12 edges make 32 points, and each of the four
    // cuts adds at most one corner, so the limit of 48 holds. SurfacePolygon::add drops points
    // beyond it silently.
    Polygon points;
    for (const Vec3& c : corner)
        if (std::fabs(c[1]) <= h) points.add(c[0], c[2]);
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges) {
        const Vec3& a = corner[e[0]];
        const Vec3& b = corner[e[1]];
        for (double plane : {-h, h}) {
            // Edges that stay on one side or just touch the plane are skipped; a touching end is
            // already in as a corner. This also keeps the division below from meeting a level
            // edge. From y = 10 to y = -10 with h = 1, t is 0.55 and 0.45.
            if ((a[1] - plane) * (b[1] - plane) >= 0.0) continue;
            const double t = (plane - a[1]) / (b[1] - a[1]);
            points.add(a[0] + t * (b[0] - a[0]), a[2] + t * (b[2] - a[2]));
        }
    }
    Polygon seen = clipToBox(hull(points), patch.x0, patch.x1, patch.z0, patch.z1);
    if (seen.count < 3) return {};
    for (std::size_t i = 0; i < seen.count; ++i) {
        Point& p = seen.corners[i];
        p = {(p[0] - patch.x0) / (patch.x1 - patch.x0), (p[1] - patch.z0) / (patch.z1 - patch.z0)};
    }
    return seen;
}

TexelBands texelBands(const SurfacePolygon& polygon, int width, int height, int bands, int margin) {
    TexelBands out;
    if (polygon.count < 3 || width <= 0 || height <= 0 || bands <= 0) return out;
    bands = std::min(bands, TexelBands::kMaxBands);
    Polygon texels;
    double top = polygon.corners[0][1] * height, bottom = top;
    for (std::size_t i = 0; i < polygon.count; ++i) {
        const Point& p = polygon.corners[i];
        texels.add(p[0] * width, p[1] * height);
        top = std::min(top, p[1] * height);
        bottom = std::max(bottom, p[1] * height);
    }
    // Rounding goes outwards before the margin is added, so partly covered rows count as seen.
    const int first = std::clamp(static_cast<int>(std::floor(top)) - margin, 0, height);
    const int last = std::clamp(static_cast<int>(std::ceil(bottom)) + margin, 0, height);
    for (int b = 0; b < bands; ++b) {
        // Each band ends where the next begins, so there are no gaps or overlaps: 10 rows in 3
        // bands give 0-3, 3-6 and 6-10. With fewer rows than bands some come out empty and are
        // skipped.
        const int r0 = first + (last - first) * b / bands;
        const int r1 = first + (last - first) * (b + 1) / bands;
        if (r1 <= r0) continue;
        // The cut is wider than the band by the margin, because a slanted edge just outside the
        // band can still have texels in it that lie within the margin. The huge x limits leave the
        // columns uncut.
        const Polygon part = clipToBox(texels, -1e300, 1e300, static_cast<double>(r0 - margin),
                                       static_cast<double>(r1 + margin));
        if (part.count == 0) continue;
        double left = part.corners[0][0], right = left;
        for (std::size_t i = 0; i < part.count; ++i) {
            left = std::min(left, part.corners[i][0]);
            right = std::max(right, part.corners[i][0]);
        }
        const int c0 = std::clamp(static_cast<int>(std::floor(left)) - margin, 0, width);
        const int c1 = std::clamp(static_cast<int>(std::ceil(right)) + margin, 0, width);
        if (c1 > c0) out.boxes[static_cast<std::size_t>(out.count++)] = {c0, r0, c1, r1};
    }
    return out;
}

}  // namespace kelm
