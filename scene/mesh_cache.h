#pragma once
// The binary mesh cache: three u32 counts, the position, normal and texcoord
// lists (3 x f32 each), a u32 group count and the groups (name and material in
// zero-filled 256-byte fields, a u32 face count, 52-byte faces), a u32
// material count and 548-byte materials (name, texture, then diffuse, ambient
// and specular). Little-endian, no header.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/mesh.h"

namespace kelm {

constexpr std::size_t kMeshCacheNameBytes = 256;
constexpr std::size_t kMeshCacheFaceBytes = 52;
constexpr std::size_t kMeshCacheMaterialBytes = 548;

// False when a name cannot be stored (256 bytes or more, or a zero byte in
// it); problem then names it and out is left empty.
bool encodeMeshCache(const Mesh& mesh, std::vector<std::uint8_t>& out, std::string& problem);

// Checks the whole image first: counts that overrun the data, a name field
// without its zero byte or bytes after the last material make it fail with
// problem set, and mesh is then left as it was.
bool decodeMeshCache(const std::uint8_t* data, std::size_t size, Mesh& mesh, std::string& problem);

// The same checks while reading size bytes from an open file straight into
// the lists: one block read per list and per group's faces.
bool readMeshCacheFile(std::FILE* file, std::size_t size, Mesh& mesh, std::string& problem);

}  // namespace kelm
