// Normal maps for the scene renderer, which takes a map's texel as the normal
// in the object's own frame (turned by the normal matrix only, no tangents).
// The sources' maps are in tangent space, so each is baked: every triangle is
// drawn in its texture coordinates, and at each texel it covers the
// interpolated tangent, bitangent and normal carry the source's normal into
// the object's frame, as the scene file holds the object (lengths scaled).
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "platform/png_writer.h"
#include "tools/kelm-assets/import/import_parts.h"

namespace kelm::assets::import {

namespace {

constexpr int kMaxSide = 4096;     // texels a side of a baked map
constexpr int kDilation = 4;       // texels grown past the surfaces, for filtering and mipmaps at seams
constexpr float kAgreement = 0.985f;  // cosine under which two surfaces disagree about a texel (about 10 degrees)

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

int wrap(long long i, int n) { return int(((i % n) + n) % n); }

aiVector3D normalized(const aiVector3D& v, const aiVector3D& fallback) {
    const float len = v.Length();
    return len > 1e-20f && std::isfinite(len) ? v / len : fallback;
}

// The source map's normal at picture coordinates (0..1, top row first),
// bilinear and repeating like the texture it was, x and y leaning by strength.
aiVector3D tangentNormal(const TangentMap& map, double u, double v) {
    const Picture& p = map.picture;
    const double x = u * p.width - 0.5, y = v * p.height - 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    const float ax = float(x - fx), ay = float(y - fy);
    float c[3] = {0, 0, 0};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const int tx = wrap((long long)fx + dx, p.width), ty = wrap((long long)fy + dy, p.height);
            const float w = (dx ? ax : 1.0f - ax) * (dy ? ay : 1.0f - ay);
            const std::uint8_t* texel = &p.pixels[(std::size_t(ty) * std::size_t(p.width) + std::size_t(tx)) * 4];
            for (int k = 0; k < 3; ++k) c[k] += w * float(texel[k]);
        }
    const aiVector3D n(map.strength * (c[0] / 127.5f - 1.0f), map.strength * (c[1] / 127.5f - 1.0f),
                       c[2] / 127.5f - 1.0f);
    return normalized(n, aiVector3D(0, 0, 1));
}

// One baked map: a normal per texel, or none where no surface reaches.
class Bake {
public:
    Bake(int width, int height)
        : width_(width), height_(height), normals_(std::size_t(width) * std::size_t(height)),
          set_(normals_.size(), false) {}

    // Draws a surface's triangles; false when a texel it covers was already
    // given a normal that this one disagrees with (the first one stays).
    bool draw(const BakeSurface& s) {
        const aiMesh& m = *s.mesh;
        bool agreed = true;
        for (unsigned f = 0; f < m.mNumFaces; ++f) {
            const aiFace& face = m.mFaces[f];
            if (face.mNumIndices == 3) agreed &= triangle(s, face.mIndices);
        }
        return agreed;
    }

    // Texels next to the surfaces take the mean of their drawn neighbours,
    // kDilation rings deep, so filtering across a seam stays on the surface.
    void dilate() {
        for (int pass = 0; pass < kDilation; ++pass) {
            std::vector<bool> was = set_;
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_; ++x) {
                    const std::size_t i = index(x, y);
                    if (was[i]) continue;
                    aiVector3D sum(0, 0, 0);
                    bool any = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const std::size_t j = index(wrap(x + dx, width_), wrap(y + dy, height_));
                            if (!was[j]) continue;
                            sum += normals_[j];
                            any = true;
                        }
                    if (!any) continue;
                    normals_[i] = normalized(sum, aiVector3D(0, 0, 1));
                    set_[i] = true;
                }
        }
    }

    // RGB, each component c as round((c + 1) / 2 * 255), the renderer's
    // texel * 2 - 1 undone; texels no surface reaches are flat (0, 0, 1).
    std::vector<std::uint8_t> rgb() const {
        std::vector<std::uint8_t> out(normals_.size() * 3);
        for (std::size_t i = 0; i < normals_.size(); ++i) {
            const aiVector3D n = set_[i] ? normals_[i] : aiVector3D(0, 0, 1);
            for (std::size_t k = 0; k < 3; ++k) {
                const long c = std::lround((n[unsigned(k)] + 1.0f) * 127.5f);
                out[i * 3 + k] = std::uint8_t(std::clamp(c, 0L, 255L));
            }
        }
        return out;
    }

