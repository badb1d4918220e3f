/*
 * Writes a file through a POSIX descriptor under a temporary name and puts it in place with a
 * rename. create opens and locks the temporary, write, seek and readAt work on it, and commit or
 * discard ends it; from then on fd_ is -1 and those calls fail until the next create. Cleanup
 * rests on fd_ and temporary_ alone: discard closes the one and unlinks the other if set, so it
 * can be called in any state and serves the destructor and the failure paths too.
 */
#include "video/partial_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/file_io.h"

namespace kelm {

namespace {

std::string systemError(const std::string& what, int code) { return what + ": " + std::strerror(code); }

constexpr const char* kPartMark = ".part-";
constexpr const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;

std::string randomSuffix() {
    std::random_device device;
    std::string s(kSuffixLength, 'x');
    // sizeof counts the terminating zero of kLetters; the - 1 keeps it out and leaves 36
    // characters.
    for (char& c : s) c = kLetters[device() % (sizeof kLetters - 1)];
    return s;
}

// Creates FINAL.part-XXXXXX exclusively; the descriptor, or -1 with `error`.
int createTemporary(const std::string& finalPath, std::string& temporary, std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = finalPath + kPartMark + randomSuffix();
        // O_EXCL makes open fail with EEXIST when the name is taken, the one error worth another
        // random name. Others, such as a missing folder, end the attempts at once.
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            error = systemError("cannot create " + temporary, errno);
            temporary.clear();
            return -1;
        }
    }
    error = "cannot find a free temporary name beside " + finalPath;
    temporary.clear();
    return -1;
}

}  // namespace

CommitCalls systemCommitCalls() { return CommitCalls{&::fsync, &std::rename}; }

PartialFile::PartialFile() : calls_(systemCommitCalls()) {}
PartialFile::PartialFile(CommitCalls calls) : calls_(calls) {}

PartialFile::~PartialFile() { discard(); }

bool PartialFile::create(const std::string& finalPath, std::string& error) {
    // The object can be used again: a file left uncommitted by an earlier create is removed first.
    discard();
    // What lies at the name stays: a link, a FIFO or a folder is not a video
    // of an earlier render to replace.
    const PathCheck at = inspectPath(finalPath);
    if (at.kind == PathCheck::Other) {
        error = finalPath + ": " + at.why + "; refused";
        return false;
    }
    fd_ = createTemporary(finalPath, temporary_, error);
    if (fd_ < 0) return false;
    // Held while it is written, so that another render leaves it alone.
    ::flock(fd_, LOCK_EX);
    final_ = finalPath;
    return true;
}

std::vector<std::string> PartialFile::removeAbandoned(const std::string& finalPath) {
    const std::size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : finalPath.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? finalPath : finalPath.substr(slash + 1)) + kPartMark;
    std::vector<std::string> abandoned;
    for (const std::string& name : folderEntryNames(folder)) {
        // For a.mp4 the prefix a.mp4.part- has 11 characters, so only names of 17 qualify, and the
        // last six must come from kLetters. A file called a.mp4.part-backup2 is therefore left
        // alone.
        if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find_first_not_of(kLetters, prefix.size()) != std::string::npos) continue;
        abandoned.push_back(slash == std::string::npos ? name : folder + name);
    }
    // A render still writing one holds its lock.
    return removeUnlockedFiles(abandoned);
}

bool PartialFile::write(const std::uint8_t* data, std::size_t size, std::string& error) {
    if (fd_ < 0) {
        error = "the file is not open";
        return false;
    }
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop goes on with the rest. A signal
        // before any byte was written means another try, and a result of 0, which sets no errno,
        // is told as a full disk.
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = systemError("cannot write " + temporary_, n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t PartialFile::seek(std::int64_t offset, int whence, std::string& error) {
    const off_t at = fd_ < 0 ? -1 : ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) error = systemError("cannot seek in " + temporary_, fd_ < 0 ? EBADF : errno);
    return at;
}

std::int64_t PartialFile::readAt(std::int64_t offset, std::uint8_t* data, std::size_t size, std::string& error) {
    for (;;) {
        // pread leaves the descriptor's position alone, so writing goes on where it was. The count
        // may be less than size.
        const ssize_t n = fd_ < 0 ? -1 : ::pread(fd_, data, size, static_cast<off_t>(offset));
        if (n < 0 && fd_ >= 0 && errno == EINTR) continue;
        if (n < 0) error = systemError("cannot read back " + temporary_, fd_ < 0 ? EBADF : errno);
        return n;
    }
}

std::int64_t PartialFile::size() {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? st.st_size : -1;
}

bool PartialFile::commit(std::string& error) {
    if (fd_ < 0) {
        error = "the file is not open";
        return false;
    }
    // A full disk may only show when the data reach it.
    if (calls_.sync(fd_) != 0) {
        error = systemError("cannot write " + temporary_, errno);
        discard();
        return false;
    }
    const int fd = fd_;
    // Cleared before close, so that discard after a failed close does not close the same
    // descriptor number again.
    fd_ = -1;
    if (::close(fd) != 0) {
        error = systemError("cannot write " + temporary_, errno);
        discard();
        return false;
    }
    // Comes last, with the data synced and the descriptor closed: a failure in any earlier step
    // leaves what was at the final name untouched.
    if (calls_.rename(temporary_.c_str(), final_.c_str()) != 0) {
        error = systemError("cannot rename " + temporary_ + " to " + final_, errno);
        discard();
        return false;
    }
    // The temporary name is gone after the rename; left set, the destructor's discard would try to
    // unlink it.
    temporary_.clear();
    return true;
}

void PartialFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool PartialFile::canCreateBeside(const std::string& finalPath, std::string& error) {
    // Its destructor removes the temporary on return, whatever the result. The checks are those of
    // create, so a folder or a link at finalPath gives false as well.
    PartialFile trial;
    return trial.create(finalPath, error);
}

}  // namespace kelm
