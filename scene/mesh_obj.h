#pragma once
// The text side of mesh loading: the OBJ and MTL subsets the demo's meshes
// use. Unknown lines are skipped without a word; nothing here touches a file.
#include <cstddef>
#include <string_view>
#include <vector>

#include "scene/mesh.h"

namespace kelm {

// A line's keyword index in a table and the text after its first blank.
// Empty lines, "#" comments and lines of two characters or fewer give 0, as
// does a keyword the table lacks. Only a space separates (a tab does not).
struct MeshLine {
    int index = 0;
    std::string_view rest;
};
MeshLine classifyMeshLine(std::string_view line, const std::string_view* keywords, int keywordCount);

// Up to three whitespace-separated floats; the first that does not parse
// leaves itself and the ones after it at 0.
MeshVector readMeshVector(std::string_view text);

// One face from the corner tokens of an "f" line. counts are the list sizes
// read so far, for OBJ's negative (relative) indices; corners past the fourth
// are dropped.
MeshFace readMeshFace(std::string_view text, std::size_t positionCount, std::size_t texcoordCount,
                      std::size_t normalCount);

// Whole-file parses. The OBJ's mesh has no materials yet and keeps only the
// groups that received faces.
std::vector<MeshMaterial> parseMtlText(std::string_view text);
Mesh parseObjText(std::string_view text);

}  // namespace kelm
