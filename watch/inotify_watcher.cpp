/*
 * A thread sleeps in poll on the inotify queue and an eventfd, turns the kernel's records into
 * "folder/name" paths and collects them; the caller takes them in one batch. One mutex guards the
 * folder map, the collected paths and the lost flag. The atomic flag changes only under that
 * mutex, so it cannot be cleared over a path that was just added. Events are not merged, so a
 * batch can hold the same path several times.
 */
#include "watch/inotify_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "platform/file_io.h"

namespace kelm {

namespace {

// Every way a file's bytes or its place can change: written, closed after
// writing, touched, made, removed, renamed away or into place.
constexpr std::uint32_t kChangeMask =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

}  // namespace

InotifyWatcher::InotifyWatcher() {
    queue_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (queue_ < 0) {
        problem_ = "no inotify queue: " + systemErrorText(errno);
        return;
    }
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        problem_ = "no eventfd: " + systemErrorText(errno);
        ::close(queue_);
        // Back to -1, so that ready() is false and the destructor does not close the descriptor a
        // second time.
        queue_ = -1;
        return;
    }
    thread_ = std::thread([this] { readQueue(); });
}

InotifyWatcher::~InotifyWatcher() {
    if (thread_.joinable()) {
        // Any nonzero count makes the eventfd readable, which ends the thread's endless poll. The
        // join comes before the closes because the thread still uses both descriptors.
        const std::uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (queue_ >= 0) ::close(queue_);
    if (wake_ >= 0) ::close(wake_);
}

bool InotifyWatcher::watchFolder(const std::string& folder, std::string& why) {
    if (!ready()) {
        why = problem_;
        return false;
    }
    // Held across the call, so that the thread maps the new watch's first
    // events to their folder.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : folders_)
        if (entry.second == folder) return true;
    const int watch = ::inotify_add_watch(queue_, folder.c_str(), kChangeMask | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (watch < 0) {
        // Kept before lstat, which may overwrite errno.
        const int error = errno;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            why = "a symbolic link, not followed";
        else if (error == ENOTDIR)
            why = "not a folder";
        else
            why = systemErrorText(error);
        return false;
    }
    folders_[watch] = folder;
    return true;
}

void InotifyWatcher::takeChanges(std::vector<std::string>& paths, bool& lost) {
    std::lock_guard<std::mutex> lock(mutex_);
    paths.insert(paths.end(), changed_.begin(), changed_.end());
    changed_.clear();
    lost = lost_;
    lost_ = false;
    waiting_.store(false, std::memory_order_release);
}

std::uint64_t InotifyWatcher::nowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void InotifyWatcher::readQueue() {
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{queue_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents & POLLIN) {
            // The queue is nonblocking, so this reads until it is drained, when read returns -1.
            for (;;) {
                const ssize_t got = ::read(queue_, buffer, sizeof buffer);
                if (got <= 0) break;
                handleQueued(buffer, static_cast<long>(got));
            }
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    }
}

void InotifyWatcher::handleQueued(const char* bytes, long length) {
    std::lock_guard<std::mutex> lock(mutex_);
    long at = 0;
    while (at + static_cast<long>(sizeof(inotify_event)) <= length) {
        const auto* event = reinterpret_cast<const inotify_event*>(bytes + at);
        // A record is a 16-byte header plus len bytes of name, padding included: with len 16, the
        // next one starts 32 bytes on.
        at += static_cast<long>(sizeof(inotify_event) + event->len);
        if (at > length) break;
        // An overflow record belongs to no watch, so it sets the flag and is then skipped by the
        // folder lookup below.
        if (event->mask & IN_Q_OVERFLOW) lost_ = true;
        // The kernel has dropped this watch, for instance because the folder was deleted.
        // Forgetting it lets watchFolder add the folder anew instead of finding it already listed.
        if (event->mask & IN_IGNORED) {
            folders_.erase(event->wd);
            continue;
        }
        const auto folder = folders_.find(event->wd);
        // Events without a name concern the watched folder itself, not a file in it.
        if (folder == folders_.end() || event->len == 0 || event->name[0] == '\0') continue;
        changed_.push_back(folder->second + "/" + event->name);
    }
    if (!changed_.empty() || lost_) waiting_.store(true, std::memory_order_release);
}

}  // namespace kelm
