#pragma once
// The parsed directory of one RAR5 archive: every file member with where its
// data lies and how it is protected.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

namespace kelm::rar5 {

struct MemberCrypt {
    bool present = false;
    bool hasCheck = false;
    bool useMac = false;
    int kdfCount = 0;
    std::array<std::uint8_t, 16> salt{};
    std::array<std::uint8_t, 16> iv{};
    std::array<std::uint8_t, 8> check{};
};

struct MemberEntry {
    std::string name;
    std::string folded;  // for lookup
    std::uint64_t size = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t method = 0;
    bool directory = false;
    bool hasCrc = false;
    std::uint32_t crc = 0;
    bool hasBlake2 = false;
    std::array<std::uint8_t, 32> blake2{};
    MemberCrypt crypt;
    // A hard link or file copy names another member from the archive root, a
    // symbolic link from its own folder; junctions and split data cannot be extracted.
    bool redirect = false;
    bool redirectRelative = false;
    std::string redirectTarget;
    bool unsupported = false;
};

struct Directory {
    std::vector<MemberEntry> members;
    bool headersEncrypted = false;
    // The first problem met while scanning; members read before it stay usable.
    ArchiveError scanError = ArchiveError::None;
};

// Parses the whole directory of the archive in `source`. Null, with `error`
// set, when it cannot be read or holds no RAR5 signature; any later problem is
// the scan error.
std::shared_ptr<const Directory> readDirectory(const ArchiveSource& source, const std::string& password,
                                               const ArchiveReadOptions& options, ArchiveError& error);

}  // namespace kelm::rar5
