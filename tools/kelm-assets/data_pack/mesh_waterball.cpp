#include "tools/kelm-assets/data_pack/mesh_waterball.h"

#include <cmath>
#include <cstdio>

#include "scene/mesh_cache.h"
#include "scene/mesh_obj.h"

namespace kelm::assets {

namespace {

constexpr int kSegments = 32;  // around
constexpr int kRings = 16;     // pole to pole
constexpr double kRadius = 3.0;
constexpr double kPi = 3.14159265358979323846;

void line(std::string& out, const char* format, double a, double b, double c) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    out += buffer;
}

}  // namespace

std::string waterBallObj() {
    std::string obj = "# Kelm water ball: a UV sphere of radius 3 with normals and texture coordinates\n";
    // Vertices ring by ring; each ring repeats its first vertex at the seam
    // so that texture coordinates run from 0 to 1 around.
    for (int r = 0; r <= kRings; ++r) {
        const double theta = kPi * r / kRings;
        for (int s = 0; s <= kSegments; ++s) {
            const double phi = 2.0 * kPi * s / kSegments;
            const double nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta), nz = std::sin(theta) * std::sin(phi);
            line(obj, "v %.6f %.6f %.6f\n", kRadius * nx, kRadius * ny, kRadius * nz);
            line(obj, "vn %.6f %.6f %.6f\n", nx, ny, nz);
            char vt[64];
            std::snprintf(vt, sizeof vt, "vt %.6f %.6f\n", double(s) / kSegments, 1.0 - double(r) / kRings);
            obj += vt;
        }
    }
    obj += "g waterball\nusemtl water\ns 1\n";
    auto index = [](int r, int s) { return r * (kSegments + 1) + s + 1; };
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const int a = index(r, s), b = index(r + 1, s), c = index(r + 1, s + 1), d = index(r, s + 1);
            char buffer[128];
            // The pole rings collapse to triangles; the rest are quads.
            if (r == 0)
                std::snprintf(buffer, sizeof buffer, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
            else if (r == kRings - 1)
                std::snprintf(buffer, sizeof buffer, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d);
            else
                std::snprintf(buffer, sizeof buffer, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c,
                              c, d, d, d);
            obj += buffer;
        }
    }
    return obj;
}

bool waterBallCache(std::vector<std::uint8_t>& bytes, std::string& error) {
    // The layer loads the ball without a material library.
    return kelm::encodeMeshCache(kelm::parseObjText(waterBallObj()), bytes, error);
}

}  // namespace kelm::assets
