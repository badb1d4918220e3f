/*
 * Takes one lstat of a path and sorts the outcome into missing, regular or other, asking for words
 * only when it is not a regular file.
 */
#include "watch/file_state.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/file_io.h"

namespace kelm {

FileState fileStateOf(const std::string& path) {
    FileState state;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // A missing name or a parent that is not a folder leaves the default Missing; other
        // failures become Other, so an unreadable path is not taken for a deleted one.
        if (errno != ENOENT && errno != ENOTDIR) {
            state.kind = FileState::Kind::Other;
            state.why = systemErrorText(errno);
        }
        return state;
    }
    state.device = static_cast<std::uint64_t>(st.st_dev);
    state.inode = static_cast<std::uint64_t>(st.st_ino);
    state.size = static_cast<std::uint64_t>(st.st_size);
    state.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
        state.kind = FileState::Kind::Regular;
        return state;
    }
    state.kind = FileState::Kind::Other;
    state.why = inspectPath(path).why;
    return state;
}

}  // namespace kelm
