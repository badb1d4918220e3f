/*
 * Opens, reads, replaces and cleans up files while refusing whatever is not a regular file.
 * Reading resolves the path, opens it without following a link or waiting, then checks the
 * descriptor itself, and the stream and whole-file readers build on that one opener. Writing goes
 * through a locked temporary file beside the target and a rename. The cleanup functions recognise
 * such leftovers by name and use the same lock to tell abandoned files from ones still being
 * written.
 */
#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/run_folder.h"

namespace kelm {

namespace {

// Shared by createFileBeside, which builds names with it, and isTemporaryName, which recognises
// them; if the two disagreed, leftovers would never be found.
constexpr const char* kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporarySuffixLength = 6;  // mkstemp's XXXXXX

// The link case can only come from an lstat result, since fstat on an open descriptor reports what
// was opened.
const char* kindText(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link, not a regular file";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe), not a regular file";
    if (S_ISDIR(mode)) return "a folder, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    return "not a regular file";
}

// Accepts a non-empty base name, the mark and exactly six letters or digits. For "save.tmp-a1B2c3"
// the mark is at 4, the suffix starts at 9 and 15 - 9 = 6, so it matches; ".tmp-a1B2c3" has no
// base name and does not.
bool isTemporaryName(const std::string& name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) return false;
    const std::size_t start = mark + std::strlen(kTemporaryMark);
    if (name.size() - start != kTemporarySuffixLength) return false;
    for (std::size_t i = start; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace

bool fileExists(const std::string& path) {
    struct stat st {};
    // lstat looks at the name itself, so a link to a regular file counts as absent, in line with
    // openRegularFile refusing it.
    return ::lstat(readablePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

PathCheck inspectPath(const std::string& path) {
    PathCheck check;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // Only ENOENT leaves the kind at Missing; another failure, such as a folder that may not
        // be searched, becomes Other with the system's text.
        if (errno != ENOENT) {
            check.kind = PathCheck::Other;
            check.why = systemErrorText(errno);
        }
        return check;
    }
    if (S_ISREG(st.st_mode)) {
        check.kind = PathCheck::RegularFile;
        return check;
    }
    check.kind = PathCheck::Other;
    check.why = kindText(st.st_mode);
    return check;
}

std::string systemErrorText(int error) {
    // The returned std::string copies the text before this buffer goes out of scope.
    char buffer[256];
    // The GNU variant returns the text, which may or may not be in the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

int openRegularFile(const std::string& requested, std::string* why) {
    const std::string path = readablePath(requested);
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the fstat check
    // below can reject it instead of the program hanging here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because the calls made while building the message may change errno.
        const int error = errno;
        if (why) {
            // O_NOFOLLOW reports a link as a loop; say what it is.
            const PathCheck check = error == ELOOP ? inspectPath(path) : PathCheck{};
            *why = check.kind == PathCheck::Other ? check.why : systemErrorText(error);
        }
        return -1;
    }
    // Checks the opened descriptor rather than the path, so the answer holds even if the name is
    // replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why) *why = kindText(st.st_mode);
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait; clear the flag all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller owns the descriptor and must close it.
    return fd;
}

std::FILE* openRegularFileStream(const std::string& path, std::string* why) {
    const int fd = openRegularFile(path, why);
    if (fd < 0) return nullptr;
    // On success the stream takes over the descriptor and fclose closes it; on failure it is still
    // ours to close.
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        if (why) *why = systemErrorText(errno);
        ::close(fd);
    }
    return f;
}

std::FILE* createRegularFileStream(const std::string& path, std::string* why) {
    // The mode applies only to a newly created file and is narrowed by the umask; an existing file
    // keeps its permissions and is emptied.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        if (why) {
            // Looked up after any failure, as a folder or a FIFO without a reader fails the open
            // with codes that explain less than the kind does.
            const PathCheck check = inspectPath(path);
            *why = check.kind == PathCheck::Other ? check.why : systemErrorText(error);
        }
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why) *why = kindText(st.st_mode);
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        if (why) *why = systemErrorText(errno);
        ::close(fd);
    }
    return f;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
    out.clear();
    std::FILE* f = openRegularFileStream(path);
    if (!f) return false;
    // Read in chunks rather than trusting the reported size, so a file that
    // grows while it is read still stops at maxBytes.
    std::uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        // out.size() never exceeds maxBytes, so the subtraction cannot wrap. With maxBytes 100000,
        // a first chunk of 65536 leaves 34464, and a second of 40000 fails; a file of exactly
        // maxBytes passes.
        if (n > maxBytes - out.size()) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
        // A short count means end of file or a read error, and ferror tells which. A file of
        // exactly 65536 bytes takes a second read that returns 0.
        if (n < sizeof chunk) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

namespace {

// What lies at the name: a link, a FIFO or a folder is refused; a path that
// cannot be looked at fails when the file beside it is made, with the reason.
bool refusedAtName(const std::string& path, std::string& why) {
    struct stat st {};
    // A name that does not exist yet passes, which lets a first save through.
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
    why = std::string(kindText(st.st_mode)) + "; refused";
    return true;
}

// The new file beside path, created exclusively; -1 with the reason.
int createFileBeside(const std::string& path, std::string& temp, std::string& why) {
    // The same folder keeps the rename within one file system; mkostemp overwrites the six X
    // characters in place, so temp then holds the real name.
    temp = path + kTemporaryMark + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) why = "cannot create a file beside it: " + systemErrorText(errno);
    return fd;
}

}  // namespace

