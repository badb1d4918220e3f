#include "archive/protected_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/extraction_journal.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/run_folder.h"
#include "platform/run_failures.h"

namespace kelm {

namespace {

constexpr std::size_t kMaxPathBytes = 1023;

// open(2) flags for an fopen mode; -1 for a mode fopen would refuse too.
int openFlags(const char* mode) {
    if (!mode) return -1;
    const bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': return update ? O_RDWR : O_RDONLY;
    // The open test is a real open: "w" empties a file that lies there, and both "w" and "a"
    // create one that does not.
    case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
    }
}

// The open test with the caller's mode, never through a link and never
// waiting for the other end of a FIFO.
bool opensWithMode(const std::string& path, const char* mode, std::string& why) {
    const int flags = openFlags(mode);
    if (flags < 0) {
        why = "open mode \"" + std::string(mode ? mode : "") + "\" is not one of r, w, a";
        return false;
    }
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        // errno is saved first because inspectPath makes calls of its own. Its wording is
        // preferred for links, FIFOs and the like, where the bare open error would say little.
        const int error = errno;
        const PathCheck check = inspectPath(path);
        why = check.kind == PathCheck::Other ? check.why : systemErrorText(error);
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) why = inspectPath(path).why;
    return regular;
}

// The result need not be unique: writeCopy opens the name with O_EXCL and draws again on a clash.
// The -1 keeps the terminating NUL of letters out of the draw.
std::string randomSuffix() {
    static std::mt19937_64 generator{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, 'a');
    for (char& c : s) c = letters[generator() % (sizeof letters - 1)];
    return s;
}

// Gives the finished copy its name unless something lies there by now: a
// second link to the file, so that its first name stays beside it as the
// mark of a copy. A file system without hard links gets it renamed instead,
// without a mark. `mark` is emptied then.
bool moveIntoPlace(const std::string& temp, const std::string& path, std::string& mark, std::string& why) {
    if (::link(temp.c_str(), path.c_str()) == 0) return true;
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            mark.clear();
            return true;
        }
    }
    why = errno == EEXIST ? "another file appeared at the path meanwhile" : systemErrorText(errno);
    return false;
}

// Writes the archive's copy to a new file created beside path, journalled as
// soon as it exists and once it is whole, then gives it its name.
bool writeCopy(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& why) {
    std::string temp;
    std::string mark;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        mark = randomSuffix();
        temp = extractionMarkOf(path, mark);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            why = systemErrorText(errno);
            return false;
        }
    }
    if (fd < 0) {
        why = "no free name for a temporary file";
        return false;
    }
    FileIdentity created;
    bool ok = identityOfOpenFile(fd, created);
    if (!ok) why = systemErrorText(errno);
    if (ok && !journalTemporaryFile(temp, created, why)) ok = false;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? systemErrorText(errno) : "nothing could be written";
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    FileIdentity identity;
    if (ok && !identityOfOpenFile(fd, identity)) {
        why = systemErrorText(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = systemErrorText(errno);
        ok = false;
    }
    if (ok && !journalCopy(path, identity, mark, why)) ok = false;
    if (ok && !moveIntoPlace(temp, path, mark, why)) {
        journalCopyGone(path);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Renamed without a mark: the journal says so, so that no later run takes
    // the file for one of this program's.
    if (mark.empty()) journalCopy(path, identity, mark, why);
    return true;
}

}  // namespace

ProtectedAccessResult protectedAccess(const std::string& requested, const char* openMode) {
    ProtectedAccessResult result;
    const std::string path = requested.substr(0, kMaxPathBytes);
    // A failure of the run folder or the archive, as opposed to a member that
    // is simply not there.
    bool failed = false;
    std::string problem;

    // A reading finds what the run folder lacks in the installed data beneath
    // it (run_folder.h); a writing mode only ever opens the run folder's path.
    const bool reading = openMode && openMode[0] == 'r' && !std::strchr(openMode, '+');
    const std::string readable = reading ? readablePath(path) : path;
    const PathCheck at = inspectPath(readable);
    if (at.kind == PathCheck::Other) {
        problem = at.why + "; refused";
        failed = true;
    } else if (at.kind == PathCheck::Missing) {
        std::vector<std::uint8_t> bytes;
        const ArchiveError error = extractArchiveMember(kDataArchivePath, path, archivePassword(), bytes);
        if (error == ArchiveError::None) {
            std::string why;
            if (!staysInsideRunFolder(path)) {
                problem = "outside the run folder; the archive's copy is not written there";
                failed = true;
            } else if (writeCopy(path, bytes, why)) {
                result.extracted = true;
            } else {
                problem = "the archive's copy could not be written: " + why;
                failed = true;
            }
        } else if (error == ArchiveError::MemberNotFound) {
            problem = std::string("not on disk and not in ") + kDataArchivePath;
        } else if (error == ArchiveError::CannotOpen &&
                   inspectPath(readablePath(kDataArchivePath)).kind == PathCheck::Missing) {
            problem = std::string("not on disk, and there is no ") + kDataArchivePath;
        } else {
            std::string why = archiveErrorText(error);
            if (error == ArchiveError::CannotOpen) {
                const int fd = openRegularFile(kDataArchivePath, &why);
                if (fd >= 0) ::close(fd);
            }
            problem = std::string("archive ") + kDataArchivePath + ": " + why;
            failed = true;
        }
    }

    if (!failed) {
        std::string why;
        if (opensWithMode(readable, openMode, why)) {
            result.openable = true;
            problem.clear();
        } else if (problem.empty() || at.kind == PathCheck::RegularFile || result.extracted) {
            // A file that lies there (or was just written) and does not open.
            problem = why;
            failed = true;
        }
    }
    if (!result.openable) result.problem = problem;

    debugOutput("Protected Access: " + path + (result.openable ? " --- VALID\n" : " --- ERROR\n"));
    if (failed) reportFileFailure(path, path + ": " + problem + "\n");
    result.failureReported = failed;
    return result;
}

void reportUnavailable(const std::string& path, const ProtectedAccessResult& access, const std::string& subject) {
    if (access.openable || access.failureReported) return;
    const std::string shown = path.substr(0, kMaxPathBytes);
    const std::string problem = access.problem.empty() ? "cannot be opened" : access.problem;
    reportFileFailure(shown, subject.empty() ? shown + ": " + problem + "\n"
                                             : subject + shown + ": cannot be opened (" + problem + ")\n");
}

bool deleteExtractedCopy(const std::string& requested) {
    const std::string path = requested.substr(0, kMaxPathBytes);
    FileIdentity recorded;
    std::string mark;
    if (!journalledCopy(path, recorded, mark)) return false;
    const bool deleted = deleteJournalledCopy(path, recorded, mark);
    journalCopyGone(path);
    return deleted;
}

}  // namespace kelm
