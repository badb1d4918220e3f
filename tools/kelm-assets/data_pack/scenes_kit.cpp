/*
 * Geometry is generated as flat float arrays with 32-bit indices, then packed with materials and
 * keyed tracks into one SceneContent. The mesh functions return values with three position floats,
 * three normal floats and two texture coordinates per vertex, so results can be shifted, merged or
 * used as morph frames. SetBuilder copies such meshes into scene objects and hands back an index,
 * which the key functions need, so an object is added before its keys. The set's frame count is
 * fixed at construction and bounds the key, camera and light tracks, which include both frame 0
 * and the last frame.
 */
#include "tools/kelm-assets/data_pack/scenes_kit.h"

#include <cmath>

namespace kelm::assets {

namespace {

constexpr float kPi = 3.14159265f;

// Corners go round the face counter-clockwise as seen from the side the normal points to. The four
// vertices belong to this face alone, so box edges stay hard instead of sharing averaged normals.
void quad(Mesh& m, const float* a, const float* b, const float* c, const float* d, const float* normal, float su,
          float sv) {
    // Taken before the inserts, because it must be the index of this quad's first vertex. For a
    // box's second face it is 4, giving triangles 4 5 6 and 4 6 7.
    const std::uint32_t base = m.vertices();
    const float* corners[4] = {a, b, c, d};
    const float uvs[8] = {0, 0, su, 0, su, sv, 0, sv};
    for (int i = 0; i < 4; ++i) {
        m.p.insert(m.p.end(), corners[i], corners[i] + 3);
        m.n.insert(m.n.end(), normal, normal + 3);
        m.uv.insert(m.uv.end(), uvs + 2 * i, uvs + 2 * i + 2);
    }
    m.idx.insert(m.idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

// Centred on the origin, unlike the cylinder, which stands on y = 0. Texture coordinates scale
// with the side lengths, so boxes of different size show the same texel density: a side of 40 with
// uvScale 0.1 repeats the texture 4 times.
Mesh box(float sx, float sy, float sz, float uvScale) {
    Mesh m;
    const float x = sx / 2, y = sy / 2, z = sz / 2;
    const float v[8][3] = {{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z},
                           {-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z}};
    const float nz[3] = {0, 0, 1}, mz[3] = {0, 0, -1}, nx[3] = {1, 0, 0}, mx[3] = {-1, 0, 0}, ny[3] = {0, 1, 0},
                my[3] = {0, -1, 0};
    quad(m, v[0], v[1], v[2], v[3], nz, sx * uvScale, sy * uvScale);
    quad(m, v[5], v[4], v[7], v[6], mz, sx * uvScale, sy * uvScale);
    quad(m, v[1], v[5], v[6], v[2], nx, sz * uvScale, sy * uvScale);
    quad(m, v[4], v[0], v[3], v[7], mx, sz * uvScale, sy * uvScale);
    quad(m, v[3], v[2], v[6], v[7], ny, sx * uvScale, sz * uvScale);
    quad(m, v[4], v[5], v[1], v[0], my, sx * uvScale, sz * uvScale);
    return m;
}

// Builds the wall and a top cap; the bottom stays open. segments must be above zero because angles
// are divided by it.
Mesh cylinder(float radius, float height, int segments, float uvScale) {
    Mesh m;
    const float circumference = 2 * kPi * radius;
    // Runs to segments inclusive: the last column repeats the first one's position but carries the
    // full u, so the texture does not run backwards across the closing strip.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * float(i) / float(segments);
        const float c = std::cos(a), s = std::sin(a);
        for (int j = 0; j < 2; ++j) {
            m.p.insert(m.p.end(), {radius * c, j ? height : 0.0f, radius * s});
            m.n.insert(m.n.end(), {c, 0, s});
            m.uv.insert(m.uv.end(), {circumference * uvScale * float(i) / float(segments), j ? height * uvScale : 0.0f});
        }
    }
    for (std::uint32_t i = 0; i < std::uint32_t(segments); ++i) {
        // Vertices alternate bottom and top, so column i starts at 2 * i. Segment 3 uses 6 and 7,
        // plus 8 and 9 from the next column.
        const std::uint32_t a = 2 * i;
        m.idx.insert(m.idx.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    // The top cap.
    const std::uint32_t centre = m.vertices();
    m.p.insert(m.p.end(), {0, height, 0});
    m.n.insert(m.n.end(), {0, 1, 0});
    m.uv.insert(m.uv.end(), {0.5f, 0.5f});
    // The rim is emitted again rather than reused from the wall, since the cap needs upward
    // normals and a circular texture mapping.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * float(i) / float(segments);
        m.p.insert(m.p.end(), {radius * std::cos(a), height, radius * std::sin(a)});
        m.n.insert(m.n.end(), {0, 1, 0});
        m.uv.insert(m.uv.end(), {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (std::uint32_t i = 0; i < std::uint32_t(segments); ++i)
        m.idx.insert(m.idx.end(), {centre, centre + 2 + i, centre + 1 + i});
    return m;
}

// Rows run from the top pole to the bottom one. Vertex count and indices depend on segments and
// rings alone, so calls with equal values but different shapes can be frames of one morphing
// object.
Mesh sphere(float radius, int segments, int rings, const std::function<float(float, float, float)>& shape) {
    Mesh m;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2 * kPi * float(s) / float(segments);
            const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi), z = std::sin(phi) * std::sin(theta);
            // A multiplier on radius, not a length: with radius 10, a result of 1.2 puts the
            // vertex 12 from the origin.
            const float k = shape ? shape(x, y, z) : 1.0f;
            m.p.insert(m.p.end(), {radius * k * x, radius * k * y, radius * k * z});
            m.n.insert(m.n.end(), {x, y, z});
            m.uv.insert(m.uv.end(), {float(s) / float(segments) * 2.0f, float(r) / float(rings)});
        }
    }
    // One more than segments because of the repeated seam column. With 8 segments a row has 9
    // vertices, and the vertex below number 4 is 13.
    const std::uint32_t row = std::uint32_t(segments) + 1;
    for (std::uint32_t r = 0; r < std::uint32_t(rings); ++r)
        for (std::uint32_t s = 0; s < std::uint32_t(segments); ++s) {
            const std::uint32_t a = r * row + s, b = a + row;
            m.idx.insert(m.idx.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    // Normals of the shaped surface, from the faces around each vertex.
    if (shape) {
        std::vector<float> acc(m.p.size(), 0.0f);
        for (std::size_t t = 0; t < m.idx.size(); t += 3) {
            const float* a = &m.p[m.idx[t] * 3];
            const float* b = &m.p[m.idx[t + 1] * 3];
            const float* c = &m.p[m.idx[t + 2] * 3];
            const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            // Left unnormalised on purpose: the cross product's length is twice the triangle's
            // area, so larger faces weigh more in the sum.
            const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j) acc[m.idx[t + k] * 3 + j] += n[j];
        }
        for (std::size_t v = 0; v < acc.size(); v += 3) {
            const float len = std::sqrt(acc[v] * acc[v] + acc[v + 1] * acc[v + 1] + acc[v + 2] * acc[v + 2]);
            // At the top pole the vertices coincide and some triangles have no area, so a sum can
            // be zero. Such a vertex keeps the direction normal set earlier instead of dividing by
            // zero.
            if (len < 1e-12f) continue;
            // Outwards whatever the winding.
            const float out = acc[v] * m.p[v] + acc[v + 1] * m.p[v + 1] + acc[v + 2] * m.p[v + 2];
            // The position serves as the outward direction, which works while the shape surrounds
            // the origin and its factors are positive.
            const float sign = out < 0.0f ? -1.0f : 1.0f;
            for (int j = 0; j < 3; ++j) m.n[v + j] = sign * acc[v + j] / len;
        }
    }
    return m;
}

// The ring lies flat in the XZ plane: a goes round it and b round the tube. With major 10 and
// minor 2, the outermost point is at 12 and the innermost at 8.
Mesh torus(float major, float minor, int segments, int sides) {
    Mesh m;
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * float(i) / float(segments);
        for (int j = 0; j <= sides; ++j) {
            const float b = 2 * kPi * float(j) / float(sides);
            const float nx = std::cos(b) * std::cos(a), ny = std::sin(b), nz = std::cos(b) * std::sin(a);
            m.p.insert(m.p.end(), {major * std::cos(a) + minor * nx, minor * ny, major * std::sin(a) + minor * nz});
            m.n.insert(m.n.end(), {nx, ny, nz});
            m.uv.insert(m.uv.end(), {float(i) / float(segments) * 8.0f, float(j) / float(sides)});
        }
    }
    const std::uint32_t row = std::uint32_t(sides) + 1;
    for (std::uint32_t i = 0; i < std::uint32_t(segments); ++i)
        for (std::uint32_t j = 0; j < std::uint32_t(sides); ++j) {
            const std::uint32_t a = i * row + j, b = a + row;
            m.idx.insert(m.idx.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    return m;
}

// Centred on the origin at y = 0. With size 100 and 4 cells, x and z run from -50 to 50 in steps
// of 25, giving 25 vertices and 32 triangles.
Mesh floorGrid(float size, int cells, float uvRepeat) {
    Mesh m;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const float u = float(i) / float(cells), v = float(j) / float(cells);
            m.p.insert(m.p.end(), {(u - 0.5f) * size, 0.0f, (v - 0.5f) * size});
            m.n.insert(m.n.end(), {0, 1, 0});
            m.uv.insert(m.uv.end(), {u * uvRepeat, v * uvRepeat});
        }
    const std::uint32_t row = std::uint32_t(cells) + 1;
    for (std::uint32_t j = 0; j < std::uint32_t(cells); ++j)
        for (std::uint32_t i = 0; i < std::uint32_t(cells); ++i) {
            const std::uint32_t a = j * row + i, b = a + row;
            m.idx.insert(m.idx.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    return m;
}

// Works on its own copy. Normals stay as they are, since a shift does not change directions.
Mesh moved(Mesh m, float x, float y, float z) {
    for (std::size_t i = 0; i < m.p.size(); i += 3) {
        m.p[i] += x;
        m.p[i + 1] += y;
        m.p[i + 2] += z;
    }
    return m;
}

Mesh joined(Mesh a, const Mesh& b) {
    // Must be read before a grows, as b's indices are shifted by it. Appending to a 24-vertex box
    // turns b's index 0 into 24. Coinciding vertices are not merged.
    const std::uint32_t base = a.vertices();
    a.p.insert(a.p.end(), b.p.begin(), b.p.end());
    a.n.insert(a.n.end(), b.n.begin(), b.n.end());
    a.uv.insert(a.uv.end(), b.uv.begin(), b.uv.end());
    for (std::uint32_t i : b.idx) a.idx.push_back(base + i);
    return a;
}

void SetBuilder::material(const std::string& name, const std::string& texture, float specular, float roughness,
                          float transparency, bool clamp) {
    SceneMaterial m;
    m.name = name;
    m.texture = texture;
    m.specular[0] = m.specular[1] = m.specular[2] = specular;
    m.roughness = roughness;
    m.transparency = transparency;
    m.clampU = m.clampV = clamp ? 1 : 0;
    content_.materials.push_back(m);
}

std::size_t SetBuilder::object(const std::string& name, const std::string& parent, const std::string& material,
                               const Mesh* mesh) {
    // A static mesh is a morph with a single frame at 0. Without a mesh the object has no geometry
    // but can still take keys.
    if (mesh) return morphing(name, parent, material, {*mesh}, {0.0f});
    SceneObject o;
    o.name = name;
    o.parent = parent;
    o.materialName = material;
    content_.objects.push_back(std::move(o));
    return content_.objects.size() - 1;
}

// Needs at least one frame, and one frame number for each. Vertex count and indices come from the
// first frame, so the others must match it in vertex count and order; nothing here checks this.
std::size_t SetBuilder::morphing(const std::string& name, const std::string& parent, const std::string& material,
                                 const std::vector<Mesh>& frames, const std::vector<float>& frameNumbers) {
    SceneObject o;
    o.name = name;
    o.parent = parent;
    o.materialName = material;
    o.frameNumbers = frameNumbers;
    o.vertexCount = frames[0].vertices();
    for (const Mesh& m : frames) {
        // Frames are stored back to back: two 24-vertex frames give 144 position floats, and the
        // second starts at float 72.
        o.positions.insert(o.positions.end(), m.p.begin(), m.p.end());
        o.texcoords.insert(o.texcoords.end(), m.uv.begin(), m.uv.end());
        o.normals.insert(o.normals.end(), m.n.begin(), m.n.end());
    }
    o.indices = frames[0].idx;
    content_.objects.push_back(std::move(o));
    return content_.objects.size() - 1;
}

void SetBuilder::keys(std::size_t object, int step, const std::function<ObjectKey(float frame)>& at) {
    for (int f = 0;; f += step) {
        // Clamping makes the last key land exactly on the final frame even when step does not
        // divide the length: 100 frames with step 30 give 0, 30, 60, 90, 100. step must be
        // positive or the loop never ends.
        const int frame = f < frames_ ? f : frames_;
        ObjectKey k = at(float(frame));
        k.frame = float(frame);
        content_.objects[object].keys.push_back(k);
        if (frame == frames_) break;
    }
}

void SetBuilder::camera(float horizontalFov, float farPlane,
                        const std::function<void(float frame, float* eye, float* target)>& at) {
    // Derives the vertical angle for a 16:9 picture. Dividing by 360 halves the angle while
    // converting to radians, so 90 degrees across gives about 58.7 degrees vertically.
    const float vertical =
        2.0f * std::atan(std::tan(horizontalFov * kPi / 360.0f) / 1.7777f) * 180.0f / kPi;
    for (int f = 0; f <= frames_; ++f) {
        CameraKey k;
        float target[3];
        // The callback must fill both eye and target, as target has no initial value.
        at(float(f), k.position, target);
        // Not normalised; its length is the distance to the target, so the two points should
        // differ.
        for (int i = 0; i < 3; ++i) k.direction[i] = target[i] - k.position[i];
        k.up[0] = 0;
        k.up[1] = 1;
        k.up[2] = 0;
        k.horizontalFov = horizontalFov;
        k.verticalFov = vertical;
        k.nearPlane = 1.0f;
        k.farPlane = farPlane;
        content_.cameraKeys.push_back(k);
    }
}

void SetBuilder::lights(const std::function<void(int light, float frame, LightKey& k)>& at) {
    // The light number selects the track, and each track gets frames + 1 keys in ascending order.
    for (int l = 0; l < 2; ++l)
        for (int f = 0; f <= frames_; ++f) {
            LightKey k;
            at(l, float(f), k);
            content_.lightKeys[l].push_back(k);
        }
}

// Suited to the keys callback, which stamps the frame number afterwards; it is not set here. At 2
// degrees per frame, frame 200 gives 400, not 40.
ObjectKey spin(float frame, float x, float y, float z, float degreesPerFrame, bool visible) {
    ObjectKey k;
    k.translation[0] = x;
    k.translation[1] = y;
    k.translation[2] = z;
    k.rotation[0] = frame * degreesPerFrame;  // unwrapped, so keys never turn back
    k.visible = visible ? 1 : 0;
    return k;
}

}  // namespace kelm::assets
