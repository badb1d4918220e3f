/*
 * Loads a mesh through loadMesh and prints where it came from and what it holds. The report
 * decides the first lines and the exit code, and the returned mesh supplies the counts, groups and
 * materials. The counts are printed even when the OBJ could not be read.
 */
#include "tools/kelm-assets/info/mesh_info.h"

#include <cstdio>
#include <string>

#include "scene/mesh_load.h"

namespace kelm::assets {

int meshInfoMain(int argc, char** argv) {
    // argc counts the program and the subcommand, so 3 means an OBJ alone and 4 an OBJ with an
    // MTL.
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: kelm-assets mesh-info OBJ [MTL]\n");
        return 2;
    }
    const std::string obj = argv[2];
    const std::string mtl = argc == 4 ? argv[3] : "";
    kelm::MeshLoadReport report;
    const kelm::Mesh mesh = kelm::loadMesh(obj, mtl, report);

    // The cache is tested first, so objRead matters only for a mesh that did not come from it.
    if (report.fromCache)
        std::printf("%s: read from the cache %s%s\n", obj.c_str(), report.cachePath.c_str(),
                    report.cacheExtracted ? " (out of the archive)" : "");
    else if (report.objRead)
        std::printf("%s: parsed%s%s\n", obj.c_str(), report.cacheWritten ? "; cache written to " : "; no cache written",
                    report.cacheWritten ? report.cachePath.c_str() : "");
    else
        std::printf("%s: cannot be read\n", obj.c_str());
    // Said only when an MTL was named and the cache was not used. It does not change the exit
    // code.
    if (!mtl.empty() && !report.fromCache && !report.mtlRead) std::printf("%s: cannot be read\n", mtl.c_str());

    std::printf("positions %zu, normals %zu, texcoords %zu\n", mesh.positions.size(), mesh.normals.size(),
                mesh.texcoords.size());
    // Faces are stored by group, so the total has to be summed before the summary line.
    std::size_t faces = 0;
    for (const kelm::MeshGroup& g : mesh.groups) faces += g.faces.size();
    std::printf("groups %zu, faces %zu\n", mesh.groups.size(), faces);
    for (const kelm::MeshGroup& g : mesh.groups)
        std::printf("  group \"%s\" material \"%s\": %zu faces\n", g.name.c_str(), g.material.c_str(), g.faces.size());
    std::printf("materials %zu\n", mesh.materials.size());
    for (const kelm::MeshMaterial& m : mesh.materials) {
        std::printf("  material \"%s\" Kd %g %g %g Ka %g %g %g Ks %g %g %g", m.name.c_str(), m.diffuse[0], m.diffuse[1],
                    m.diffuse[2], m.ambient[0], m.ambient[1], m.ambient[2], m.specular[0], m.specular[1],
                    m.specular[2]);
        if (!m.texture.empty()) std::printf(" texture \"%s\"", m.texture.c_str());
        std::printf("\n");
    }
    // Only an OBJ that had to be read and could not be is a failure.
    return report.fromCache || report.objRead ? 0 : 1;
}

}  // namespace kelm::assets
