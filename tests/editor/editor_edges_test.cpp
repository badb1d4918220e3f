// Edges of the beat grid, the loop and the Alt drag that a small slip in their
// arithmetic crosses without the ordinary cases noticing: a grid whose offset
// lies before 0 s, a clock standing exactly on the loop's end, one end of the
// loop set past the other, and a block of keys grabbed by a key other than
// its first. Every expected value is worked out by hand in its comment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "settings/settings.h"
#include "editor/editor_beat_grid.h"
#include "editor/editor_loop_range.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/editor_loop.h"

namespace kelm {
namespace {

using test::EditorHarness;
using test::EditorLoop;

// A settings file in the harness's folder, read by the editor it starts.
class ScopedSettings {
public:
    ScopedSettings(EditorHarness& h, const std::string& text) : before_(settingsPath()) {
        h.dir.write("data/demo.ini", text);
        setSettingsPath("data/demo.ini");
    }
    ~ScopedSettings() { setSettingsPath(before_); }

private:
    std::string before_;
};

TEST(BeatGridBeforeZero, NoPointBeforeZeroSecondsIsEverSnappedTo) {
    // 120 beats a minute from -0.1 s: beats at -0.1, 0.4, 0.9 s. The first
    // one lies before the timeline, so the grid starts at 0.4 s.
    const BeatGrid grid = BeatGrid::fromTempo(120.0, -0.1);
    ASSERT_TRUE(grid.valid());
    struct Case {
        const char* what;
        float t;
        double step;
        float expected;
    };
    const Case cases[] = {
        {"0 s: -0.1 s is nearest but before 0 s, 0.4 s is 0.4 away (over half a beat): left alone", 0.0f, 0.5, 0.0f},
        {"0.1 s: 0.4 s is 0.3 away: left alone", 0.1f, 0.5, 0.1f},
        {"0.15 s: exactly halfway from -0.1 s to 0.4 s: the later", 0.15f, 0.5, 0.4f},
        {"0.2 s: 0.4 s is 0.2 away: onto it", 0.2f, 0.5, 0.4f},
        {"0.64 s: nearer 0.4 s than 0.9 s", 0.64f, 0.5, 0.4f},
        {"quarters from -0.1 s: 0.025 s, 0.15 s, ...; 0 s goes to 0.025 s", 0.0f, 0.125, 0.025f},
        {"quarters: 0.1 s goes to 0.15 s (0.05 away), not 0.025 s", 0.1f, 0.125, 0.15f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(grid.snap(c.t, c.step), c.expected) << c.what;
}

TEST(LoopRangeEnds, PlaybackThatReachesOrStandsOnTheEndGoesBackToTheStart) {
    LoopRange loop;
    loop.setStart(2.0f);
    loop.setEnd(5.0f);
    ASSERT_TRUE(loop.active());
    struct Case {
        const char* what;
        float before, now, timelineEnd;
        bool wraps;
    };
    const Case cases[] = {
        {"short of the end", 4.9f, 4.99f, 240.0f, false},
        {"onto the end exactly", 4.9f, 5.0f, 240.0f, true},
        {"standing on the end, not moving", 5.0f, 5.0f, 240.0f, true},
        {"from the end onwards (paused there, then played)", 5.0f, 5.04f, 240.0f, true},
        {"across the end", 4.98f, 5.02f, 240.0f, true},
        {"already past the end (a seek there): plays on", 5.01f, 5.05f, 240.0f, false},
        {"inside the loop", 2.0f, 3.0f, 240.0f, false},
        {"an end past the timeline's: turns at the timeline's end", 3.9f, 4.0f, 4.0f, true},
        {"an end past the timeline's: short of it", 3.8f, 3.9f, 4.0f, false},
    };
    for (const Case& c : cases) {
        bool wrapped = !c.wraps;
        const float to = loop.follow(c.before, c.now, c.timelineEnd, wrapped);
        EXPECT_EQ(wrapped, c.wraps) << c.what;
        EXPECT_EQ(to, c.wraps ? 2.0f : c.now) << c.what;
    }
}

TEST(LoopRangeEnds, AnEndSetPastTheOtherDropsTheOther) {
    struct Case {
        const char* what;
        float start, end;  // set in this order: start first, then end; or end first when endFirst
        bool endFirst;
        bool hasStart, hasEnd;
    };
    const Case cases[] = {
        {"start, then a later end: both", 2.0f, 5.0f, false, true, true},
        {"end, then an earlier start: both", 2.0f, 5.0f, true, true, true},
        {"end at 5 s, then a start at 6 s: the end goes", 6.0f, 5.0f, true, true, false},
        {"end at 5 s, then a start on it: the end goes", 5.0f, 5.0f, true, true, false},
        {"start at 6 s, then an end at 5 s: the start goes", 6.0f, 5.0f, false, false, true},
        {"start at 5 s, then an end on it: the start goes", 5.0f, 5.0f, false, false, true},
    };
    for (const Case& c : cases) {
        LoopRange loop;
        if (c.endFirst) {
            loop.setEnd(c.end);
            loop.setStart(c.start);
        } else {
            loop.setStart(c.start);
            loop.setEnd(c.end);
        }
        EXPECT_EQ(loop.hasStart, c.hasStart) << c.what;
        EXPECT_EQ(loop.hasEnd, c.hasEnd) << c.what;
        EXPECT_EQ(loop.active(), c.hasStart && c.hasEnd) << c.what;
        if (loop.hasStart) {
            EXPECT_EQ(loop.start, c.start) << c.what;
        }
        if (loop.hasEnd) {
            EXPECT_EQ(loop.end, c.end) << c.what;
        }
    }
}

TEST(LoopRangeEnds, BracketKeysSetAStartPastTheEndAndTheEndGoes) {
    EditorHarness h;
    Editor& e = h.start();
    DemoClock& clock = h.demo.clock();
    const auto press = [&](float at, int key) {
        clock.setRunningTime(at);
        h.keyDown(key);
        h.keyUp(key);
    };
    press(5.0f, VK_OEM_6);  // ] at 5 s
    press(6.0f, VK_OEM_4);  // [ at 6 s: past the end
    EXPECT_TRUE(e.timeline().loop.hasStart);
    EXPECT_EQ(e.timeline().loop.start, 6.0f);
    EXPECT_FALSE(e.timeline().loop.hasEnd) << "a loop from 6 s to 5 s would never be played";
    EXPECT_EQ(e.notice().text.find("loop starts at 6.000s"), 0u) << e.notice().text;
    EXPECT_NE(e.notice().text.find("] sets its end"), std::string::npos) << e.notice().text;
}

// Paused, the play position put somewhere and "]" pressed there: the clock
// stands exactly on the loop's end. Played from there, the first frame goes
// back to the start instead of running on past the end.
TEST(LoopRangeEnds, PlayingFromAClockStoppedOnTheEndGoesBackToTheStart) {
    EditorLoop loop(10, 25.0, 10000, {"A"});
    Editor* e = loop.start(true);
    ASSERT_NE(e, nullptr);
    e->timeline().loop.setStart(2.0f);
    const auto click = [&](float x, float y) {
        loop.post(WM_MOUSEMOVE, 0, loop.at(x, y));
        loop.post(WM_LBUTTONDOWN);
        loop.post(WM_LBUTTONUP);
    };
    std::vector<float> times;
    float end = 0.0f;
    loop.step = [&](int n) {
        times.push_back(loop.demo().clock().now());
        if (n == 2) {
            click(0.943f, 0.89f);  // pause
            loop.post(WM_KEYDOWN, VK_TAB);
            click(0.3f, 0.7f);  // Tab + click: about 3 s of the 10 s soundtrack
            loop.post(WM_KEYUP, VK_TAB);
        }
        if (n == 4) {
            loop.post(WM_KEYDOWN, VK_OEM_6);
            loop.post(WM_KEYUP, VK_OEM_6);
        }
        if (n == 6) {
            end = e->timeline().loop.end;
            click(0.91f, 0.89f);  // play
        }
        if (n == 15) loop.post(WM_KEYUP, VK_ESCAPE);
    };
    loop.run(1000);
    ASSERT_EQ(times.size(), 15u);
    EXPECT_NEAR(end, 3.0f, 0.01f);
    EXPECT_EQ(times[5], end) << "paused, the clock stood on the loop's end";
    for (std::size_t i = 6; i < times.size(); ++i) {
        EXPECT_LE(times[i], end) << "frame " << i + 1 << " ran on past the loop's end";
        EXPECT_GE(times[i], 2.0f) << "frame " << i + 1;
    }
    std::size_t firstPlayed = 6;
    while (firstPlayed < times.size() && times[firstPlayed] == end) ++firstPlayed;
    ASSERT_LT(firstPlayed, times.size()) << "the clock never moved after play";
    EXPECT_LT(times[firstPlayed], 2.1f) << "the first frame played went back to the start";
}

// The Alt drag moves the block by what the grabbed key moves, and that key is
// the one that lands on the grid: grabbed by its second key, the first key
// follows at the same distance, off the grid.
TEST(AltDragGrabbedKey, TheGrabbedKeySnapsAndTheOthersKeepTheirDistance) {
    EditorHarness h;
    // A beat a second from 0 s; at the harness's 1000 px over 10 s quarters
    // lie 25 px apart, so a drag snaps to quarter seconds.
    ScopedSettings settings(h, "[EDITOR]\nBPM=60\nOFFSET=0\n");
    Controller& a = h.controllers.find("A");
    a.addKey(1.1f, 0.2f);
    a.addKey(3.3f, 0.7f);
    a.addKey(9.0f, 0.5f);
    h.start();
    h.keyDown('G');  // snapping on
    h.keyUp('G');
    constexpr float kKeyBand = 0.23f;
    h.keyDown(VK_CONTROL);
    h.leftAt(0.11f, kKeyBand);  // the key at 1.1 s selected
    h.keyUp(VK_CONTROL);
    h.keyDown(VK_MENU);
    h.move(0.33f, kKeyBand);  // Alt + press on the key at 3.3 s
    h.send(WM_LBUTTONDOWN);
    h.move(0.42f, kKeyBand);  // 0.9 s on: 3.3 + 0.9 = 4.2 s, whose nearest quarter is 4.25 s
    h.send(WM_LBUTTONUP);
    h.keyUp(VK_MENU);
    ASSERT_EQ(a.keyCount(), 3u);
    EXPECT_NEAR(a.keyTime(1), 4.25f, 1e-4f) << "the grabbed key on the quarter nearest the mouse";
    EXPECT_NEAR(a.keyTime(0), 2.05f, 1e-4f) << "moved by the grabbed key's 0.95 s, not snapped itself";
    EXPECT_EQ(a.keyTime(2), 9.0f);
}

}  // namespace
}  // namespace kelm
