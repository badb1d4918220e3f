/*
 * Passes frame buffers round a ring guarded by one mutex. Counted from first_, the slot being
 * encoded comes first, then the ready ones, then the free ones. Drawing calls acquire then
 * publish, encoding calls next then release; both sides wait on changed_, so each change wakes all
 * waiters.
 */
#include "video/frame_queue.h"

namespace kelm {

FrameQueue::FrameQueue(std::size_t frameBytes, int slots)
    : slots_(static_cast<std::size_t>(slots < 1 ? 1 : slots), std::vector<std::uint8_t>(frameBytes)) {}

std::uint8_t* FrameQueue::acquire() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || ready_ + (taken_ ? 1 : 0) < slots_.size(); });
    if (aborted_) return nullptr;
    // With 3 slots, first_ 2, one taken and one ready, this is (2 + 1 + 1) % 3 = 1.
    const std::size_t index = (first_ + ready_ + (taken_ ? 1 : 0)) % slots_.size();
    return slots_[index].data();
}

void FrameQueue::publish() {
    {
        std::lock_guard lock(mutex_);
        ++ready_;
    }
    changed_.notify_all();
}

void FrameQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

const std::uint8_t* FrameQueue::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || ready_ > 0 || closed_; });
    // Frames published before close are still handed out; only abort drops them.
    if (aborted_ || ready_ == 0) return nullptr;
    --ready_;
    taken_ = true;
    return slots_[first_].data();
}

void FrameQueue::release() {
    {
        std::lock_guard lock(mutex_);
        if (!taken_) return;
        taken_ = false;
        first_ = (first_ + 1) % slots_.size();
    }
    changed_.notify_all();
}

void FrameQueue::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    changed_.notify_all();
}

}  // namespace kelm
