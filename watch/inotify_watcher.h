#pragma once
// The file watcher on Linux's inotify. A thread of its own waits on the
// kernel's queue and keeps what arrives until the frame loop takes it, so a
// frame in which nothing changed costs one atomic load.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "watch/file_watcher.h"

namespace kelm {

class InotifyWatcher final : public FileWatcher {
public:
    InotifyWatcher();
    ~InotifyWatcher() override;
    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    // False, with the reason in problem(), when the kernel gave no queue.
    bool ready() const { return queue_ >= 0 && wake_ >= 0; }
    const std::string& problem() const { return problem_; }

    bool watchFolder(const std::string& folder, std::string& why) override;
    bool changesWaiting() const override { return waiting_.load(std::memory_order_acquire); }
    void takeChanges(std::vector<std::string>& paths, bool& lost) override;
    FileState stateOf(const std::string& path) override { return fileStateOf(path); }
    std::uint64_t nowMs() override;

private:
    void readQueue();
    void handleQueued(const char* bytes, long length);

    int queue_ = -1;  // the inotify descriptor
    int wake_ = -1;   // an eventfd that ends the thread
    std::string problem_;
    std::thread thread_;
    std::mutex mutex_;
    std::map<int, std::string> folders_;  // watch descriptor to folder
    std::vector<std::string> changed_;
    bool lost_ = false;
    std::atomic<bool> waiting_{false};
};

}  // namespace kelm