private:
    std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(width_) + std::size_t(x); }

    // Texel range whose centres (i + 0.5) lie within lo..hi, at most a whole
    // repeat of the picture (the texels repeat past it) around centre.
    static bool span(double lo, double hi, double centre, int n, long long& first, long long& last) {
        first = (long long)std::ceil(lo - 0.5);
        last = (long long)std::floor(hi - 0.5);
        if (last - first + 1 > n) {
            first = (long long)std::floor(centre) - n / 2;
            last = first + n - 1;
        }
        return first <= last;
    }

    bool triangle(const BakeSurface& s, const unsigned* corner) {
        const aiMesh& m = *s.mesh;
        double px[3], py[3];
        for (int k = 0; k < 3; ++k) {
            const aiVector3D& uv = m.mTextureCoords[0][corner[k]];
            // The shader samples at (u, 1 - v): picture rows run down.
            px[k] = double(uv.x) * width_;
            py[k] = (1.0 - double(uv.y)) * height_;
            if (!std::isfinite(px[k]) || !std::isfinite(py[k]) || std::fabs(px[k]) > 1e9 || std::fabs(py[k]) > 1e9)
                return true;
        }
        const double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
        if (std::fabs(area) < 1e-12) return true;
        long long x0, x1, y0, y1;
        if (!span(std::min({px[0], px[1], px[2]}), std::max({px[0], px[1], px[2]}), (px[0] + px[1] + px[2]) / 3,
                  width_, x0, x1) ||
            !span(std::min({py[0], py[1], py[2]}), std::max({py[0], py[1], py[2]}), (py[0] + py[1] + py[2]) / 3,
                  height_, y0, y1))
            return true;
        bool agreed = true;
        for (long long y = y0; y <= y1; ++y)
            for (long long x = x0; x <= x1; ++x) {
                const double cx = double(x) + 0.5, cy = double(y) + 0.5;
                const double w0 = ((px[1] - cx) * (py[2] - cy) - (px[2] - cx) * (py[1] - cy)) / area;
                const double w1 = ((px[2] - cx) * (py[0] - cy) - (px[0] - cx) * (py[2] - cy)) / area;
                const double w2 = 1.0 - w0 - w1;
                if (w0 < -1e-9 || w1 < -1e-9 || w2 < -1e-9) continue;
                const aiVector3D n = normalAt(s, corner, {float(w0), float(w1), float(w2)}, cx / width_, cy / height_);
                const std::size_t i = index(wrap(x, width_), wrap(y, height_));
                if (!set_[i]) {
                    normals_[i] = n;
                    set_[i] = true;
                } else if (normals_[i] * n < kAgreement) {
                    agreed = false;
                }
            }
        return agreed;
    }

    // The normal in the object's frame at barycentric weights w: the source
    // map's normal on the interpolated tangent frame (MikkTSpace's way: the
    // frame is not made orthonormal again), then under the object's scale,
    // which normals take inversely.
    static aiVector3D normalAt(const BakeSurface& s, const unsigned* corner, const aiVector3D& w, double u, double v) {
        const aiMesh& m = *s.mesh;
        aiVector3D t(0, 0, 0), b(0, 0, 0), n(0, 0, 0);
        for (unsigned k = 0; k < 3; ++k) {
            n += m.mNormals[corner[k]] * w[k];
            if (s.map) {
                t += m.mTangents[corner[k]] * w[k];
                b += m.mBitangents[corner[k]] * w[k];
            }
        }
        n = normalized(n, aiVector3D(0, 0, 1));
        aiVector3D o = n;
        if (s.map) {
            const aiVector3D tn = tangentNormal(*s.map, u, v);
            o = t * tn.x + b * tn.y + n * tn.z;
        }
        return normalized(aiVector3D(o.x / s.scale.x, o.y / s.scale.y, o.z / s.scale.z), n);
    }

    int width_, height_;
    std::vector<aiVector3D> normals_;
    std::vector<bool> set_;
};

}  // namespace

void bakeNormalMaps(const std::vector<BakeSurface>& surfaces, TextureOutput& out, Notes& notes) {
    // By colour texture, each surface once (a mesh on several nodes of one
    // scale is drawn once).
    std::map<std::string, std::vector<const BakeSurface*>> byTexture;
    std::set<std::tuple<std::string, const aiMesh*, float, float, float, const TangentMap*>> seen;
    for (const BakeSurface& s : surfaces) {
        if (s.mesh == nullptr || s.texture.rfind(out.prefix, 0) != 0) continue;
        if (seen.emplace(s.texture, s.mesh, s.scale.x, s.scale.y, s.scale.z, s.map).second)
            byTexture[s.texture].push_back(&s);
    }
    for (const auto& [texture, list] : byTexture) {
        int width = 0, height = 0;
        for (const BakeSurface* s : list)
            if (s->map) {
                width = std::max(width, s->map->picture.width);
                height = std::max(height, s->map->picture.height);
            }
        if (width == 0) continue;  // no normal map on this texture
        if (width > kMaxSide || height > kMaxSide) {
            notes.add("large normal maps", "normal maps over " + std::to_string(kMaxSide) +
                      " texels a side, baked at that size", inQuotes(texture));
            width = std::min(width, kMaxSide);
            height = std::min(height, kMaxSide);
        }
        Bake bake(width, height);
        bool agreed = true;
        for (const BakeSurface* s : list) {
            const aiMesh& m = *s->mesh;
            if (!m.HasTextureCoords(0) || !m.HasNormals() || (s->map && !m.HasTangentsAndBitangents())) {
                notes.add("normal maps without coordinates", "normal-mapped meshes without texture coordinates, "
                          "left out of their map", inQuotes(m.mName.C_Str()));
                continue;
            }
            if (s->map && m.mNumAnimMeshes != 0)
                notes.add("normal-mapped morphs", "normal-mapped meshes with morph targets, baked for their rest shape",
                          inQuotes(m.mName.C_Str()));
            agreed &= bake.draw(*s);
        }
        if (!agreed)
            notes.add("normal map overlaps", "baked normal maps whose texels surfaces want turned differently (texture "
                      "coordinates that overlap or mirror, or one texture on meshes of other shapes or scales): the "
                      "first surface's normals kept", inQuotes(texture));
        bake.dilate();
        OutputFile file{texture.substr(out.prefix.size()) + ".normal", {}};
        const std::vector<std::uint8_t> pixels = bake.rgb();
        encodePng(width, height, 3, pixels.data(), file.bytes);
        out.files.push_back(std::move(file));
    }
}

}  // namespace kelm::assets::import
