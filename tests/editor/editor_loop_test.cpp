// The editor inside the real frame loop: key presses recorded at the time
// they happened, the picture while paused, and the end of the timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "anim/controller_set.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_loop.h"

namespace kelm {
namespace {

using test::EditorLoop;
using test::Picture;

// Unit-square points just inside the transport buttons, counted from the bar's corner at (0.9,
// 0.87). If the layout moves the bar or its buttons, these clicks miss.
const float kRecordButton[2] = {0.9f + 0.066f + 0.01f, 0.87f + 0.02f};
const float kPlayButton[2] = {0.9f + 0.01f, 0.87f + 0.02f};
const float kPauseButton[2] = {0.9f + 0.033f + 0.01f, 0.87f + 0.02f};

// The button messages carry no position, so the move has to be queued before them. Nothing happens
// during the call itself; the messages wait for the loop's next pump.
void click(EditorLoop& loop, const float (&at)[2]) {
    loop.post(WM_MOUSEMOVE, 0, loop.at(at[0], at[1]));
    loop.post(WM_LBUTTONDOWN);
    loop.post(WM_LBUTTONUP);
}

// Presses of the space bar between frames, 1.035 to 1.043 s apart as an
// author taps them, each held for 80 ms.
const double kPresses[] = {1.035, 2.074, 3.111, 4.152, 5.189, 6.230, 7.265};

struct TimingCase {
    double fps;
    bool music;
};

class RecordedKeyTimes : public ::testing::TestWithParam<TimingCase> {};

// Presses are posted in the middle of a frame, stamped with the simulated time at which they
// happen. A key recorded at its frame's time instead could be off by up to 200 ms at 5 fps, far
// outside the 5 ms allowed.
TEST_P(RecordedKeyTimes, KeysLandWithinFiveMillisecondsOfThePresses) {
    const TimingCase k = GetParam();
    EditorLoop loop(12, k.fps, 12000, {"beat"});
    Controller& beat = loop.harness.controllers.find("beat");
    ASSERT_NE(loop.start(k.music), nullptr);
    MusicStream& music = loop.harness.music;
    DemoClock& clock = loop.demo().clock();

    std::vector<double> expected;
    std::vector<double> releases;
    std::size_t next = 0;
    // Runs while the sound card plays the frame, before present moves the counter on, so
    // loop.simulated still holds the frame's start and t - loop.simulated is the time passed
    // inside the frame.
    loop.during = [&](double t) {
        if (next < std::size(kPresses) && t >= kPresses[next]) {
            // The position being heard, or the demo's time without music, at the press.
            const double now = k.music ? music.timeSeconds() : clock.now() + (t - loop.simulated);
            expected.push_back(now);
            // The stamp is in the messages' clock: a press at 1.035 s carries 2035 ticks.
            postMessage(Message{WM_KEYDOWN, VK_SPACE, 1, EditorLoop::ticksAt(t)});
            releases.push_back(t + 0.08);
            ++next;
        }
        // Presses are over a second apart and held for 80 ms, so at most one release is waiting
        // and the front is the one due.
        if (!releases.empty() && t >= releases.front()) {
            postMessage(Message{WM_KEYUP, VK_SPACE, LongParam(0xC0000001), EditorLoop::ticksAt(t)});
            releases.erase(releases.begin());
        }
    };
    loop.step = [&](int n) {
        // Record mode is asked for after the first frame, at 0.2 s even at 5 fps, well before the
        // first press at 1.035 s.
        if (n == 1) click(loop, kRecordButton);
        // The last press is released at about 7.35 s, so every key is in before the run is ended.
        if (loop.simulated > 8.0) {
            click(loop, kRecordButton);
            loop.post(WM_KEYUP, VK_ESCAPE);
        }
    };
    loop.run(0);

    // The first check catches a run that ended before all presses were made; the second also keeps
    // the index into expected within range below.
    ASSERT_EQ(expected.size(), std::size(kPresses));
    ASSERT_EQ(beat.keyCount(), expected.size());
    for (unsigned i = 0; i < beat.keyCount(); ++i)
        EXPECT_NEAR(beat.keyTime(i), expected[i], 0.005) << "press " << i << " at " << kPresses[i] << " s";
}

// At 5 fps a frame is longer than the 80 ms hold, so a press and its release can fall in the same
// one: 1.035 s and 1.115 s both lie between 1.0 s and 1.2 s.
INSTANTIATE_TEST_SUITE_P(FrameRates, RecordedKeyTimes,
                         ::testing::Values(TimingCase{5.0, true}, TimingCase{30.0, true}),
                         [](const auto& paramInfo) {
                             // The cast drops the decimals, because a test name may not contain a
                             // point: 5.0 gives "5fpsMusic".
                             return std::to_string(static_cast<int>(paramInfo.param.fps)) + "fps" +
                                    (paramInfo.param.music ? "Music" : "DemoClock");
                         });

Controller& rising(EditorLoop& loop, const char* name, float from, float to) {
    Controller& c = loop.harness.controllers.find(name);
    c.addKey(0.0f, from);
    c.addKey(20.0f, to);
    return c;
}

// The picture of a fresh run started at `ms`: its first frame.
Picture freshPictureAt(std::uint32_t ms, bool withMusic) {
    EditorLoop loop(20, 25.0, 20000, {"A", "B"});
    rising(loop, "A", 0.0f, 1.0f);
    rising(loop, "B", 1.0f, 0.0f);
    EXPECT_NE(loop.start(withMusic), nullptr);
    // Escape is posted after the first present already, so the run ends with the picture of its
    // starting time at the front.
    loop.step = [&](int) { loop.post(WM_KEYUP, VK_ESCAPE); };
    loop.run(ms);
    EXPECT_FALSE(loop.layer.drawn.empty());
    // The check above does not leave the function, as an ASSERT cannot be used where a value is
    // returned, so an empty record has to be handled here.
    return loop.layer.drawn.empty() ? Picture{} : loop.layer.drawn.front();
}

class PausedPicture : public ::testing::TestWithParam<bool> {};

// Pause, seek and Escape are posted some frames apart, so each has taken effect before the next.
// The whole picture is compared, frame delta and start flags included, not only the time and the
// values.
TEST_P(PausedPicture, ASeekWhilePausedShowsWhatAFreshRunShowsThere) {
    const bool withMusic = GetParam();
    EditorLoop loop(20, 25.0, 20000, {"A", "B"});
    rising(loop, "A", 0.0f, 1.0f);
    rising(loop, "B", 1.0f, 0.0f);
    ASSERT_NE(loop.start(withMusic), nullptr);
    std::size_t afterSeek = 0;
    loop.step = [&](int n) {
        if (n == 5) click(loop, kPauseButton);
        if (n == 8) {
            // Tab + click at x 0.75 of the 20 s soundtrack: 15 s.
            loop.post(WM_KEYDOWN, VK_TAB);
            click(loop, {0.75f, 0.7f});
            loop.post(WM_KEYUP, VK_TAB);
            // The seek is still in the queue here, so the number of pictures drawn so far is also
            // the index of the first one drawn after it.
            afterSeek = loop.layer.drawn.size();
        }
        if (n == 12) loop.post(WM_KEYUP, VK_ESCAPE);
    };
    loop.run(3000);
    ASSERT_EQ(loop.demo().state(), DemoState::Stopped);
    // Leaves at least two pictures after the seek's own, so that back() below is a later frame and
    // not the same one.
    ASSERT_GT(loop.layer.drawn.size(), afterSeek + 2);
    const Picture seeked = loop.layer.drawn[afterSeek];
    EXPECT_EQ(seeked, freshPictureAt(15000, withMusic));
    EXPECT_EQ(loop.layer.drawn.back(), seeked) << "and it stays while paused";
    EXPECT_NE(loop.layer.drawn[afterSeek - 1], seeked) << "the frame before the seek showed another time";
}

INSTANTIATE_TEST_SUITE_P(Clocks, PausedPicture, ::testing::Values(true, false),
                         [](const auto& paramInfo) { return paramInfo.param ? "Music" : "DemoClock"; });

// Choosing a controller while paused must not evaluate the controllers at another time. B climbs
// 0.5 per second, so the 0.11 s by which the slow frame exceeds a normal one would shift its value
// by 0.055.
TEST(PausedPicture, ChoosingOrComparingAControllerChangesNoValue) {
    EditorLoop loop(20, 25.0, 20000, {"A", "B", "C"});
    rising(loop, "A", 0.0f, 1.0f);
    // Steep, so that a small difference in time shows in its value.
    Controller& b = loop.harness.controllers.find("B");
    b.addKey(0.0f, 0.0f);
    b.addKey(2.0f, 1.0f);
    rising(loop, "C", 1.0f, 0.0f);
    ASSERT_NE(loop.start(true), nullptr);
    // A slow frame just before the pause: the frame loop last evaluated a
    // frame's length ahead of the music, the clock stands a longer frame on.
    loop.periodOf = [](int n) { return n == 5 ? 0.15 : 0.04; };
    std::size_t paused = 0;
    const float panelX = 0.325f + 0.05f;
    loop.step = [&](int n) {
        // This step follows the 0.15 s frame directly, so the pause takes hold right after it.
        if (n == 5) click(loop, kPauseButton);
        // The reference picture is the first one drawn after this, with the pause in effect and
        // nothing chosen yet.
        if (n == 7) paused = loop.layer.drawn.size();
        if (n == 8) {
            // B from the controllers panel (row 1), then C as the compare controller.
            loop.post(WM_MOUSEMOVE, 0, loop.at(panelX, 0.95f));
            // Rows are 1/50 high and counted from 0 below 0.95, so one and a half rows down is the
            // middle of row 1, at 0.92. Row 2 is at 0.90.
            click(loop, {panelX, 0.95f - 1.5f / 50.0f});
            loop.post(WM_KEYDOWN, VK_SHIFT);
            click(loop, {panelX, 0.95f - 2.5f / 50.0f});
            loop.post(WM_KEYUP, VK_SHIFT);
        }
        if (n == 12) loop.post(WM_KEYUP, VK_ESCAPE);
    };
    loop.run(300);
    ASSERT_GT(loop.layer.drawn.size(), paused + 3);
    EXPECT_EQ(loop.harness.controllers.find("B").name(), "B");
    const Picture before = loop.layer.drawn[paused];
    for (std::size_t i = paused; i < loop.layer.drawn.size(); ++i)
        EXPECT_EQ(loop.layer.drawn[i], before) << "frame " << i;
}

struct EndCase {
    const char* how;
    std::uint32_t message;
    WordParam wordParam;
};

class TimelineEnd : public ::testing::TestWithParam<EndCase> {};

// Starting at 4 s, the run meets the end after about 8 frames, so by frame 30 it has long been
// held. Play then has four frames, 0.52 s, to run into the end again before the message that ends
// the run.
TEST_P(TimelineEnd, TheEditorPausesAtTheEndAndStillEndsAtOnceWhenAsked) {
    // Frames of 0.13 s: the one after 4.91 s would be at 5.04 s, past the end.
    EditorLoop loop(10, 1.0 / 0.13, 5000, {"A"});
    rising(loop, "A", 0.0f, 1.0f);
    ASSERT_NE(loop.start(false), nullptr);
    loop.demo().setHoldAtEnd(true);
    int endedAt = 0;
    bool pausedAtTheEnd = false, pausedAgain = false;
    Picture atTheEnd;
    loop.step = [&](int n) {
        if (n == 30) {
            // Compared exactly: the clock has to stand on the end itself, not on the 5.04 s that
            // the last frame would have reached.
            pausedAtTheEnd = loop.demo().state() == DemoState::Paused && loop.demo().clock().now() == 5.0f &&
                             loop.demo().editor() != nullptr;
            atTheEnd = loop.layer.drawn.back();
            click(loop, kPlayButton);
        }
        if (n == 34) {
            pausedAgain = loop.demo().state() == DemoState::Paused && loop.demo().clock().now() == 5.0f;
            // Posted without a time, which leaves it 0, the value that stands for "now".
            postMessage(Message{GetParam().message, GetParam().wordParam, 0});
            // No present may follow the message, so the loop's count has to stay at this number.
            endedAt = n;
        }
    };
    loop.run(4000);
    EXPECT_TRUE(pausedAtTheEnd) << "running through 5 s from 4 s";
    EXPECT_TRUE(pausedAgain) << "play at the end runs into it again";
    EXPECT_EQ(loop.presents, endedAt) << "the pump after the message ends the run";
    EXPECT_EQ(loop.demo().state(), DemoState::Stopped);
    EXPECT_EQ(atTheEnd.updated.time, 5.0f) << "the paused picture is the timeline's end";
    EXPECT_EQ(atTheEnd.values, std::vector<float>{0.25f}) << "and so are the values";
}

INSTANTIATE_TEST_SUITE_P(Endings, TimelineEnd,
                         ::testing::Values(EndCase{"Escape", WM_KEYUP, VK_ESCAPE}, EndCase{"Close", WM_CLOSE, 0}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.how); });

// One second of timeline at 10 fps is about 10 frames; the limit of 20 leaves room while still
// catching a run that goes on past the end.
TEST(TimelineEnd, WithoutHoldingTheRunEndsThere) {
    EditorLoop loop(10, 10.0, 5000, {"A"});
    ASSERT_NE(loop.start(false), nullptr);
    loop.run(4000);
    EXPECT_LT(loop.presents, 20);
    EXPECT_EQ(loop.demo().state(), DemoState::Running) << "ended by the timeline, not stopped";
}

// Each frame's demo time and music position, as the step after it sees them.
struct Played {
    double clock, music;
};

struct LoopCase {
    const char* what;
    std::uint32_t seconds, endMs, startMs;
    float loopStart, loopEnd;
    bool holdAtEnd;
};

// GoogleTest finds this by its name and prints the case's label in failure messages instead of the
// struct's raw bytes.
void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.what; }

