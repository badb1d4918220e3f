// Reads arbitrary bytes as a mesh cache: a refused image must leave the mesh as
// it was, and an accepted one must write back to an image that reads the same.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scene/mesh_cache.h"
#include "scene/mesh_triangles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelm::Mesh mesh;
    mesh.positions = {{1.0f, 2.0f, 3.0f}};
    std::string problem;
    if (!kelm::decodeMeshCache(data, size, mesh, problem)) {
        if (problem.empty() || mesh.positions.size() != 1 || !mesh.groups.empty()) __builtin_trap();
        return 0;
    }
    for (const kelm::MeshGroup& g : mesh.groups) kelm::triangulateGroup(mesh, g);
    std::vector<std::uint8_t> bytes;
    if (!kelm::encodeMeshCache(mesh, bytes, problem)) __builtin_trap();
    kelm::Mesh again;
    if (!kelm::decodeMeshCache(bytes.data(), bytes.size(), again, problem)) __builtin_trap();
    std::vector<std::uint8_t> twice;
    if (!kelm::encodeMeshCache(again, twice, problem) || twice != bytes) __builtin_trap();
    return 0;
}
