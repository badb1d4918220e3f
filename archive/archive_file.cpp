/*
 * Opens an archive as a byte source and keeps parsed directories in one table for the process,
 * keyed by path. The constructor takes the file's size, times and inode from the open descriptor;
 * directory() compares them with the kept entry and parses again when they differ. One mutex
 * guards the table between threads.
 */
#include "archive/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/run_folder.h"

namespace kelm::rar5 {

namespace {

struct CacheEntry {
    ArchiveFile::State state;
    std::string password;  // only for archives whose headers are encrypted
    std::shared_ptr<const Directory> directory;
};

std::map<std::string, CacheEntry>& cache() {
    static std::map<std::string, CacheEntry> entries;
    return entries;
}
// The loading phase's image thread reads the archive beside the main thread.
std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}
constexpr std::size_t kCachedArchives = 16;

// Reads exactly `size` bytes at `offset`; false on a short read.
bool readAt(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

ArchiveFile::ArchiveFile(const std::string& path) : path_(path) {
    const int fd = ::open(readablePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    state_.size = static_cast<std::uint64_t>(st.st_size);
    state_.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state_.ctimeNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    state_.inode = st.st_ino;
    source_.size = state_.size;
    // The reader uses the descriptor directly, so a copy of this source works no longer than the
    // ArchiveFile lives. After a failed open it stays unset.
    source_.read = [fd](std::uint64_t offset, std::uint8_t* out, std::size_t size) {
        return readAt(fd, offset, out, size);
    };
}

ArchiveFile::~ArchiveFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<const Directory> ArchiveFile::directory(const std::string& password, ArchiveError& error) const {
    error = ArchiveError::None;
    // Held through the parse as well, so a second thread asking for the same archive waits and
    // finds the directory the first one kept.
    const std::lock_guard<std::mutex> lock(cacheMutex());
    auto& entries = cache();
    auto it = entries.find(path_);
    if (it != entries.end() && it->second.state == state_ &&
        (!it->second.directory->headersEncrypted || it->second.password == password))
        return it->second.directory;

    auto dir = readDirectory(source_, password, ArchiveReadOptions{}, error);
    if (!dir) return nullptr;
    // At 16 entries the whole table is emptied; directories already handed out live on through
    // their shared pointers.
    if (entries.size() >= kCachedArchives) entries.clear();
    CacheEntry& entry = entries[path_];
    entry.state = state_;
    // Plain headers keep no password, since the check above then ignores it.
    entry.password = dir->headersEncrypted ? password : std::string();
    entry.directory = dir;
    return dir;
}

}  // namespace kelm::rar5
