#pragma once
// Building blocks for the procedural scene files: meshes, and a builder that
// collects objects, materials, keyed transforms, vertex frames and the camera
// and light tracks of one set.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace kelm::assets {

struct Mesh {
    std::vector<float> p, n, uv;
    std::vector<std::uint32_t> idx;
    std::uint32_t vertices() const { return static_cast<std::uint32_t>(p.size() / 3); }
};

Mesh box(float sx, float sy, float sz, float uvScale = 1.0f);
Mesh cylinder(float radius, float height, int segments, float uvScale = 1.0f);
// Radius as a function of the direction (unit x, y, z) lets frames of one
// topology take different shapes.
Mesh sphere(float radius, int segments, int rings,
            const std::function<float(float, float, float)>& shape = nullptr);
Mesh torus(float major, float minor, int segments, int sides);
// A floor in the XZ plane facing +Y, cells x cells quads (fog goes per vertex).
Mesh floorGrid(float size, int cells, float uvRepeat);
Mesh moved(Mesh m, float x, float y, float z);
Mesh joined(Mesh a, const Mesh& b);

class SetBuilder {
public:
    explicit SetBuilder(int frames) : frames_(frames) {}
    int frames() const { return frames_; }

    void material(const std::string& name, const std::string& texture, float specular, float roughness,
                  float transparency = 0.0f, bool clamp = false);
    // Object with one vertex frame (or none without a mesh); returns its index.
    std::size_t object(const std::string& name, const std::string& parent, const std::string& material,
                       const Mesh* mesh);
    // Object whose vertex frames (one topology) apply at the given frame numbers.
    std::size_t morphing(const std::string& name, const std::string& parent, const std::string& material,
                         const std::vector<Mesh>& frames, const std::vector<float>& frameNumbers);
    // Transform keys every step frames over the whole set, from a function of the frame.
    void keys(std::size_t object, int step, const std::function<ObjectKey(float frame)>& at);
    void key(std::size_t object, const ObjectKey& k) { content_.objects[object].keys.push_back(k); }
    // One camera key per frame: eye and the point looked at.
    void camera(float horizontalFov, float farPlane,
                const std::function<void(float frame, float* eye, float* target)>& at);
    // One key per frame for both lights.
    void lights(const std::function<void(int light, float frame, LightKey& k)>& at);

    SceneContent& content() { return content_; }

private:
    int frames_;
    SceneContent content_;
};

ObjectKey spin(float frame, float x, float y, float z, float degreesPerFrame, bool visible = true);

}  // namespace kelm::assets
