#pragma once
// Whole-file reading with a size bound, atomic replacement, deletion.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

bool fileExists(const std::string& path);

// Reads the whole file; false when it cannot be opened or is larger than maxBytes.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out,
                   std::size_t maxBytes = std::size_t(1) << 30);

// Writes to a temporary file beside path and renames it into place, so the old
// file stays intact when anything fails.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size);

// Deletes a file; false when nothing was deleted.
bool deleteFile(const std::string& path);

}  // namespace kelm
