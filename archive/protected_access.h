#pragma once
// Puts the archive's copy of a data file on disk at the very path the caller
// opens, unless a file already lies there. The caller deletes what was extracted.
#include <string>

namespace kelm {

struct ProtectedAccessResult {
    bool openable = false;  // the file at path opens with the caller's mode
    bool extracted = false; // this call wrote the archive's copy to path
};

// The archive every data file comes from.
constexpr const char* kDataArchivePath = "data/data.rar";

ProtectedAccessResult protectedAccess(const std::string& path, const char* openMode);

}  // namespace kelm
