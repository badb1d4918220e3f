#pragma once
// The scene file (".kelm"): little-endian, no header. A u32 object count and the
// object blocks (three 256-byte names, transform keys of 41 bytes, vertex frames,
// indices), a u32 material count and 546-byte materials, a u32 camera key count
// and 56-byte keys, two u32 light key counts and the 32-byte keys of each track.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace kelm {

constexpr std::size_t kSceneNameBytes = 256;
constexpr std::size_t kSceneObjectKeyBytes = 41;
constexpr std::size_t kSceneMaterialBytes = 546;
constexpr std::size_t kSceneCameraKeyBytes = 56;
constexpr std::size_t kSceneLightKeyBytes = 32;
// Far above any exported set; a larger file is refused before it is read.
constexpr std::size_t kSceneFileMaxBytes = std::size_t(512) << 20;

// Reads a scene through protected access and deletes an extracted copy. A file
// that cannot be read or is damaged is reported on the debug output with its
// name and the problem, and gives an empty scene.
Scene readScene(const std::string& path);

// The same for a scene that is shown already and is read again: nothing is
// reported, scene is set only when the file reads, and problem says why not.
bool readSceneFile(const std::string& path, Scene& scene, std::string& problem);

// The same on a file image in memory: true with the content filled, or false
// with the problem named and content untouched.
bool parseScene(const std::uint8_t* data, std::size_t size, SceneContent& content, std::string& problem);

// Links children (by parent name, never an object to itself) and materials (by
// name, the last match wins) and wraps the content as a Scene.
Scene linkScene(SceneContent&& content);

// The file image of a scene's content, as parseScene reads it.
std::vector<std::uint8_t> encodeScene(const SceneContent& content);

}  // namespace kelm
