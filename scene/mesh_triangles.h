#pragma once
// A group's faces as a flat triangle list, the vertex data of one batch.
#include <vector>

#include "scene/mesh.h"

namespace kelm {

struct MeshTriangles {
    std::vector<MeshVector> positions;
    std::vector<MeshVector> texcoords;
    std::vector<MeshVector> normals;
};

// Corners 0-1-2 of every face with three or more corners, and 2-3-0 as well
// for four. A mesh without texcoords gives (0, 0, 0) for each corner; an index
// outside its list gives (0, 0, 0) too.
MeshTriangles triangulateGroup(const Mesh& mesh, const MeshGroup& group);

}  // namespace kelm
