#pragma once
// One source in memory to one scene file in memory: the source's bytes are
// checked (import/source_checks.h), Assimp reads them, reaching the files
// they name only through the path rule (import/source_paths.h), every number
// is checked again, and the scene file is built and read back. Nothing is
// written; on failure the result holds the reason and nothing else.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/kelm-assets/import/import_parts.h"

namespace kelm::assets::import {

struct ImportDesc {
    std::string sourcePath;        // as given: in messages, and its extension names the format
    std::string textureFolder;     // the texture folder's name beside the scene file (the scene file's stem)
    std::string texturesFolder;    // --textures DIR; empty: none
    double fps = 24.0;             // transform keys a second
    float scale = 1.0f;            // every length times this (on top of an FBX file's unit)
    bool readNamedFiles = true;    // false: nothing but the source's bytes is read
};

struct ImportResult {
    bool ok = false;
    std::string error;                 // one line, when not ok
    std::vector<std::uint8_t> scene;   // the scene file
    std::vector<OutputFile> textures;  // the texture folder's files
    std::vector<std::string> notes;    // what the scene file does not carry, one line per kind
    std::string summary;               // what the scene holds: counts and length
};

// The largest source read.
constexpr std::size_t kSourceMaxBytes = std::size_t(2) << 30;

ImportResult importScene(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes, const ImportDesc& desc);

}  // namespace kelm::assets::import
