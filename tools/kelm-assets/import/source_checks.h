#pragma once
// Checks on a source before and after Assimp reads it. Before: the parts of
// a file that Assimp's readers take on trust or walk by recursion, so that a
// damaged or hostile file is refused with a reason instead of crashing the
// library: a glb container's lengths, a glTF document (gltf_document.h), the
// nesting of XML and ASCII FBX.
// After: every number the scene file takes from the source is finite, and the
// hierarchy that Assimp built is not too deep.
#include <assimp/scene.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::assets::import {

// Levels of a node hierarchy; a deeper one is refused.
constexpr std::size_t kMaxHierarchyDepth = 10000;

// The source's file name extension in lower case, with its dot (".glb").
std::string extensionOf(const std::string& path);

// A glb file's container: its header's length is the file's, its chunks lie
// within it and the first is the JSON document, which json is set to.
bool checkGlbContainer(const std::vector<std::uint8_t>& bytes, std::string_view& json, std::string& problem);

// Every check that applies to a source of that extension before Assimp
// reads it.
bool checkSourceBytes(const std::string& extension, const std::vector<std::uint8_t>& bytes, std::string& problem);

// "7.5" for a binary FBX file of version 7500, empty for anything else.
std::string binaryFbxVersion(const std::vector<std::uint8_t>& bytes);

// Positions, normals, texture coordinates, morph targets, node transforms,
// animation key times and values, cameras and lights: false, naming the
// first mesh, node, camera or light with a number that is NaN or infinite,
// the kind of number and which.
bool checkFiniteNumbers(const aiScene& scene, std::string& problem);

bool checkHierarchyDepth(const aiNode& root, std::string& problem);

}  // namespace kelm::assets::import
