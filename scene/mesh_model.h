#pragma once
// A mesh ready to draw: one batch of static vertex buffers per group, with
// its material colours and textures.
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <vector>

#include "scene/mesh.h"

namespace kelm {

class Texture;
class TextureManager;

struct MeshBatch {
    std::vector<MeshVector> positions;
    std::vector<MeshVector> texcoords;  // only u, v go to the graphics card
    std::vector<MeshVector> normals;
    std::array<float, 4> ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> specular = {0.0f, 0.0f, 0.0f, 1.0f};
    Texture* colourTexture = nullptr;
    Texture* specularMap = nullptr;
    Texture* normalMap = nullptr;
    Texture* occlusionMap = nullptr;  // loaded and kept, never bound
    GLuint positionBuffer = 0;
    GLuint normalBuffer = 0;
    GLuint texcoordBuffer = 0;
};

class MeshModel {
public:
    MeshModel() = default;
    ~MeshModel();
    MeshModel(const MeshModel&) = delete;
    MeshModel& operator=(const MeshModel&) = delete;

    std::vector<MeshBatch> batches;
};

// Appends one batch per group of mesh; needs a current context with buffer objects.
void buildMeshModel(MeshModel& model, TextureManager& textures, const Mesh& mesh);
// Does nothing for an index past the last batch.
void drawMeshBatch(const MeshModel& model, std::size_t index, bool withoutMaterial);
void drawMeshModel(const MeshModel& model, bool withoutMaterial);

}  // namespace kelm
