#pragma once
// An archive read from a file: the open file as a source, and its parsed
// directory kept while the file stays as it was (size, times, inode), so
// extracting many members of one archive reads its headers once.
#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_reader.h"
#include "archive/rar5_directory.h"

namespace kelm::rar5 {

class ArchiveFile {
public:
    // Regular files only; never waits on a FIFO lying at the path.
    explicit ArchiveFile(const std::string& path);
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Reads the file opened, whatever lies at the path meanwhile.
    const ArchiveSource& source() const { return source_; }
    // The kept directory when the file is unchanged (and, for encrypted
    // headers, asked with the same password), else parsed now and kept.
    std::shared_ptr<const Directory> directory(const std::string& password, ArchiveError& error) const;

    struct State {
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;
        std::uint64_t inode = 0;
        bool operator==(const State&) const = default;
    };

private:
    std::string path_;
    int fd_ = -1;
    State state_;
    ArchiveSource source_;
};

}  // namespace kelm::rar5