class LoopRangePlayback : public ::testing::TestWithParam<LoopCase> {};

// Music and clock are noted after each frame, and every backward step of the clock counts as one
// turn of the loop. At each turn the clock has to land near the loop's start with the music moved
// by the same amount.
TEST_P(LoopRangePlayback, ReachingTheEndSeeksMusicAndClockBackTogether) {
    const LoopCase k = GetParam();
    EditorLoop loop(k.seconds, 25.0, k.endMs, {"A"});
    rising(loop, "A", 0.0f, 1.0f);
    Editor* e = loop.start(true);
    ASSERT_NE(e, nullptr);
    loop.demo().setHoldAtEnd(k.holdAtEnd);
    e->timeline().loop.setStart(k.loopStart);
    e->timeline().loop.setEnd(k.loopEnd);
    std::vector<Played> played;
    bool paused = false;
    loop.step = [&](int) {
        played.push_back({loop.demo().clock().now(), loop.harness.music.timeSeconds()});
        paused = paused || loop.demo().state() == DemoState::Paused;
        // At 25 fps this gives about 112 frames, enough for the minimum of 100 checked below.
        if (loop.simulated > 4.5) loop.post(WM_KEYUP, VK_ESCAPE);
    };
    loop.run(k.startMs);
    ASSERT_GT(played.size(), 100u);
    EXPECT_FALSE(paused) << "the end of the timeline never holds playback inside the loop";
    // The turn comes at the earlier of the two ends: a loop to 245 s on a 240 s timeline turns at
    // 240 s.
    const double last = std::min<double>(k.loopEnd, k.endMs / 1000.0);
    // A pass of 1 s asks for at least int(3.5 / 1) - 1 = 2 turns. Starting 2 s before the end, the
    // 4.5 s of the run have time for three.
    int wraps = 0;
    for (std::size_t i = 1; i < played.size(); ++i) {
        // One frame of 0.04 s past the end is allowed, plus 5 ms of slack.
        EXPECT_LE(played[i].clock, last + 0.045) << "frame " << i;
        if (played[i].clock >= played[i - 1].clock) continue;
        ++wraps;
        // Back at the start, a frame's time on at most, and the music with it.
        EXPECT_GE(played[i].clock, k.loopStart) << "frame " << i;
        EXPECT_LE(played[i].clock, k.loopStart + 0.045) << "frame " << i;
        // The offset between music and clock need not be zero; it only may not jump at the turn,
        // as it would if one of them were sent back without the other.
        EXPECT_NEAR(played[i].music - played[i].clock, played[i - 1].music - played[i - 1].clock, 0.03)
            << "music and clock stay together at frame " << i;
    }
    // From the start time into the loop and round it, each pass as long as the loop.
    EXPECT_GE(wraps, static_cast<int>(3.5 / (last - k.loopStart)) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LoopRangePlayback,
    ::testing::Values(LoopCase{"InsideTheTimeline", 10, 10000, 1000, 2.0f, 3.0f, true},
                      // An end past the timeline's 240 s: the loop turns there instead of the hold pausing.
                      LoopCase{"EndPastTheTimeline", 242, 240000, 238000, 239.0f, 245.0f, true},
                      LoopCase{"EndPastAnEndAskedFor", 242, 240000, 238000, 239.0f, 245.0f, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.what); });

TEST(LoopRangePlayback, ASeekPastTheEndPlaysOnFromThere) {
    EditorLoop loop(10, 25.0, 10000, {"A"});
    Editor* e = loop.start(true);
    ASSERT_NE(e, nullptr);
    e->timeline().loop.setStart(2.0f);
    e->timeline().loop.setEnd(3.0f);
    // Above any time on the 10 s timeline, so the first frame looked at replaces it.
    double lowest = 100;
    loop.step = [&](int n) {
        if (n == 5) {
            // Tab + click at x 0.6 of the 10 s soundtrack: 6 s.
            loop.post(WM_KEYDOWN, VK_TAB);
            click(loop, {0.6f, 0.7f});
            loop.post(WM_KEYUP, VK_TAB);
        }
        // Frames up to 6 are left out, since the click posted at frame 5 is handled only after
        // that step. A loop that pulled playback back would bring this down to about 2.
        if (n > 6) lowest = std::min<double>(lowest, loop.demo().clock().now());
        if (n == 30) loop.post(WM_KEYUP, VK_ESCAPE);
    };
    loop.run(1000);
    EXPECT_GE(lowest, 6.0) << "played on after the seek";
}

}  // namespace
}  // namespace kelm
