#pragma once
// One writer per run folder. Two runs that write in one folder at once take
// each other's extracted copies for loose files, delete them under each other
// and clean up each other's temporary files; so a run takes this lock before
// it touches the folder (the clean-up after dead runs, extraction, snapshots,
// saves) and keeps it for as long as it may write there: a demo while it
// loads, an editor until it closes. A second run waits while the first is
// loading, and gives up at once when the folder is an editor's, naming it.
//
// The lock is an flock on the folder itself: it needs no write access and dies
// with its process, so a run killed with -9 leaves nothing that blocks the
// next. The holder's pid and what it is doing lie in the folder as
// "kelm-run.pid" while it holds the lock, for the run that is turned away.
#include <chrono>
#include <functional>
#include <string>

namespace kelm {

constexpr const char* kRunFolderPidFile = "kelm-run.pid";

// What the holder does with the folder, as the pid file says it.
enum class RunFolderUse { Loading, Editing };

struct RunFolderLockDesc {
    std::string folder = ".";
    // How long to wait for a run that holds the folder while it loads (a
    // loaded machine may take a minute); a run that edits is not waited for.
    std::chrono::milliseconds patience{120000};
    // Asked while waiting: true ends the wait at once (a stop signal).
    std::function<bool()> giveUp;
};

class RunFolderLock {
public:
    RunFolderLock() = default;
    ~RunFolderLock() { release(); }
    RunFolderLock(const RunFolderLock&) = delete;
    RunFolderLock& operator=(const RunFolderLock&) = delete;

    // False with a one-line reason when the folder stays in use for the whole
    // wait, naming the other run's pid, or cannot be opened.
    bool acquire(const RunFolderLockDesc& desc, std::string& why);
    // Says what the holder does now, for a run that comes to the folder.
    void note(RunFolderUse use);
    // Lets the next run in; safe to call when nothing is held.
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string folder_;
};

// The pid that the holder of the folder's lock wrote; 0 when none is known.
int runFolderHolder(const std::string& folder);
// What it said it does: Loading unless it said it edits.
RunFolderUse runFolderHolderUse(const std::string& folder);

}  // namespace kelm
