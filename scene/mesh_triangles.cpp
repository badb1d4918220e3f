/*
 * Expands a group's indexed faces into three arrays of equal length, one entry per triangle
 * corner, repeating corners that triangles share.
 */
#include "scene/mesh_triangles.h"

namespace kelm {

namespace {

MeshVector at(const std::vector<MeshVector>& list, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {0.0f, 0.0f, 0.0f};
    return list[static_cast<std::size_t>(index)];
}

}  // namespace

MeshTriangles triangulateGroup(const Mesh& mesh, const MeshGroup& group) {
    MeshTriangles out;
    std::size_t corners = 0;
    // This sum must follow the same rule as the loop below: 6 corners for a quad, 3 for a
    // triangle, none for a face with fewer.
    for (const MeshFace& f : group.faces) corners += f.cornerCount == 4 ? 6 : (f.cornerCount > 2 ? 3 : 0);
    out.positions.reserve(corners);
    out.texcoords.reserve(corners);
    out.normals.reserve(corners);

    const bool textured = !mesh.texcoords.empty();
    auto emit = [&](const MeshFace& f, int k) {
        out.positions.push_back(at(mesh.positions, f.position[k]));
        out.normals.push_back(at(mesh.normals, f.normal[k]));
        out.texcoords.push_back(textured ? at(mesh.texcoords, f.texcoord[k]) : MeshVector{0.0f, 0.0f, 0.0f});
    };
    for (const MeshFace& f : group.faces) {
        if (f.cornerCount <= 2) continue;
        // A quad is split along its 0-2 diagonal; 2-3-0 keeps the winding of 0-1-2.
        for (int k : {0, 1, 2}) emit(f, k);
        if (f.cornerCount == 4)
            for (int k : {2, 3, 0}) emit(f, k);
    }
    return out;
}

}  // namespace kelm
