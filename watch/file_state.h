#pragma once
// What lies at a path, as far as telling whether a file changed since it was
// read: a regular file's identity, size and modification time, or that it is
// missing or something else (a link, a FIFO, a folder) with the words for it.
// Nothing is followed: a link is itself, never what it points to.
#include <cstdint>
#include <string>

namespace kelm {

struct FileState {
    enum class Kind { Missing, Regular, Other };
    Kind kind = Kind::Missing;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::string why;  // Other: "a symbolic link, not a regular file", ...

    // The same file as it was: kind, identity, size and time alike.
    bool sameAs(const FileState& other) const {
        return kind == other.kind && device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs;
    }
};

FileState fileStateOf(const std::string& path);

}  // namespace kelm
