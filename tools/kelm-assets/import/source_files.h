#pragma once
// What Assimp may open while it reads a source: the source itself, from bytes
// already read and checked, and the files the source names (buffers, material
// libraries), found by the path rule of source_paths.h. Nothing is written and
// nothing else is opened; every file is read whole, up to a bound, from a
// regular file, so a FIFO cannot hold the import.
#include <assimp/IOSystem.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/kelm-assets/import/source_paths.h"

namespace kelm::assets::import {

// The largest file a source may name.
constexpr std::size_t kSourceFileMaxBytes = std::size_t(1) << 30;

class SourceFileSystem : public Assimp::IOSystem {
public:
    // folders null: the source's bytes are all there is (the fuzzer).
    SourceFileSystem(std::string sourcePath, std::shared_ptr<const std::vector<std::uint8_t>> sourceBytes,
                     const SourceFolders* folders);

    bool Exists(const char* path) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode) override;
    void Close(Assimp::IOStream* stream) override;

    // The names of files found by file name alone, not where the source said.
    const std::vector<std::string>& foundByName() const { return byName_; }

private:
    // The reference a path Assimp asks for stands for: Assimp puts the
    // source's folder in front of what the source says.
    std::string referenceOf(const std::string& path) const;

    std::string sourcePath_;
    std::string sourcePrefix_;  // the source path up to its last '/'
    std::shared_ptr<const std::vector<std::uint8_t>> sourceBytes_;
    const SourceFolders* folders_;
    std::vector<std::string> byName_;
};

}  // namespace kelm::assets::import
