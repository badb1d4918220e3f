#pragma once
// An Assimp scene, read and checked, turned into what a scene file holds: the
// objects with their keys and vertex frames, the materials with the textures
// they name (kept for the texture folder), the camera and the two lights.
#include <assimp/scene.h>

#include <string>

#include "scene/scene.h"
#include "tools/kelm-assets/import/import_parts.h"

namespace kelm::assets::import {

struct BuildDesc {
    double fps = 24.0;   // transform keys a second
    float scale = 1.0f;  // every length times this
    bool gltf = false;   // the source is glTF, whose cameras and occlusion maps Assimp gives its own way
};

struct BuiltScene {
    SceneContent content;
    double duration = 0.0;  // seconds of animation
};

inline bool hasTriangles(const aiMesh& m) { return (m.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) != 0; }

// False with a one-line reason when the scene would not fit a scene file.
bool buildScene(const aiScene& scene, const BuildDesc& desc, TextureOutput& textures, Notes& notes, BuiltScene& out,
                std::string& error);

}  // namespace kelm::assets::import
