#pragma once
// A fixed ring of frame buffers between the thread that draws and the one that
// encodes: the drawing side fills a free buffer and publishes it, the encoding
// side takes the oldest and releases it when done. Nothing is allocated after
// construction; each side waits only when the ring is full or empty.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kelm {

class FrameQueue {
public:
    FrameQueue(std::size_t frameBytes, int slots);

    // Drawing side: a free buffer (waits while all are taken), null once aborted.
    std::uint8_t* acquire();
    // Drawing side: the buffer from acquire is ready.
    void publish();
    // Drawing side: no more frames.
    void close();

    // Encoding side: the oldest ready buffer (waits), null when closed and
    // drained, or aborted.
    const std::uint8_t* next();
    // Encoding side: done with the buffer from next.
    void release();

    // Either side: stop now; waiting calls return null.
    void abort();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<std::uint8_t>> slots_;
    std::size_t first_ = 0;  // oldest buffer not yet released
    std::size_t ready_ = 0;  // published, not yet taken
    bool taken_ = false;     // the encoding side holds the oldest buffer
    bool closed_ = false;
    bool aborted_ = false;
};

}  // namespace kelm
