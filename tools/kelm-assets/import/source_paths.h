#pragma once
// Which file a path inside a source names. A downloaded model must not be a
// way to pull the user's files into a data pack, so the files a source names
// (textures, buffers, material libraries) are read only from the source's own
// folder and the folders below it, and from the one folder of --textures:
//
// - a relative path that stays inside the folder is taken as it is;
// - a path that is absolute or climbs out is taken by its file name alone,
//   beside the source (3D packages often write the artist's own absolute
//   paths), then in the --textures folder;
// - a relative path that is not there is looked for by file name the same way;
// - "file:" URIs, percent escapes and backslashes are read as the paths they
//   stand for.
//
// A file is taken only when it is a regular file whose real path (links
// followed) lies inside the folder it was found in.
#include <filesystem>
#include <string>

namespace kelm::assets::import {

struct SourceFolders {
    std::filesystem::path source;    // the source file's folder
    std::filesystem::path textures;  // --textures DIR; empty: none
};

// The folders for a source file at sourcePath, real paths, links resolved.
SourceFolders sourceFoldersFor(const std::string& sourcePath, const std::string& texturesFolder);

struct FoundFile {
    std::filesystem::path path;  // the real path to read; empty when nothing may be read
    bool byName = false;         // found by its file name alone, not at the path given
};

FoundFile findSourceFile(const SourceFolders& folders, const std::string& reference);

// The reference as a path with "/" separators: "file:" URI scheme and
// authority removed, backslashes turned, percent escapes decoded when
// decode is set.
std::string referenceAsPath(const std::string& reference, bool decode);

}  // namespace kelm::assets::import