bool canWriteFileAtomically(const std::string& path, std::string& why) {
    if (refusedAtName(path, why)) return false;
    std::string temp;
    const int fd = createFileBeside(path, temp, why);
    if (fd < 0) return false;
    ::unlink(temp.c_str());
    ::close(fd);
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, const AtomicWrite& how) {
    auto fail = [&](const std::string& why) {
        if (how.why) *how.why = why;
        return false;
    };
    std::string reason;
    if (refusedAtName(path, reason)) return fail(reason);
    std::string temp;
    const int fd = createFileBeside(path, temp, reason);
    if (fd < 0) return fail(reason);
    // Held until the file is renamed or removed: another run starting now
    // leaves a temporary file that is locked alone.
    ::flock(fd, LOCK_EX);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t written = 0;
    int error = 0;
    // write may accept only part of the data, so the loop resumes after the bytes already taken. A
    // size of 0 skips it and produces an empty file.
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file private to its owner; give it the usual mode.
    ::fchmod(fd, 0644);
    // Synced before the rename, so a failed sync still prevents the new file from taking the name.
    if (written == size && how.durability == Durability::Synced && ::fsync(fd) != 0) error = errno;
    // Renamed over whatever lies there by now, which never follows a link.
    if (written != size || error != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        // Keeps an earlier write or sync error; otherwise the rename failed, and its errno must be
        // read before unlink and close can change it.
        if (error == 0) error = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        return fail(systemErrorText(error));
    }
    if (::close(fd) != 0) return fail(systemErrorText(errno));
    return true;
}

std::vector<std::string> folderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> removeUnlockedFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> removed;
    for (const std::string& path : paths) {
        const int fd = openRegularFile(path);
        if (fd < 0) continue;
        // Taken without waiting: a lock held through another open of the file, even in this
        // process, makes flock fail and the file is left alone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0) removed.push_back(path);
        ::close(fd);
    }
    return removed;
}

std::vector<std::string> removeLeftoverTemporaryFiles(const std::string& folder) {
    // Both "saves" and "saves/" give "saves/name".
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> temporaries;
    for (const std::string& name : folderEntryNames(folder))
        if (isTemporaryName(name)) temporaries.push_back(prefix + name);
    return removeUnlockedFiles(temporaries);
}

bool deleteFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports failure without throwing; a missing file and a failed
    // removal both give false.
    return std::filesystem::remove(path, ec);
}

}  // namespace kelm
