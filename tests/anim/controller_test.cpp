/*
 * Checks the animation controller: timed keys, the segments between them with a shape and an
 * endpoint code, and the value that evaluate leaves for value() to read. Tests build a small
 * controller with addKey, set segment modes once the keys that create the segments exist, then
 * evaluate at chosen times and compare with values worked out by hand. Later tests cover how
 * inserting, removing and moving keys shifts the segments, what indexes out of range do, and how
 * the revision number follows changes. Parametrised suites carry the tables of modes and of key
 * moves.
 */
#include "anim/controller.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"

namespace kelm {
namespace {

// Holds both codes of a segment with an equality operator, so one EXPECT_EQ checks shape and
// endpoints together.
struct Mode {
    std::uint32_t shape;
    std::uint32_t endpoints;
    bool operator==(const Mode&) const = default;
};

Mode modeOf(const Controller& c, unsigned i) {
    const SegmentMode m = c.segmentMode(i);
    return Mode{m.shape, m.endpoints};
}

std::vector<float> timesOf(const Controller& c) {
    std::vector<float> t;
    for (unsigned i = 0; i < c.keyCount(); ++i) t.push_back(c.keyTime(i));
    return t;
}

// Keys (0 s, 0.2) and (2 s, 0.8) with the given mode on the one segment.
Controller twoKeys(std::uint32_t shape, std::uint32_t endpoints) {
    // The mode comes last because segment 0 exists only after the second key. A code of 0 would
    // keep that part of the default, linear and valval.
    Controller c("c");
    c.addKey(0.0f, 0.2f);
    c.addKey(2.0f, 0.8f);
    c.setSegmentMode(0, shape, endpoints);
    return c;
}

TEST(NumericHelpers, ClampValue) {
    EXPECT_EQ(clampValue(0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(clampValue(-3.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(clampValue(7.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(clampValue(1.0f, 0.0f, 1.0f), 1.0f);
    // lo is tested first, so an inverted range gives lo for anything below it.
    EXPECT_EQ(clampValue(0.5f, 1.0f, 0.0f), 1.0f);
    // 2 is not below lo = 1, so the second test decides: it is above hi = 0 and gives 0.
    EXPECT_EQ(clampValue(2.0f, 1.0f, 0.0f), 0.0f);
}

TEST(NumericHelpers, SmoothStep) {
    EXPECT_EQ(smoothStep(0.0f, 1.0f, 0.5f), 0.5f);
    EXPECT_EQ(smoothStep(0.0f, 1.0f, -0.1f), 0.0f);
    EXPECT_EQ(smoothStep(0.0f, 1.0f, 1.1f), 1.0f);
    EXPECT_EQ(smoothStep(0.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(smoothStep(0.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_EQ(smoothStep(2.0f, 4.0f, 3.0f), 0.5f);
    // With u = 0.25, 3u² - 2u³ is 0.1875 - 0.03125 = 0.15625. The reversed edges below turn 0.25
    // into u = (0.25 - 1) / (0 - 1) = 0.75, which gives 0.84375.
    EXPECT_FLOAT_EQ(smoothStep(0.0f, 1.0f, 0.25f), 0.15625f);
    // Reversed edges run the step backwards.
    EXPECT_FLOAT_EQ(smoothStep(1.0f, 0.0f, 0.25f), 0.84375f);
}

TEST(NumericHelpers, SmoothStepRoundsThroughSinglePrecision) {
    // Taken in floats this is 0x1.65c144p-20; the same step in doubles rounds to 0x1.65c142p-20.
    EXPECT_EQ(smoothStep(0.0f, 3.0f, 0.002f), 0x1.65c144p-20f);
}

TEST(ControllerEvaluate, NoKeysReadsZeroForever) {
    Controller c("empty");
    EXPECT_EQ(c.name(), "empty");
    for (float t : {-5.0f, 0.0f, 1.0f, 1000.0f}) {
        c.evaluate(t);
        EXPECT_EQ(c.value(), 0.0f);
    }
}

TEST(ControllerEvaluate, OutsideTheKeysHoldsTheEndValues) {
    // With zerozero the segment itself would give 0 everywhere, so 0.2 and 0.8 can come only from
    // the keys.
    Controller c = twoKeys(linear, zerozero);
    c.evaluate(-1.0f);
    EXPECT_EQ(c.value(), 0.2f);
    // At and after the last key its own value wins over the segment's endpoints.
    c.evaluate(2.0f);
    EXPECT_EQ(c.value(), 0.8f);
    c.evaluate(50.0f);
    EXPECT_EQ(c.value(), 0.8f);
}

TEST(ControllerEvaluate, LinearValvalAndValzero) {
    Controller c = twoKeys(linear, valval);
    c.evaluate(0.5f);
    // 0.5 s is a quarter of the 2 s segment: 0.2 + 0.25 * 0.6 = 0.35.
    EXPECT_FLOAT_EQ(c.value(), 0.35f);
    // Shape 0 keeps linear while the endpoints change, so the segment now runs from 0.2 down to 0
    // and reads 0.1 in the middle. At 2 s the last key's 0.8 still wins over that zero end.
    c.setSegmentMode(0, 0, valzero);
    c.evaluate(1.0f);
    EXPECT_FLOAT_EQ(c.value(), 0.1f);
    c.evaluate(2.0f);
    EXPECT_EQ(c.value(), 0.8f);
}

struct ModeCase {
    std::uint32_t shape;
    std::uint32_t endpoints;
    float expected;  // at the middle of the segment, keys 0.2 -> 0.8
};

class ControllerModes : public ::testing::TestWithParam<ModeCase> {};

// The codes index the name tables directly, so a shape here must lie in 0 to 4. Endpoint codes
// from 8 up share one word and get their number appended, which keeps the names distinct as gtest
// requires.
std::string modeCaseName(const ::testing::TestParamInfo<ModeCase>& info) {
    const char* const shapes[] = {"", "Linear", "Smoothstep", "Exponential", "Minexponential"};
    const char* const endpoints[] = {"", "Valval", "Valzero", "Valone", "Zeroval", "Oneval", "Oneone", "Zerozero"};
    const ModeCase& m = info.param;
    return test::caseName(shapes[m.shape], m.endpoints < 8 ? endpoints[m.endpoints] : "UnknownEndpoints",
                          m.endpoints < 8 ? "" : std::to_string(m.endpoints));
}

TEST_P(ControllerModes, MidSegmentValue) {
    const ModeCase& m = GetParam();
    Controller c = twoKeys(m.shape, m.endpoints);
    // 1 s is the middle of the 2 s segment, u = 0.5.
    c.evaluate(1.0f);
    EXPECT_FLOAT_EQ(c.value(), m.expected);
}

// At u = 0.5 linear and smoothstep both give 1/2, exponential 5/32 and minexponential 27/32. The
// result is a + s(b - a): exponential with valval reads 0.2 + 5/32 * 0.6 = 0.29375, and with
// oneval, from 1 to 0.8, it reads 0.96875.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ControllerModes,
    ::testing::Values(ModeCase{linear, valval, 0.5f}, ModeCase{smoothstep, valval, 0.5f},
                      ModeCase{exponential, valval, 0.2f + 5.0f / 32.0f * 0.6f},
                      ModeCase{minexponential, valval, 0.2f + 27.0f / 32.0f * 0.6f},
                      ModeCase{exponential, oneval, 1.0f - 5.0f / 32.0f * 0.2f},
                      ModeCase{minexponential, zeroval, 27.0f / 32.0f * 0.8f}),
    modeCaseName);

// Each linear case reads the mean of the two ends in force: valone runs 0.2 to 1 and gives 0.6,
// oneval runs 1 to 0.8 and gives 0.9.
INSTANTIATE_TEST_SUITE_P(
    Endpoints, ControllerModes,
    ::testing::Values(ModeCase{linear, valzero, 0.1f}, ModeCase{linear, valone, 0.6f},
                      ModeCase{linear, zeroval, 0.4f}, ModeCase{linear, oneval, 0.9f},
                      ModeCase{linear, oneone, 1.0f}, ModeCase{linear, zerozero, 0.0f},
                      // Unknown endpoint codes act as zerozero (a 0 cannot be stored).
                      ModeCase{linear, 8, 0.0f}, ModeCase{smoothstep, 0xFFFFFFFFu, 0.0f}),
    modeCaseName);

TEST(ControllerEvaluate, MiddleKeyStartsTheNextSegment) {
    Controller c("c");
    c.addKey(0.0f, 0.2f);
    c.addKey(1.0f, 0.7f);
    c.addKey(2.0f, 0.9f);
    // Segment 0 keeps its default and would end at 0.7 at 1 s. Reading 0 and then 1 shows that a
    // time exactly on an inner key belongs to the segment starting there.
    c.setSegmentMode(1, linear, zeroval);
    c.evaluate(1.0f);
    EXPECT_EQ(c.value(), 0.0f);
    c.setSegmentMode(1, linear, oneone);
    c.evaluate(1.0f);
    EXPECT_EQ(c.value(), 1.0f);
}

TEST(ControllerEvaluate, UnknownShapeKeepsThePreviousValue) {
    for (std::uint32_t shape : {5u, 0xFFFFFFFFu}) {
        Controller c("c");
        c.addKey(0.0f, 0.2f);
        c.addKey(1.0f, 0.4f);
        c.addKey(3.0f, 0.8f);
        c.setSegmentMode(1, shape, valval);
        // Half way through the linear segment 0, from 0.2 to 0.4, this leaves 0.3 behind for the
        // unknown shape to keep.
        c.evaluate(0.5f);
        const float before = c.value();
        EXPECT_FLOAT_EQ(before, 0.3f);
        // A linear segment would give 0.6 here. An unknown shape writes nothing, so the result
        // depends on what was evaluated before.
        c.evaluate(2.0f);
        EXPECT_EQ(c.value(), before) << "shape " << shape;
        c.evaluate(2.9f);
        EXPECT_EQ(c.value(), before);
        // Leaving the segment evaluates again.
        c.evaluate(3.0f);
        EXPECT_EQ(c.value(), 0.8f);
    }
}

TEST(ControllerEvaluate, KeyAtTheSameTimePicksTheLaterKey) {
    Controller c("c");
    c.addKey(0.0f, 0.1f);
    c.addKey(2.0f, 0.5f);
    // The key at 2 s has to exist first: while the key at 0 is the last one, another at the same
    // time would add nothing.
    c.addKey(0.0f, 0.3f);  // lands after the first key at 0
    ASSERT_EQ(c.keyCount(), 3u);
    c.evaluate(0.0f);
    EXPECT_EQ(c.value(), 0.3f);
    c.evaluate(1.0f);
    // The segment starts from the later key at 0: half way from 0.3 to 0.5 is 0.4, where the first
    // key's 0.1 would give 0.3.
    EXPECT_FLOAT_EQ(c.value(), 0.4f);
}

TEST(ControllerEvaluate, ManyKeysPickTheLastKeyAtOrBeforeTime) {
    // Enough keys that every position of the scan is used, with repeated times among them.
    Controller c("c");
    for (int i = 0; i <= 10; ++i) c.addKey(float(i), float(i) / 10.0f);
    for (int i = 0; i < 10; ++i) {
        c.evaluate(float(i) + 0.5f);
        EXPECT_FLOAT_EQ(c.value(), (float(i) + 0.5f) / 10.0f) << i;
        // Going back from the half second to the key checks that evaluate also finds its segment
        // when time runs backwards.
        c.evaluate(float(i));
        EXPECT_FLOAT_EQ(c.value(), float(i) / 10.0f) << i;
    }
    for (float v : {0.91f, 0.92f, 0.93f, 0.94f, 0.95f}) c.addKey(3.0f, v);  // each lands after the last 3 s key
    ASSERT_EQ(c.keyCount(), 16u);
    c.evaluate(3.0f);
    EXPECT_EQ(c.value(), 0.95f);
    c.evaluate(3.5f);
    // The segment to 4 s starts at the last of the six keys at 3 s, so its middle is 0.675;
    // starting from the original 0.3 would give 0.35.
    EXPECT_FLOAT_EQ(c.value(), (0.95f + 0.4f) / 2.0f);
}

// Thirteen keys, one a second, every segment of another mode, so that a
// segment chosen one too early or too late shows: its value at the key (u = 0
// of the next segment against u = 1 of the one before) and at the middle
// differs. Values by hand, from the shape and endpoint tables: a and b are
// the segment's ends; smoothStep(u) at u = 0.5 is 1/2, smoothStep(0.25) is
// 5/32, smoothStep(0.75) is 27/32.
TEST(ControllerEvaluate, ThirteenKeysAtAndBetweenEveryKey) {
    // Eighths are exact in binary, so the inputs themselves bring no rounding into the expected
    // values.
    const float values[13] = {0.5f,   0.125f, 0.875f, 0.25f,  0.75f, 0.375f, 0.625f,
                              0.0f,   1.0f,   0.125f, 0.75f,  0.25f, 0.5f};
    struct Segment {
        std::uint32_t shape, endpoints;
        float atKey, atMiddle;  // at its start key, and half way to the next
    };
    const Segment segments[12] = {
        {smoothstep, zerozero, 0.0f, 0.0f},                          // a = b = 0
        {smoothstep, valone, 0.125f, 0.5625f},                       // 1/8 + 1/2 (1 - 1/8)
        {minexponential, valone, 0.875f, 251.0f / 256.0f},           // 7/8 + 27/32 (1 - 7/8)
        {minexponential, valone, 0.25f, 113.0f / 128.0f},            // 1/4 + 27/32 (3/4)
        {smoothstep, valzero, 0.75f, 0.375f},                        // 3/4 - 1/2 (3/4)
        {linear, valzero, 0.375f, 0.1875f},                          // 3/8 / 2
        {minexponential, valval, 0.625f, 25.0f / 256.0f},            // 5/8 + 27/32 (0 - 5/8)
        {exponential, oneone, 1.0f, 1.0f},                           // a = b = 1
        {exponential, zeroval, 0.0f, 5.0f / 256.0f},                 // 5/32 (1/8)
        {linear, zeroval, 0.0f, 0.375f},                             // 3/4 / 2
        {linear, oneval, 1.0f, 0.625f},                              // (1 + 1/4) / 2
        {exponential, zeroval, 0.0f, 5.0f / 64.0f},                  // 5/32 (1/2)
    };
    Controller c("c");
    for (int i = 0; i < 13; ++i) c.addKey(static_cast<float>(i), values[i]);
    // Modes are set after all the keys because each key appended at the end brings a new segment
    // with the default mode.
    for (unsigned i = 0; i < 12; ++i) c.setSegmentMode(i, segments[i].shape, segments[i].endpoints);
    for (int i = 0; i < 12; ++i) {
        c.evaluate(static_cast<float>(i));
        EXPECT_FLOAT_EQ(c.value(), segments[i].atKey) << "at key " << i;
        c.evaluate(static_cast<float>(i) + 0.5f);
        EXPECT_FLOAT_EQ(c.value(), segments[i].atMiddle) << "half way from key " << i;
    }
    c.evaluate(-1.0f);
    EXPECT_EQ(c.value(), 0.5f) << "before the first key: its value, not segment 0's zero";
    c.evaluate(12.0f);
    EXPECT_EQ(c.value(), 0.5f) << "on the last key";
    c.evaluate(12.5f);
    EXPECT_EQ(c.value(), 0.5f) << "past the last key";
}

TEST(ControllerAddKey, AppendsAndInsertsInTimeOrder) {
    Controller c("c");
    c.addKey(1.0f, 0.1f);
    // A first key opens no segment; each later key added here brings one.
    EXPECT_EQ(c.segmentCount(), 0u);
    c.addKey(3.0f, 0.3f);
    c.addKey(2.0f, 0.2f);
    c.addKey(-1.0f, 0.0f);
    EXPECT_EQ(timesOf(c), (std::vector<float>{-1.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(c.segmentCount(), 3u);
    // The value travels with its time: the key added third now stands at index 2, behind those at
    // -1 and 1.
    EXPECT_EQ(c.keyValue(2), 0.2f);
}

TEST(ControllerAddKey, SameTimeAsLastAddsNothingSameAsEarlierLandsAfter) {
    Controller c("c");
    c.addKey(0.0f, 0.1f);
    c.addKey(1.0f, 0.2f);
    c.addKey(2.0f, 0.3f);
    // Equal to the last key's time, so the call is dropped and the old value 0.3 stays; it does
    // not overwrite.
    c.addKey(2.0f, 0.9f);
    EXPECT_EQ(c.keyCount(), 3u);
    EXPECT_EQ(c.keyValue(2), 0.3f);
    // Equal to an earlier key's time, so a second key at 1 s goes in right behind the first, at
    // index 2, and adds a segment.
    c.addKey(1.0f, 0.6f);
    ASSERT_EQ(c.keyCount(), 4u);
    EXPECT_EQ(c.keyValue(1), 0.2f);
    EXPECT_EQ(c.keyValue(2), 0.6f);
    EXPECT_EQ(c.segmentCount(), 3u);
}

TEST(ControllerAddKey, InsertedSegmentCopiesSegmentZero) {
    Controller c("c");
    c.addKey(0.0f, 0.0f);
    c.addKey(1.0f, 0.0f);
    c.addKey(2.0f, 0.0f);
    c.setSegmentMode(0, smoothstep, valone);
    // Segment 1 gets a mode of its own, so a copy of the segment being split can be told from a
    // copy of segment 0.
    c.setSegmentMode(1, exponential, oneone);
    c.addKey(1.5f, 0.0f);  // key position 2
    ASSERT_EQ(c.segmentCount(), 3u);
    EXPECT_EQ(modeOf(c, 0), (Mode{smoothstep, valone}));
    EXPECT_EQ(modeOf(c, 1), (Mode{exponential, oneone}));
    // The new segment runs from 1.5 to 2 s, behind the split one: 1 to 1.5 s keeps exponential and
    // oneone.
    EXPECT_EQ(modeOf(c, 2), (Mode{smoothstep, valone}));
    // Appending after the last key gives the default, not the copy.
    c.addKey(5.0f, 0.0f);
    EXPECT_EQ(modeOf(c, 3), (Mode{linear, valval}));
    // In front of the first key as well: a copy of segment 0 at position 0.
    c.addKey(-1.0f, 0.0f);
    EXPECT_EQ(modeOf(c, 0), (Mode{smoothstep, valone}));
    EXPECT_EQ(c.segmentCount(), 5u);
}

TEST(ControllerAddKey, StoresValuesUnclamped) {
    Controller c("c");
    // Only adding takes values outside 0 to 1 as they are; setKeyValue clamps them, as
    // ControllerSetKeyValue checks.
    c.addKey(0.0f, 1.5f);
    c.addKey(1.0f, -2.0f);
    EXPECT_EQ(c.keyValue(0), 1.5f);
    EXPECT_EQ(c.keyValue(1), -2.0f);
}

TEST(ControllerRemoveKey, RemovesTheSegmentBeforeTheKey) {
    Controller c("c");
    for (int i = 0; i < 4; ++i) c.addKey(float(i), 0.0f);
    // Three different shapes mark the segments, so the ones that survive a removal can be
    // recognised; endpoint code 0 leaves valval.
    c.setSegmentMode(0, smoothstep, 0);
    c.setSegmentMode(1, exponential, 0);
    c.setSegmentMode(2, minexponential, 0);
    // Key 2 takes the segment from 1 to 2 s with it, so the joined stretch from 1 to 3 s keeps
    // minexponential, the mode that stood after the key.
    c.removeKey(2);
    EXPECT_EQ(timesOf(c), (std::vector<float>{0.0f, 1.0f, 3.0f}));
    ASSERT_EQ(c.segmentCount(), 2u);
    EXPECT_EQ(modeOf(c, 0).shape, std::uint32_t(smoothstep));
    EXPECT_EQ(modeOf(c, 1).shape, std::uint32_t(minexponential));
    // The first key has no segment before it, so the one after it goes instead and minexponential
    // remains.
    c.removeKey(0);
    EXPECT_EQ(timesOf(c), (std::vector<float>{1.0f, 3.0f}));
    ASSERT_EQ(c.segmentCount(), 1u);
    EXPECT_EQ(modeOf(c, 0).shape, std::uint32_t(minexponential));
    c.removeKey(2);  // out of range
    // The largest index would wrap to 0 if one were added to it before the range check.
    c.removeKey(UINT_MAX);
    EXPECT_EQ(c.keyCount(), 2u);
}

TEST(ControllerRemoveKey, OneKeyKeepsItsSegment) {
    Controller c("c");
    c.addKey(0.0f, 0.3f);
    c.addKey(2.0f, 0.7f);
    c.setSegmentMode(0, exponential, oneval);
    c.removeKey(1);
    EXPECT_EQ(c.keyCount(), 1u);
    // Here segmentCount is not keyCount - 1: going from two keys to one leaves the segment in
    // place. Evaluation ignores it and reads 0.3 at all four times, although oneval would start at
    // 1.
    EXPECT_EQ(c.segmentCount(), 1u);
    for (float t : {-1.0f, 0.0f, 1.0f, 9.0f}) {
        c.evaluate(t);
        EXPECT_EQ(c.value(), 0.3f);
    }
    // The kept segment is segment 0 again once a key is added.
    c.addKey(4.0f, 0.5f);
    EXPECT_EQ(modeOf(c, 0), (Mode{exponential, oneval}));
    // The added key brings its own segment besides the kept one, so two keys now have two
    // segments.
    EXPECT_EQ(c.segmentCount(), 2u);
}

TEST(ControllerRemoveKey, LastKeyGoneResetsTheValue) {
    Controller c("c");
    c.addKey(0.0f, 0.6f);
    c.evaluate(1.0f);
    ASSERT_EQ(c.value(), 0.6f);
    c.removeKey(0);
    EXPECT_EQ(c.keyCount(), 0u);
    // The value drops to 0 on removal itself, before any further evaluate.
    EXPECT_EQ(c.value(), 0.0f);
    c.evaluate(1.0f);
    EXPECT_EQ(c.value(), 0.0f);
}

TEST(ControllerClearKeys, EmptiesEverything) {
    Controller c = twoKeys(smoothstep, oneone);
    // With oneone this leaves the value at 1, so the 0 read below must come from clearKeys.
    c.evaluate(1.0f);
    c.clearKeys();
    EXPECT_EQ(c.keyCount(), 0u);
    EXPECT_EQ(c.segmentCount(), 0u);
    EXPECT_EQ(c.value(), 0.0f);
    c.addKey(0.0f, 0.0f);
    c.addKey(1.0f, 0.0f);
    // Unlike removing keys down to one, clearing keeps no mode: the new segment has the defaults,
    // not smoothstep and oneone.
    EXPECT_EQ(modeOf(c, 0), (Mode{linear, valval}));
}

// One call of setKeyTime: the key times to start from, the key to move, the time asked for, and
// whether the move is accepted.
struct MoveCase {
    std::vector<float> keys;
    unsigned index;
    float time;
    bool moves;
};

class ControllerSetKeyTime : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ControllerSetKeyTime, OnlyBetweenNeighbours) {
    const MoveCase& m = GetParam();
    Controller c("c");
    for (float t : m.keys) c.addKey(t, 0.5f);
    std::vector<float> expected = m.keys;
    // The index is used only for accepted moves, so the cases with an index past the keys, or with
    // no keys, never reach into the vector.
    if (m.moves) expected[m.index] = m.time;
    c.setKeyTime(m.index, m.time);
    EXPECT_EQ(timesOf(c), expected);
}

// A new time must lie strictly between the neighbours: key 1 of {1, 2, 3} may go to 1.5 but not to
// 1 or 3. The first key is bound only from above, the last only from below, and a single key not
// at all. A refused time leaves the list as it was and is not clamped to the nearest allowed one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerSetKeyTime,
    ::testing::Values(MoveCase{{1, 2, 3}, 0, 0.5f, true}, MoveCase{{1, 2, 3}, 0, 1.9f, true},
                      MoveCase{{1, 2, 3}, 0, 2.0f, false}, MoveCase{{1, 2, 3}, 0, 2.5f, false},
                      MoveCase{{1, 2, 3}, 2, 9.0f, true}, MoveCase{{1, 2, 3}, 2, 2.0f, false},
                      MoveCase{{1, 2, 3}, 2, 1.5f, false}, MoveCase{{1, 2, 3}, 1, 1.5f, true},
                      MoveCase{{1, 2, 3}, 1, 1.0f, false}, MoveCase{{1, 2, 3}, 1, 3.0f, false},
                      MoveCase{{1, 2, 3}, 1, 0.0f, false}, MoveCase{{1, 2, 3}, 3, 2.5f, false},
                      MoveCase{{1}, 0, -7.0f, true}, MoveCase{{1, 2}, 0, 5.0f, false},
                      MoveCase{{1, 2}, 1, 0.5f, false}, MoveCase{{1, 2}, 1, 1.5f, true},
                      MoveCase{{}, 0, 1.0f, false}),
    [](const auto& i) {
        // Key count, index and time together differ between the cases, which the names need
        // because gtest wants them unique within a suite.
        const MoveCase& m = i.param;
        return test::caseName(m.keys.size(), "KeysKey", m.index, "To", m.time, m.moves ? "Moves" : "Stays");
    });

TEST(ControllerSetKeyValue, ClampsToUnitRange) {
    Controller c("c");
    c.addKey(0.0f, 0.5f);
    c.setKeyValue(0, 1.5f);
    EXPECT_EQ(c.keyValue(0), 1.0f);
    c.setKeyValue(0, -0.2f);
    EXPECT_EQ(c.keyValue(0), 0.0f);
    c.setKeyValue(0, 0.25f);
    EXPECT_EQ(c.keyValue(0), 0.25f);
    // Index 1 is past the only key: the call neither adds a key nor touches key 0.
    c.setKeyValue(1, 0.75f);
    EXPECT_EQ(c.keyCount(), 1u);
    EXPECT_EQ(c.keyValue(0), 0.25f);
}

TEST(ControllerSegmentAt, FindsTheHoldingSegment) {
    Controller c("c");
    EXPECT_EQ(c.segmentAt(0.0f), -1);
    c.addKey(0.0f, 0.0f);
    // One key still makes no segment, so the answer stays -1 until a second is added.
    EXPECT_EQ(c.segmentAt(0.0f), -1);
    c.addKey(1.0f, 0.0f);
    c.addKey(2.0f, 0.0f);
    // Times before the first key count as segment 0, times after the last give -1. A time on an
    // inner key belongs to the segment ending there, so 1 s gives 0, whereas evaluate takes the
    // segment that starts at that key.
    const std::pair<float, int> cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 0}, {1.0f, 0},
                                           {1.5f, 1}, {2.0f, 1}, {2.5f, -1}};
    for (const auto& [time, segment] : cases) EXPECT_EQ(c.segmentAt(time), segment) << time;
}

TEST(ControllerAccessors, OutOfRangeReadsZero) {
    Controller c = twoKeys(smoothstep, valone);
    EXPECT_EQ(c.keyTime(1), 2.0f);
    // Zero is also a valid key time and value, so a caller must compare the index with keyCount to
    // tell a missing key from a key at 0.
    EXPECT_EQ(c.keyTime(2), 0.0f);
    EXPECT_EQ(c.keyValue(2), 0.0f);
    EXPECT_EQ(c.segmentEndTime(0), 2.0f);
    EXPECT_EQ(c.segmentEndTime(1), 0.0f);
    EXPECT_EQ(c.segmentEndTime(UINT_MAX), 0.0f);
    EXPECT_EQ(modeOf(c, 0), (Mode{smoothstep, valone}));
    // Code 0 means "keep" when a mode is set and cannot be stored, so a pair of zeros can only
    // mean that there is no such segment.
    EXPECT_EQ(modeOf(c, 1), (Mode{0, 0}));
    EXPECT_EQ(modeOf(c, UINT_MAX), (Mode{0, 0}));
}

TEST(ControllerSetSegmentMode, ZeroKeepsAndOutOfRangeIgnored) {
    Controller c = twoKeys(exponential, oneval);
    // Each field is kept on its own: here the shape stays while the endpoints change, and the next
    // call does the reverse.
    c.setSegmentMode(0, 0, valzero);
    EXPECT_EQ(modeOf(c, 0), (Mode{exponential, valzero}));
    c.setSegmentMode(0, linear, 0);
    EXPECT_EQ(modeOf(c, 0), (Mode{linear, valzero}));
    c.setSegmentMode(0, 77, 88);  // unknown codes are stored as given
    EXPECT_EQ(modeOf(c, 0), (Mode{77, 88}));
    // Index 1 is past the only segment; the call is ignored and creates none.
    c.setSegmentMode(1, smoothstep, valval);
    EXPECT_EQ(c.segmentCount(), 1u);
}

// Every change moves the revision on, to a number no other controller had.
TEST(ControllerRevision, EveryChangeGivesANewNumber) {
    // The changes run in this order on one controller, and each must really alter it: key 0 may
    // move to 0.5 because key 1 stands at 2 s, key 1 goes from 1 to 0.25, and two keys are left
    // for clearKeys to remove.
    const std::vector<std::pair<const char*, std::function<void(Controller&)>>> changes = {
        {"addKey", [](Controller& c) { c.addKey(3.0f, 0.5f); }},
        {"setKeyTime", [](Controller& c) { c.setKeyTime(0, 0.5f); }},
        {"setKeyValue", [](Controller& c) { c.setKeyValue(1, 0.25f); }},
        {"setSegmentMode", [](Controller& c) { c.setSegmentMode(0, smoothstep, valone); }},
        {"removeKey", [](Controller& c) { c.removeKey(0); }},
        {"clearKeys", [](Controller& c) { c.clearKeys(); }},
    };
    Controller c("c");
    c.addKey(1.0f, 0.0f);
    c.addKey(2.0f, 1.0f);
    std::set<std::uint64_t> seen{c.revision()};
    for (const auto& [what, change] : changes) {
        change(c);
        // The set keeps all numbers seen so far, so insert fails on a return to an older number as
        // well as on an unchanged one.
        EXPECT_TRUE(seen.insert(c.revision()).second) << what;
    }
    const std::uint64_t before = c.revision();
    // 1.5 s lies past the keys, which are gone by now; even so, the call must leave the revision
    // alone.
    c.evaluate(1.5f);
    EXPECT_EQ(c.revision(), before) << "evaluating changes no key";
    Controller other("other");
    // The set still holds the numbers c went through, and a controller without any keys must not
    // start with one of them.
    EXPECT_TRUE(seen.insert(other.revision()).second) << "a new controller";
}

}  // namespace
}  // namespace kelm
