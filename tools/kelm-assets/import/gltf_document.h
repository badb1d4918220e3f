#pragma once
// A glTF 2.0 document checked before Assimp reads it. Assimp's glTF reader
// follows indices and reads required properties without looking, so a
// damaged or hostile document could crash it: here the whole document is
// read (valid JSON, an object at the top, nested no deeper than
// kMaxJsonDepth, no more than kMaxJsonValues values), then every property a
// reader relies on is checked: the required ones are there and of their
// type, every index names something that exists, buffer views lie within
// their buffers and accessors within their views, data URIs are well
// formed, and the nodes form trees (one parent at most, none its own
// ancestor) of at most kMaxHierarchyDepth levels.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelm::assets::import {

constexpr std::size_t kMaxJsonDepth = 256;
constexpr std::size_t kMaxJsonValues = std::size_t(4) << 20;
// Nodes of a glTF document; a scene file holds fewer objects than this.
constexpr std::size_t kMaxGltfNodes = std::size_t(1) << 20;

// False with a reason ("accessor 4 names bufferView 9, and there are 8").
bool checkGltfDocument(std::string_view json, std::string& problem);

}  // namespace kelm::assets::import
