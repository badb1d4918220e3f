/*
 * Holds the run folder by keeping a descriptor on the folder open with an exclusive flock on it.
 * acquire polls for that lock and, after each refusal, reads the holder's pid file to decide
 * whether waiting makes sense and whom to name. The pid file never grants the folder: it can only
 * end the wait early and word the message. note writes it and release removes it, and both do
 * nothing unless fd_ is open.
 */
#include "archive/run_folder_lock.h"

#include <fcntl.h>
#include <signal.h>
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

// An empty folder gives the bare file name, and "runs/" gives "runs/kelm-run.pid" without a
// doubled slash.
std::string pidFileIn(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder + kRunFolderPidFile : folder + "/" + kRunFolderPidFile;
}

// The folder as a user would look for it.
std::string shownFolder(const std::string& folder) {
    // With a null buffer realpath allocates the result, hence the free below; when it fails, the
    // folder is shown as it was given.
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) return folder;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

std::string secondsText(std::chrono::milliseconds ms) {
    // Rounds to the nearest tenth: 1234 ms gives 12 and "1.2 s", 1960 ms gives 20 and "2 s".
    const long long tenths = (ms.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

constexpr const char* kEditing = "editing";

// "PID\n" and, from an editor past its loading, "editing\n".
bool readHolder(const std::string& folder, int& pid, RunFolderUse& use) {
    // Set before anything can fail, because the callers here ignore the result and rely on pid 0
    // and Loading when the note is missing or malformed.
    pid = 0;
    use = RunFolderUse::Loading;
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(pidFileIn(folder), bytes, 64)) return false;
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t end = text.find('\n');
    // The pid needs a finished line of one to ten characters. Ten digits are enough for INT_MAX
    // and cannot overflow the long long; a larger ten-digit number is turned down after the loop.
    if (end == 0 || end == std::string::npos || end > 10) return false;
    long long value = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value > INT_MAX) return false;
    pid = static_cast<int>(value);
    // The whole rest must match: "412\nediting" without its last newline still counts as Loading.
    if (text.compare(end + 1, std::string::npos, std::string(kEditing) + "\n") == 0) use = RunFolderUse::Editing;
    return true;
}

}  // namespace

int runFolderHolder(const std::string& folder) {
    int pid = 0;
    RunFolderUse use = RunFolderUse::Loading;
    readHolder(folder, pid, use);
    return pid;
}

RunFolderUse runFolderHolderUse(const std::string& folder) {
    int pid = 0;
    RunFolderUse use = RunFolderUse::Loading;
    readHolder(folder, pid, use);
    return use;
}

bool RunFolderLock::acquire(const RunFolderLockDesc& desc, std::string& why) {
    // A second open of the same folder has its own flock, which would conflict with one this
    // object still held, so acquire would wait for itself. An earlier lock is therefore gone even
    // if this call fails.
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
        // Asked only after a failed try, so a free folder is taken whatever giveUp would say.
        const bool givingUp = desc.giveUp && desc.giveUp();
        int other = 0;
        RunFolderUse use = RunFolderUse::Loading;
        // Read again on each round, since the holder may change, or go from loading to editing,
        // during the wait.
        readHolder(desc.folder, other, use);
        // An editor's note outlives it when it is killed: a live one only.
        const bool editor = use == RunFolderUse::Editing && other > 0 && (::kill(other, 0) == 0 || errno == EPERM);
        if (waited >= desc.patience || givingUp || editor) {
            why = std::string("another run") + (other > 0 ? " (pid " + std::to_string(other) + ")" : "") +
                  " is using the run folder " + shownFolder(desc.folder) +
                  (editor ? ": an editor, which keeps it until it closes"
                                                : "; waited " + secondsText(waited) + " for it to finish loading") +
                  " (one run at a time writes in a run folder)";
            if (givingUp) why = "waiting: " + why;
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // Both members must be set before note, which returns early without fd_ and builds its path
    // from folder_.
    fd_ = fd;
    folder_ = desc.folder;
    // Only for the message of a run turned away: a folder that takes no file
    // is locked all the same.
    note(RunFolderUse::Loading);
    return true;
}

void RunFolderLock::note(RunFolderUse use) {
    // Without the lock nothing is written, so a run that was turned away cannot replace the
    // holder's note.
    if (fd_ < 0) return;
    const std::string text =
        std::to_string(::getpid()) + "\n" + (use == RunFolderUse::Editing ? std::string(kEditing) + "\n" : "");
    writeFileAtomically(pidFileIn(folder_), text.data(), text.size());
}

void RunFolderLock::release() {
    if (fd_ < 0) return;
    // Still under the lock, so no other run has written its pid there since.
    if (runFolderHolder(folder_) == ::getpid()) ::unlink(pidFileIn(folder_).c_str());
    ::close(fd_);
    // Makes a second release, such as the destructor's, do nothing instead of closing a descriptor
    // number that may have been reused.
    fd_ = -1;
    folder_.clear();
}

}  // namespace kelm
