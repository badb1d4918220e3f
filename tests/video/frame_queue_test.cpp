/*
 * Checks a bounded ring that passes fixed-size frames from one thread to another. The producer
 * calls acquire, fills the buffer and calls publish; the consumer calls next, reads the frame and
 * calls release, which frees the slot for reuse. A null from next ends the consumer's loop once
 * the queue is closed and drained, while abort wakes a blocked producer with null.
 */
#include "video/frame_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace kelm {
namespace {

TEST(FrameQueue, EveryFrameArrivesOnceInOrderWithNoMoreInFlightThanSlots) {
    constexpr int kSlots = 3;
    constexpr int kFrames = 200;
    FrameQueue queue(16, kSlots);
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    std::vector<int> seen;
    std::thread consumer([&] {
        while (const std::uint8_t* frame = queue.next()) {
            int value = 0;
            std::memcpy(&value, frame, sizeof value);
            seen.push_back(value);
            if (value % 7 == 0) std::this_thread::yield();
            // Counted down before release: afterwards the producer could take the slot and count
            // up first, showing 4 in flight with 3 slots.
            --inFlight;
            queue.release();
        }
    });
    std::vector<const std::uint8_t*> buffers;
    for (int i = 0; i < kFrames; ++i) {
        std::uint8_t* buffer = queue.acquire();
        ASSERT_NE(buffer, nullptr);
        buffers.push_back(buffer);
        std::memcpy(buffer, &i, sizeof i);
        const int now = ++inFlight;
        if (now > mostInFlight) mostInFlight = now;
        queue.publish();
    }
    // Without close the consumer would wait in next forever and join would not return.
    queue.close();
    consumer.join();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_LE(mostInFlight.load(), kSlots);
    // The ring's own buffers, used in turn.
    for (int i = kSlots; i < kFrames; ++i) EXPECT_EQ(buffers[i], buffers[i - kSlots]);
}

TEST(FrameQueue, AbortFreesAProducerWaitingOnAFullRing) {
    FrameQueue queue(4, 2);
    ASSERT_NE(queue.acquire(), nullptr);
    queue.publish();
    ASSERT_NE(queue.acquire(), nullptr);
    queue.publish();
    std::atomic<bool> returned{false};
    // A non-null marker, so the null seen later must have come from acquire.
    const std::uint8_t* got = reinterpret_cast<const std::uint8_t*>(1);
    std::thread producer([&] {
        got = queue.acquire();
        returned = true;
    });
    // Gives the producer time to block; a late start cannot make the check below fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());
    queue.abort();
    producer.join();
    EXPECT_EQ(got, nullptr);
    // Two published frames are still unread, but abort drops them, unlike close.
    EXPECT_EQ(queue.next(), nullptr);
}

TEST(FrameQueue, ClosedQueueHandsOutWhatWasPublishedThenNothing) {
    FrameQueue queue(1, 4);
    for (std::uint8_t v : {std::uint8_t{5}, std::uint8_t{6}}) {
        *queue.acquire() = v;
        queue.publish();
    }
    queue.close();
    const std::uint8_t* first = queue.next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 5);
    queue.release();
    const std::uint8_t* second = queue.next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, 6);
    queue.release();
    EXPECT_EQ(queue.next(), nullptr);
}

}  // namespace
}  // namespace kelm
