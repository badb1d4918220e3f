#pragma once
// An exported 3D set in memory: objects with keyframed transforms and optional
// vertex frames, their materials, one camera track and two light tracks, all at
// 24 frames per second. A Scene is a small value; copies share the arrays,
// which live as long as any copy does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelm {

constexpr float kSceneFramesPerSecond = 24.0f;

struct ObjectBuffers;  // the renderer's GPU record of an object

struct ObjectKey {
    float frame = 0.0f;
    float translation[3] = {0, 0, 0};
    float pivot[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};  // degrees: about Y, about X, about Z
    std::uint8_t visible = 1;
};

struct CameraKey {
    float unused = 0.0f;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, -1};
    float up[3] = {0, 1, 0};
    float horizontalFov = 60.0f;
    float verticalFov = 40.0f;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
};

struct LightKey {
    float unused = 0.0f;
    float position[3] = {0, 0, 0};
    float colour[3] = {1, 1, 1};
    float intensity = 1.0f;
};

struct SceneMaterial {
    std::string name;
    float diffuse[3] = {1, 1, 1};
    float specular[3] = {0, 0, 0};
    float transparency = 0.0f;
    float roughness = 1.0f;
    std::uint8_t clampU = 0;
    std::uint8_t clampV = 0;
    std::string texture;
};

struct SceneObject {
    std::string name;
    std::string parent;
    std::string materialName;
    std::vector<ObjectKey> keys;
    std::vector<float> frameNumbers;  // one per vertex frame
    std::uint32_t vertexCount = 0;    // per frame
    std::vector<float> positions;     // frames x vertexCount x 3
    std::vector<float> texcoords;     // frames x vertexCount x 2
    std::vector<float> normals;       // frames x vertexCount x 3
    std::vector<std::uint32_t> indices;

    // Links, set by linkScene and the renderer.
    std::uint32_t childCount = 0;
    std::vector<SceneObject*> children;
    SceneMaterial* material = nullptr;
    std::shared_ptr<ObjectBuffers> buffers;
    // Set while a walk of the hierarchy is inside this object, so that names
    // forming a cycle cannot make a walk recurse without end.
    bool onPath = false;

    std::uint32_t frameCount() const { return static_cast<std::uint32_t>(frameNumbers.size()); }
    std::uint32_t indexCount() const { return static_cast<std::uint32_t>(indices.size()); }
    // Vertices without any vertex frame have no data to draw.
    bool hasGeometry() const { return vertexCount != 0 && !frameNumbers.empty() && !indices.empty(); }
};

// What a scene is made of; readScene and the tools build one, linkScene turns
// it into a Scene.
struct SceneContent {
    std::vector<SceneObject> objects;
    std::vector<SceneMaterial> materials;
    std::vector<CameraKey> cameraKeys;
    std::vector<LightKey> lightKeys[2];
};

struct Scene {
    std::uint32_t objectCount = 0;
    std::uint32_t materialCount = 0;
    std::uint32_t cameraKeyCount = 0;
    std::uint32_t lightKeyCount[2] = {0, 0};
    SceneObject* objects = nullptr;
    SceneMaterial* materials = nullptr;
    CameraKey* cameraKeys = nullptr;
    LightKey* lightKeys[2] = {nullptr, nullptr};  // null when the track is empty
    std::shared_ptr<SceneContent> content;        // owns the arrays

    SceneObject* root() const { return objectCount ? objects : nullptr; }
};

}  // namespace kelm
