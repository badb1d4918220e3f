/*
 * Compares a file with the archive's member by holding both in memory whole, so the size limit
 * bounds what the disk side can cost.
 */
#include "reload/archive_copies.h"

#include <cstdint>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/protected_access.h"
#include "platform/file_io.h"

namespace kelm {

namespace {

// Far above any data file of the demo.
constexpr std::size_t kComparedMaxBytes = std::size_t(512) << 20;

}  // namespace

bool DataArchiveCopies::holdsArchiveCopy(const std::string& path) {
    std::vector<std::uint8_t> onDisk;
    // The disk file goes first: when it cannot be read, the archive is not touched.
    if (!readWholeFile(path, onDisk, kComparedMaxBytes)) return false;
    std::vector<std::uint8_t> member;
    if (extractArchiveMember(kDataArchivePath, path, archivePassword(), member) != ArchiveError::None) return false;
    return member == onDisk;
}

}  // namespace kelm
