#pragma once
// A Wavefront OBJ mesh in memory, as loadMesh reads it: the vector lists of the
// file, the groups that received faces (one per group name and material) and
// the materials of the MTL file. The binary cache beside the OBJ file holds the
// same values, so a second run reads it instead of parsing text.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

// Four corners at most; slots beyond cornerCount carry no meaning. Indices are
// zero-based and may lie outside the lists of a damaged file.
struct MeshFace {
    std::uint32_t cornerCount = 0;
    std::int32_t position[4] = {0, 0, 0, 0};
    std::int32_t texcoord[4] = {0, 0, 0, 0};
    std::int32_t normal[4] = {0, 0, 0, 0};
};
static_assert(sizeof(MeshFace) == 52, "the cache stores faces as they lie in memory");

struct MeshGroup {
    std::string name;
    std::string material;
    std::vector<MeshFace> faces;
};

struct MeshMaterial {
    std::string name;
    std::array<float, 3> diffuse = {0.0f, 0.0f, 0.0f};
    std::array<float, 3> ambient = {0.0f, 0.0f, 0.0f};
    std::array<float, 3> specular = {0.0f, 0.0f, 0.0f};
    std::string texture;
};

using MeshVector = std::array<float, 3>;

struct Mesh {
    std::vector<MeshGroup> groups;
    std::vector<MeshMaterial> materials;
    std::vector<MeshVector> positions;
    std::vector<MeshVector> normals;
    std::vector<MeshVector> texcoords;
};

// The OBJ path up to its last "." followed by ".mesh" ("data/waterball.obj"
// gives "data/waterball.mesh"); a path without "." gets ".mesh" appended.
std::string meshCachePath(const std::string& objPath);

// Reads the cache beside objPath when one lies there (or the archive holds
// one), else parses the OBJ and the MTL file (mtlPath may be empty) and writes
// the cache. A damaged cache is reported and the OBJ parsed instead.
Mesh loadMesh(const std::string& objPath, const std::string& mtlPath);

}  // namespace kelm
