// Reads arbitrary bytes as a mesh cache: a refused image must leave the mesh as
// it was, and an accepted one must write back to an image that reads the same.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "scene/mesh_cache.h"
#include "scene/mesh_load.h"
#include "scene/mesh_triangles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelm::Mesh mesh;
    mesh.positions = {{1.0f, 2.0f, 3.0f}};
    std::string problem;
    const bool decoded = kelm::decodeMeshCache(data, size, mesh, problem);

    // The file reader must agree with the reader of images in memory.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kelm-fuzz-mesh-" + std::to_string(::getpid()) + ".mesh")).string();
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
        if (std::fclose(out) == 0 && written) {
            kelm::Mesh fromFile;
            fromFile.positions = {{1.0f, 2.0f, 3.0f}};
            std::string fileProblem;
            const bool read = kelm::readMeshCache(path, fromFile, fileProblem);
            // Bytes, not floats: a damaged file may hold NaNs.
            const bool samePositions =
                fromFile.positions.size() == mesh.positions.size() &&
                (mesh.positions.empty() || std::memcmp(fromFile.positions.data(), mesh.positions.data(),
                                                       mesh.positions.size() * sizeof(kelm::MeshVector)) == 0);
            if (read != decoded || fileProblem != problem || !samePositions ||
                fromFile.groups.size() != mesh.groups.size())
                __builtin_trap();
        }
        kelm::deleteFile(path);
    }

    if (!decoded) {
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
