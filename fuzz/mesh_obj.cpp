// Reads arbitrary bytes as an OBJ file and as an MTL file, then triangulates
// every group as the model builder does: indices from a damaged file must
// never reach outside the lists.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "scene/mesh_cache.h"
#include "scene/mesh_obj.h"
#include "scene/mesh_triangles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kelm::Mesh mesh = kelm::parseObjText(text);
    mesh.materials = kelm::parseMtlText(text);
    std::size_t corners = 0;
    for (const kelm::MeshGroup& g : mesh.groups) {
        if (g.faces.empty()) __builtin_trap();  // empty groups are dropped
        for (const kelm::MeshFace& f : g.faces)
            if (f.cornerCount > 4) __builtin_trap();
        corners += kelm::triangulateGroup(mesh, g).positions.size();
    }
    (void)corners;
    // Whatever parses either fits the cache and reads back, or is refused.
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (kelm::encodeMeshCache(mesh, bytes, problem)) {
        kelm::Mesh back;
        if (!kelm::decodeMeshCache(bytes.data(), bytes.size(), back, problem)) __builtin_trap();
        if (back.groups.size() != mesh.groups.size() || back.positions.size() != mesh.positions.size())
            __builtin_trap();
        // Bytes, not floats: NaNs never compare equal.
        if (!mesh.positions.empty() && std::memcmp(back.positions.data(), mesh.positions.data(),
                                                   mesh.positions.size() * sizeof(kelm::MeshVector)) != 0)
            __builtin_trap();
    }
    return 0;
}
