#include "archive/run_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/file_io.h"

namespace kelm {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

std::string pidFileIn(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder + kRunFolderPidFile : folder + "/" + kRunFolderPidFile;
}

// The folder as a user would look for it.
std::string shownFolder(const std::string& folder) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) return folder;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

std::string secondsText(std::chrono::milliseconds ms) {
    const long long tenths = (ms.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace

int runFolderHolder(const std::string& folder) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(pidFileIn(folder), bytes, 32)) return 0;
    long long pid = 0;
    std::size_t digits = 0;
    for (const std::uint8_t b : bytes) {
        if (b == '\n' && digits > 0) break;
        if (b < '0' || b > '9' || pid > INT_MAX / 10) return 0;
        pid = pid * 10 + (b - '0');
        ++digits;
    }
    return digits > 0 && pid <= INT_MAX ? static_cast<int>(pid) : 0;
}

bool RunFolderLock::acquire(const RunFolderLockDesc& desc, std::string& why) {
    release();
    const int fd = ::open(desc.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot open the run folder " + desc.folder + ": " + systemErrorText(errno);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) break;  // a file system without locks: nothing to keep apart
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const bool givingUp = desc.giveUp && desc.giveUp();
        if (waited >= desc.patience || givingUp) {
            const int other = runFolderHolder(desc.folder);
            why = std::string("another run") + (other > 0 ? " (pid " + std::to_string(other) + ")" : "") +
                  " is using the run folder " + shownFolder(desc.folder) + "; waited " + secondsText(waited) +
                  " for it to finish loading (one run at a time writes in a run folder)";
            if (givingUp) why = "waiting: " + why;
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    fd_ = fd;
    folder_ = desc.folder;
    // Only for the message of a run turned away: a folder that takes no file
    // is locked all the same.
    const std::string pid = std::to_string(::getpid()) + "\n";
    writeFileAtomically(pidFileIn(folder_), pid.data(), pid.size());
    return true;
}

void RunFolderLock::release() {
    if (fd_ < 0) return;
    // Still under the lock, so no other run has written its pid there since.
    if (runFolderHolder(folder_) == ::getpid()) ::unlink(pidFileIn(folder_).c_str());
    ::close(fd_);
    fd_ = -1;
    folder_.clear();
}

}  // namespace kelm
