// The loop's ends and where playback goes: a table of moves of the clock
// against where the loop sends it.
#include "editor/editor_loop_range.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelm {
namespace {

// The two ends are set in the order each row gives, and the end set last must survive. An equal
// value counts as past: with the end at 5, a start of 5 drops the end, while a start of 2 keeps
// both.
TEST(LoopRange, SettingOneEndOnOrPastTheOtherDropsTheOther) {
    struct Case {
        const char* what;
        // When true, first goes to setStart and second to setEnd; when false, first is the end, so
        // 5 then 7 means an end at 5 and a start at 7.
        bool startFirst;  // which end is set first
        float first, second;
        bool hasStart, hasEnd;
    };
    const Case cases[] = {
        {"start past the end", false, 5.0f, 7.0f, true, false},
        {"start on the end", false, 5.0f, 5.0f, true, false},
        {"start before the end", false, 5.0f, 2.0f, true, true},
        {"end before the start", true, 5.0f, 3.0f, false, true},
        {"end on the start", true, 5.0f, 5.0f, false, true},
        {"end after the start", true, 5.0f, 8.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopRange loop;
        if (c.startFirst) {
            loop.setStart(c.first);
            loop.setEnd(c.second);
            EXPECT_EQ(loop.end, c.second);
        } else {
            loop.setEnd(c.first);
            loop.setStart(c.second);
            EXPECT_EQ(loop.start, c.second);
        }
        EXPECT_EQ(loop.hasStart, c.hasStart);
        EXPECT_EQ(loop.hasEnd, c.hasEnd);
        EXPECT_EQ(loop.active(), c.hasStart && c.hasEnd);
    }
}

// follow gets the clock before and after a move, and a wrap needs the move to begin at or before
// the end: 2.9 to 3.2 goes back to 2.0, but 3.1 to 3.2 plays on.
TEST(LoopRange, PlaybackThatReachesTheEndGoesBackToTheStart) {
    // The loop from 2 s to 3 s; the timeline ends at 10 s unless said.
    struct Case {
        const char* what;
        float before, now;
        // The loop turns at whichever comes first, its own end or this one: with 2.5 here, a clock
        // at 2.5 turns although the loop ends at 3.0.
        float timelineEnd;
        bool wraps;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"inside the loop", 2.2f, 2.5f, 10.0f, false},
        {"onto the end exactly", 2.96f, 3.0f, 10.0f, true},
        {"standing on the end", 3.0f, 3.0f, 10.0f, true},
        {"past the end in one frame", 2.9f, 3.2f, 10.0f, true},
        {"from before the loop over it", 1.0f, 3.5f, 10.0f, true},
        {"already past the end (a seek there)", 3.1f, 3.2f, 10.0f, false},
        {"before the loop", 1.0f, 1.9f, 10.0f, false},
        {"the timeline ends first, on its end", 2.4f, 2.5f, 2.5f, true},
        {"no timeline end", 2.9f, 3.0f, inf, true},
    };
    LoopRange loop;
    loop.setStart(2.0f);
    loop.setEnd(3.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool wrapped = false;
        const float to = loop.follow(c.before, c.now, c.timelineEnd, wrapped);
        EXPECT_EQ(wrapped, c.wraps);
        EXPECT_EQ(to, c.wraps ? 2.0f : c.now);
    }
    // With one end only, or none, playback goes on.
    LoopRange half;
    half.setEnd(3.0f);
    // Starts true, unlike in the table, so the check below fails unless follow clears it.
    bool wrapped = true;
    EXPECT_EQ(half.follow(2.9f, 3.1f, 10.0f, wrapped), 3.1f);
    EXPECT_FALSE(wrapped);
}

}  // namespace
}  // namespace kelm
