/*
 * Covers the time arithmetic of the schedule and how the demo picks the layers for a given moment.
 * Seconds in float are cut to 32-bit milliseconds by secondsToMs, and makeFrameTime compares such
 * values to flag an entry's first and last frames. The demo keeps entries in the order they were
 * added; selectActiveLayers fills a table with one place per slot, which slotTable then exposes.
 * Unsigned wrap-around is part of the expected results, so changing a type or a comparison can
 * break them.
 */
#include "app/schedule.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/demo.h"

namespace kelm {
namespace {

TEST(SecondsToMs, TruncatesTowardZeroAndWraps) {
    EXPECT_EQ(secondsToMs(0.0f), 0u);
    EXPECT_EQ(secondsToMs(1.0009f), 1000u);
    EXPECT_EQ(secondsToMs(240.0f), 240000u);
    EXPECT_EQ(secondsToMs(-0.0005f), 0u) << "-0.5 ms truncates to 0";
    // -1 ms becomes 2^32 - 1, and -500 ms below becomes 2^32 - 500.
    EXPECT_EQ(secondsToMs(-0.001f), 4294967295u);
    EXPECT_EQ(secondsToMs(-0.5f), 4294966796u);
    // Past 2^32 ms only the low 32 bits remain.
    EXPECT_EQ(secondsToMs(4294968.5f), 1204u);
    // The empty schedule's start: not rounded up to 2^32 (which would wrap to 0).
    EXPECT_EQ(secondsToMs(static_cast<float>(4294967295u) / 1000.0f), 204u);
    EXPECT_EQ(secondsToMs(4294967.0f), 4294967000u);
    // The float nearest 0.29 lies just below it.
    EXPECT_EQ(secondsToMs(0.29f), 289u);
    // Converting these to an integer is undefined in C++, so they need a defined result of their
    // own, which is 0.
    EXPECT_EQ(secondsToMs(std::numeric_limits<float>::infinity()), 0u);
    EXPECT_EQ(secondsToMs(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(secondsToMs(1e30f), 0u);
}

TEST(MakeFrameTime, FieldsOfOneEntry) {
    // These times are exact in binary, which is why plain equality works. With a delta of 125 ms,
    // 2000 - 125 is still past the start and 2000 + 125 still short of the end.
    ScheduleEntry e{nullptr, 3, 1000, 3500};
    FrameTime t = makeFrameTime(e, 2.0f, 0.125f);
    EXPECT_EQ(t.time, 2.0f);
    EXPECT_EQ(t.frameDelta, 0.125f);
    EXPECT_EQ(t.duration, 2.5f);
    EXPECT_EQ(t.timeToEnd, 1.5f);
    EXPECT_EQ(t.startTime, 1.0f);
    EXPECT_FALSE(t.justStarted);
    EXPECT_FALSE(t.aboutToEnd);
}

struct EdgeCase {
    const char* name;
    std::uint32_t startMs, endMs;
    float now, delta;
    bool justStarted, aboutToEnd;
};

class FrameTimeEdges : public ::testing::TestWithParam<EdgeCase> {};

// The cases fit two unsigned tests in whole milliseconds: just started when now - delta <= start,
// about to end when now + delta >= end. In "additionWraps" the sum 4294967000 + 1000 wraps to 704,
// far below the end, so the second flag stays false.
TEST_P(FrameTimeEdges, UnsignedComparisonsWithWrapAround) {
    const EdgeCase& c = GetParam();
    FrameTime t = makeFrameTime(ScheduleEntry{nullptr, 0, c.startMs, c.endMs}, c.now, c.delta);
    EXPECT_EQ(t.justStarted, c.justStarted);
    EXPECT_EQ(t.aboutToEnd, c.aboutToEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTimeEdges,
    ::testing::Values(
        // nowMs - deltaMs == startMs: just started.
        EdgeCase{"startWithinOneDelta", 1000, 5000, 1.125f, 0.125f, true, false},
        EdgeCase{"startOneMsBeyondDelta", 1000, 5000, 1.126f, 0.125f, false, false},
        // nowMs + deltaMs == endMs: about to end.
        EdgeCase{"endWithinOneDelta", 0, 2000, 1.875f, 0.125f, false, true},
        EdgeCase{"endOneMsBeyondDelta", 0, 2000, 1.874f, 0.125f, false, false},
        // nowMs < deltaMs: the difference wraps to a huge number, so even
        // startMs 0 is not "just started".
        EdgeCase{"subtractionWraps", 0, 60000, 0.05f, 0.1f, false, false},
        // nowMs + deltaMs wraps past 2^32 - 1 to a small number.
        EdgeCase{"additionWraps", 4294967000u, 4294967295u, 4294967.0f, 1.0f, true, false},
        EdgeCase{"zeroDeltaAtStart", 500, 875, 0.5f, 0.0f, true, false},
        EdgeCase{"zeroDeltaAtEnd", 500, 875, 0.875f, 0.0f, false, true},
        // The float nearest 0.9 s lies below 900 ms.
        EdgeCase{"floatBelowTheEnd", 500, 900, 0.9f, 0.0f, false, false}),
    [](const ::testing::TestParamInfo<EdgeCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(MakeFrameTime, EndBeforeStartWrapsTheDuration) {
    FrameTime t = makeFrameTime(ScheduleEntry{nullptr, 0, 2000, 1000}, 0.0f, 0.0f);
    // 1000 - 2000 is taken as unsigned and gives 2^32 - 1000, so the duration is huge rather than
    // negative.
    EXPECT_EQ(t.duration, static_cast<float>(4294966296u) / 1000.0f);
}

// Does nothing; the tests need only distinct addresses to tell which layer was found or selected.
class NullLayer : public Layer_Base {
public:
    bool load(TextureManager&, ControllerSet&) override { return true; }
    void update(const FrameTime&) override {}
    void draw() override {}
    void release() override {}
};

TEST(DemoSchedule, RegisterFindAndSchedule) {
    Demo demo;
    NullLayer a, b, c;
    demo.addLayer(&a, "Intro");
    demo.addLayer(&b, "Intro");  // duplicates are accepted; the first wins
    demo.addLayer(&c, "Post");
    EXPECT_EQ(demo.findLayer("Intro"), &a);
    EXPECT_EQ(demo.findLayer("Post"), &c);
    // Names are matched with case, and an unknown or empty name gives null.
    EXPECT_EQ(demo.findLayer("post"), nullptr);
    EXPECT_EQ(demo.findLayer(""), nullptr);

    // The empty schedule starts at the largest value and ends at 0, so the first entry replaces
    // both by plain minimum and maximum.
    EXPECT_EQ(demo.firstStartMs(), 4294967295u);
    EXPECT_EQ(demo.lastEndMs(), 0u);
    EXPECT_FALSE(demo.scheduleLayer("intro", 1, 0, 10));
    // Slots run from 0 to 127. A refused entry changes neither the list nor the start time.
    EXPECT_FALSE(demo.scheduleLayer("Intro", 128, 0, 10));
    EXPECT_TRUE(demo.schedule().empty());
    EXPECT_EQ(demo.firstStartMs(), 4294967295u);

    EXPECT_TRUE(demo.scheduleLayer("Intro", 127, 500, 2000));
    EXPECT_TRUE(demo.scheduleLayer("Post", 0, 100, 1000));
    EXPECT_TRUE(demo.scheduleLayer("Post", 100, 200, 240000));
    ASSERT_EQ(demo.schedule().size(), 3u);
    // Entries stay in the order of the calls, not of their slots: slot 127 comes first here.
    EXPECT_EQ(demo.schedule()[0].layer, &a);
    EXPECT_EQ(demo.schedule()[0].slot, 127u);
    EXPECT_EQ(demo.firstStartMs(), 100u);
    EXPECT_EQ(demo.lastEndMs(), 240000u);

    // The limit can only lower the end: 300000 is past 240000 and has no effect, while 5000 cuts
    // it.
    demo.limitEndMs(300000);
    EXPECT_EQ(demo.lastEndMs(), 240000u);
    demo.limitEndMs(5000);
    EXPECT_EQ(demo.lastEndMs(), 5000u);
}

TEST(DemoSchedule, RefusedAfterTheCreatedState) {
    Demo demo;
    NullLayer a;
    demo.addLayer(&a, "A");
    demo.shutdown();
    demo.addLayer(&a, "A");
    EXPECT_EQ(demo.findLayer("A"), &a);
    // The name is still known, so the refusal comes from the state and not from the lookup.
    EXPECT_FALSE(demo.scheduleLayer("A", 0, 0, 10));
    EXPECT_TRUE(demo.schedule().empty());
}

TEST(DemoSchedule, SelectionInclusiveEndsAndLaterEntryWins) {
    Demo demo;
    NullLayer a, b;
    demo.addLayer(&a, "A");
    demo.addLayer(&b, "B");
    demo.scheduleLayer("A", 5, 1000, 2000);
    demo.scheduleLayer("B", 5, 1500, 2500);
    // Start and end are both inclusive, so an entry with equal times is active for exactly one
    // millisecond.
    demo.scheduleLayer("A", 9, 1000, 1000);

    // From 1500 to 2000 both entries claim slot 5 and B, added later, takes it; A has it alone
    // before that and B after.
    struct Probe {
        std::uint32_t nowMs;
        bool any;
        Layer_Base* slot5;
        Layer_Base* slot9;
    } probes[] = {
        {999, false, nullptr, nullptr}, {1000, true, &a, &a},  {1001, true, &a, nullptr},
        {1499, true, &a, nullptr},      {1500, true, &b, nullptr}, {2000, true, &b, nullptr},
        {2500, true, &b, nullptr},      {2501, false, nullptr, nullptr},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.nowMs);
        EXPECT_EQ(demo.selectActiveLayers(p.nowMs), p.any);
        const auto& slots = demo.slotTable();
        EXPECT_EQ(slots[5] ? slots[5]->layer : nullptr, p.slot5);
        EXPECT_EQ(slots[9] ? slots[9]->layer : nullptr, p.slot9);
        // Counting the whole table shows that no other slot is filled and that nothing lingers
        // from the probe before, since one demo serves them all.
        int occupied = 0;
        for (const ScheduleEntry* e : slots) occupied += e != nullptr;
        EXPECT_EQ(occupied, (p.slot5 != nullptr) + (p.slot9 != nullptr));
    }
}

TEST(DemoSchedule, EmptyScheduleNeverActive) {
    Demo demo;
    EXPECT_FALSE(demo.selectActiveLayers(0));
    // This is also the start time an empty schedule reports, and it must not be taken for an
    // active moment.
    EXPECT_FALSE(demo.selectActiveLayers(4294967295u));
}

}  // namespace
}  // namespace kelm
