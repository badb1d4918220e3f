/*
 * Holds back changed paths until they have been quiet for quietMs_: note restarts a path's wait,
 * and takeSettled appends the quiet ones to the caller's list and forgets them.
 */
#include "watch/change_settler.h"

#include <cstddef>

namespace kelm {

void ChangeSettler::note(const std::string& path, std::uint64_t nowMs) {
    for (Waiting& w : waiting_) {
        if (w.path == path) {
            w.lastChangeMs = nowMs;
            return;
        }
    }
    waiting_.push_back(Waiting{path, nowMs});
}

void ChangeSettler::takeSettled(std::uint64_t nowMs, std::vector<std::string>& settled) {
    // Entries still waiting slide down in order; kept++ != i avoids moving one onto itself.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        Waiting& w = waiting_[i];
        // A clock that went back counts as no time passed.
        if (nowMs >= w.lastChangeMs && nowMs - w.lastChangeMs >= quietMs_)
            settled.push_back(std::move(w.path));
        else if (kept++ != i)
            waiting_[kept - 1] = std::move(w);
    }
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(kept), waiting_.end());
}

}  // namespace kelm
