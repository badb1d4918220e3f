#pragma once
// loadMesh with an account of what it did, for tools that report on a mesh.
#include <string>

#include "scene/mesh.h"

namespace kelm {

// OBJ and MTL files above this size are refused: no real mesh comes near it,
// and the parsed lists grow to many times the text.
constexpr std::size_t kMeshTextMaxBytes = std::size_t(256) << 20;
// A cache is at most this large (the 32-bit counts allow far more).
constexpr std::size_t kMeshCacheMaxBytes = std::size_t(1) << 30;

struct MeshLoadReport {
    std::string cachePath;
    bool fromCache = false;      // the mesh came from the cache
    bool cacheExtracted = false; // the cache came out of the archive (and was removed again)
    bool cacheBroken = false;    // a cache lay there but could not be used
    bool objRead = false;        // the OBJ file was parsed
    bool mtlRead = false;        // the MTL file was parsed
    bool cacheWritten = false;   // a new cache was written after the parse
};

Mesh loadMesh(const std::string& objPath, const std::string& mtlPath, MeshLoadReport& report);

// The mesh of a layer that shows it, read again because `changed` (its OBJ
// or MTL file, or its cache) changed on disk. A changed cache is read as it
// lies (the archive's, once the one on disk has gone); a changed OBJ or MTL
// file is parsed and its cache written anew, so that the next start shows
// the same. False, with problem set and mesh left alone, when it does not
// read or holds no faces. Nothing is reported.
bool loadMeshAgain(const std::string& objPath, const std::string& mtlPath, const std::string& changed, Mesh& mesh,
                   MeshLoadReport& report, std::string& problem);

// Reads a cache file as it lies, without the archive; false with problem set
// when it cannot be opened or is damaged (mesh is then left alone).
bool readMeshCache(const std::string& path, Mesh& mesh, std::string& problem);

}  // namespace kelm
