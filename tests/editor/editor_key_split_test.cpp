/*
 * Checks how a curve changes when a key is added to it, either with the value the curve has there
 * (insertKeyOnCurve) or with a given one (addSplittingKey). A table with a row for each pairing of
 * shape, endpoints and call drives one parameterized test, which builds a curve of three keys,
 * splits its first segment and compares keys, modes and sampled values. Plain tests then cover
 * what the table leaves out: a split away from the middle, keys before and after the curve, an
 * empty curve and times where a key already is.
 */
#include "editor/editor_key_split.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kelm {
namespace {

// Chooses the call under test: Inserted goes through insertKeyOnCurve, Recorded through
// addSplittingKey with the value 0, which in general bends the curve while the modes come out the
// same.
enum class Added { Inserted, Recorded };

// Keys (0 s, 0.2), (2 s, 0.8) and (3 s, 0.4); the first segment has the
// row's modes, the second is exponential oneval and must stay so. The new
// key lands at 1 s, half way into the first segment, where linear and
// smoothstep have risen by 1/2, exponential by 5/32 and minexponential by
// 27/32. a and b are the row's endpoints' values (0.2 or 0 or 1, 0.8 or 0
// or 1); the key gets the curve's value a + rise (b - a) when inserted, 0
// when recorded; half way into each new half the value is a + rise (key - a)
// and key + rise (b - key).
struct SplitRow {
    std::uint32_t shape;
    std::uint32_t endpoints;
    Added added;
    // Endpoints expected before and after the new key. The outer end keeps its kind and the end at
    // the new key becomes val, so oneone splits into oneval and valone.
    std::uint32_t firstHalf;
    std::uint32_t secondHalf;
    float key;
    float firstMiddle;   // at 0.5 s
    float secondMiddle;  // at 1.5 s
};

// Four shapes by seven endpoints by two calls. Traced for exponential valone inserted, where a is
// 0.2 and b is 1: the key gets 0.2 + 5/32 * 0.8 = 0.325, the first middle is 0.2 + 5/32 * 0.125 =
// 0.2195313 and the second 0.325 + 5/32 * 0.675 = 0.4304688. The linear and smoothstep rows share
// their numbers, because both have risen by 1/2 half way; only the check of the shape tells them
// apart.
const SplitRow kSplits[] = {
    {linear, valval, Added::Inserted, valval, valval, 0.5f, 0.35f, 0.65f},
    {linear, valval, Added::Recorded, valval, valval, 0.0f, 0.1f, 0.4f},
    {linear, valzero, Added::Inserted, valval, valzero, 0.1f, 0.15f, 0.05f},
    {linear, valzero, Added::Recorded, valval, valzero, 0.0f, 0.1f, 0.0f},
    {linear, valone, Added::Inserted, valval, valone, 0.6f, 0.4f, 0.8f},
    {linear, valone, Added::Recorded, valval, valone, 0.0f, 0.1f, 0.5f},
    {linear, zeroval, Added::Inserted, zeroval, valval, 0.4f, 0.2f, 0.6f},
    {linear, zeroval, Added::Recorded, zeroval, valval, 0.0f, 0.0f, 0.4f},
    {linear, oneval, Added::Inserted, oneval, valval, 0.9f, 0.95f, 0.85f},
    {linear, oneval, Added::Recorded, oneval, valval, 0.0f, 0.5f, 0.4f},
    {linear, oneone, Added::Inserted, oneval, valone, 1.0f, 1.0f, 1.0f},
    {linear, oneone, Added::Recorded, oneval, valone, 0.0f, 0.5f, 0.5f},
    {linear, zerozero, Added::Inserted, zeroval, valzero, 0.0f, 0.0f, 0.0f},
    {linear, zerozero, Added::Recorded, zeroval, valzero, 0.0f, 0.0f, 0.0f},
    {smoothstep, valval, Added::Inserted, valval, valval, 0.5f, 0.35f, 0.65f},
    {smoothstep, valval, Added::Recorded, valval, valval, 0.0f, 0.1f, 0.4f},
    {smoothstep, valzero, Added::Inserted, valval, valzero, 0.1f, 0.15f, 0.05f},
    {smoothstep, valzero, Added::Recorded, valval, valzero, 0.0f, 0.1f, 0.0f},
    {smoothstep, valone, Added::Inserted, valval, valone, 0.6f, 0.4f, 0.8f},
    {smoothstep, valone, Added::Recorded, valval, valone, 0.0f, 0.1f, 0.5f},
    {smoothstep, zeroval, Added::Inserted, zeroval, valval, 0.4f, 0.2f, 0.6f},
    {smoothstep, zeroval, Added::Recorded, zeroval, valval, 0.0f, 0.0f, 0.4f},
    {smoothstep, oneval, Added::Inserted, oneval, valval, 0.9f, 0.95f, 0.85f},
    {smoothstep, oneval, Added::Recorded, oneval, valval, 0.0f, 0.5f, 0.4f},
    {smoothstep, oneone, Added::Inserted, oneval, valone, 1.0f, 1.0f, 1.0f},
    {smoothstep, oneone, Added::Recorded, oneval, valone, 0.0f, 0.5f, 0.5f},
    {smoothstep, zerozero, Added::Inserted, zeroval, valzero, 0.0f, 0.0f, 0.0f},
    {smoothstep, zerozero, Added::Recorded, zeroval, valzero, 0.0f, 0.0f, 0.0f},
    {exponential, valval, Added::Inserted, valval, valval, 0.29375f, 0.2146484f, 0.3728516f},
    {exponential, valval, Added::Recorded, valval, valval, 0.0f, 0.16875f, 0.125f},
    {exponential, valzero, Added::Inserted, valval, valzero, 0.16875f, 0.1951172f, 0.1423828f},
    {exponential, valzero, Added::Recorded, valval, valzero, 0.0f, 0.16875f, 0.0f},
    {exponential, valone, Added::Inserted, valval, valone, 0.325f, 0.2195313f, 0.4304688f},
    {exponential, valone, Added::Recorded, valval, valone, 0.0f, 0.16875f, 0.15625f},
    {exponential, zeroval, Added::Inserted, zeroval, valval, 0.125f, 0.01953125f, 0.2304688f},
    {exponential, zeroval, Added::Recorded, zeroval, valval, 0.0f, 0.0f, 0.125f},
    {exponential, oneval, Added::Inserted, oneval, valval, 0.96875f, 0.9951172f, 0.9423828f},
    {exponential, oneval, Added::Recorded, oneval, valval, 0.0f, 0.84375f, 0.125f},
    {exponential, oneone, Added::Inserted, oneval, valone, 1.0f, 1.0f, 1.0f},
    {exponential, oneone, Added::Recorded, oneval, valone, 0.0f, 0.84375f, 0.15625f},
    {exponential, zerozero, Added::Inserted, zeroval, valzero, 0.0f, 0.0f, 0.0f},
    {exponential, zerozero, Added::Recorded, zeroval, valzero, 0.0f, 0.0f, 0.0f},
    {minexponential, valval, Added::Inserted, valval, valval, 0.70625f, 0.6271484f, 0.7853516f},
    {minexponential, valval, Added::Recorded, valval, valval, 0.0f, 0.03125f, 0.675f},
    {minexponential, valzero, Added::Inserted, valval, valzero, 0.03125f, 0.05761719f, 0.004882812f},
    {minexponential, valzero, Added::Recorded, valval, valzero, 0.0f, 0.03125f, 0.0f},
    {minexponential, valone, Added::Inserted, valval, valone, 0.875f, 0.7695312f, 0.9804688f},
    {minexponential, valone, Added::Recorded, valval, valone, 0.0f, 0.03125f, 0.84375f},
    {minexponential, zeroval, Added::Inserted, zeroval, valval, 0.675f, 0.5695313f, 0.7804688f},
    {minexponential, zeroval, Added::Recorded, zeroval, valval, 0.0f, 0.0f, 0.675f},
    {minexponential, oneval, Added::Inserted, oneval, valval, 0.83125f, 0.8576172f, 0.8048828f},
    {minexponential, oneval, Added::Recorded, oneval, valval, 0.0f, 0.15625f, 0.675f},
    {minexponential, oneone, Added::Inserted, oneval, valone, 1.0f, 1.0f, 1.0f},
    {minexponential, oneone, Added::Recorded, oneval, valone, 0.0f, 0.15625f, 0.84375f},
    {minexponential, zerozero, Added::Inserted, zeroval, valzero, 0.0f, 0.0f, 0.0f},
    {minexponential, zerozero, Added::Recorded, zeroval, valzero, 0.0f, 0.0f, 0.0f},
};

class KeySplit : public ::testing::TestWithParam<SplitRow> {};

// The controller keeps the result of its last evaluate, so both calls belong together and c can't
// be const.
float at(Controller& c, float t) {
    c.evaluate(t);
    return c.value();
}

TEST_P(KeySplit, BothHalvesKeepTheShapeAndTheirOuterEndpoint) {
    const SplitRow& row = GetParam();
    Controller c("fade");
    c.addKey(0.0f, 0.2f);
    c.addKey(2.0f, 0.8f);
    c.addKey(3.0f, 0.4f);
    c.setSegmentMode(0, row.shape, row.endpoints);
    // This segment has index 1 here and index 2 after the split, where it is checked again.
    c.setSegmentMode(1, exponential, oneval);

    const int index = row.added == Added::Inserted ? insertKeyOnCurve(c, 1.0f) : addSplittingKey(c, 1.0f, 0.0f);
    ASSERT_EQ(index, 1);
    ASSERT_EQ(c.keyCount(), 4u);
    ASSERT_EQ(c.segmentCount(), 3u);
    EXPECT_FLOAT_EQ(c.keyTime(1), 1.0f);
    EXPECT_NEAR(c.keyValue(1), row.key, 1e-6f);

    SegmentMode mode = c.segmentMode(0);
    EXPECT_EQ(mode.shape, row.shape);
    EXPECT_EQ(mode.endpoints, row.firstHalf);
    mode = c.segmentMode(1);
    EXPECT_EQ(mode.shape, row.shape);
    EXPECT_EQ(mode.endpoints, row.secondHalf);

    // The other keys and the segment after them as they were.
    EXPECT_FLOAT_EQ(c.keyTime(0), 0.0f);
    EXPECT_FLOAT_EQ(c.keyValue(0), 0.2f);
    EXPECT_FLOAT_EQ(c.keyTime(2), 2.0f);
    EXPECT_FLOAT_EQ(c.keyValue(2), 0.8f);
    EXPECT_FLOAT_EQ(c.keyTime(3), 3.0f);
    EXPECT_FLOAT_EQ(c.keyValue(3), 0.4f);
    mode = c.segmentMode(2);
    EXPECT_EQ(mode.shape, static_cast<std::uint32_t>(exponential));
    EXPECT_EQ(mode.endpoints, static_cast<std::uint32_t>(oneval));

    // At the split and on both sides of it.
    EXPECT_NEAR(at(c, 1.0f), row.key, 1e-6f) << "the second half starts on the key";
    // This samples just short of the key, so the tolerance is wider to leave room for the rest of
    // the rise. A first half that still ended on the old endpoint would miss by far more in most
    // rows.
    EXPECT_NEAR(at(c, 0.9999f), row.key, 2e-3f) << "the first half ends on it";
    EXPECT_NEAR(at(c, 0.5f), row.firstMiddle, 1e-6f);
    EXPECT_NEAR(at(c, 1.5f), row.secondMiddle, 1e-6f);
    // Half way from 2 s to 3 s: oneval starts the segment on 1 instead of the key's 0.8, which
    // gives 0.90625.
    EXPECT_NEAR(at(c, 2.5f), 1.0f + 0.15625f * (0.4f - 1.0f), 1e-6f) << "the next segment as it was";
}

// GoogleTest wants names that are unique and made of letters, digits and underscores; shape,
// endpoints and call together give that, as in linear_valone_inserted. The arrays are indexed by
// the mode numbers, so a new mode needs its entry here before a row uses it.
std::string rowName(const ::testing::TestParamInfo<SplitRow>& paramInfo) {
    static const char* const kShapes[] = {"none", "linear", "smoothstep", "exponential", "minexponential"};
    static const char* const kEndpoints[] = {"none",   "valval", "valzero",  "valone",
                                             "zeroval", "oneval", "oneone", "zerozero"};
    const SplitRow& r = paramInfo.param;
    return std::string(kShapes[r.shape]) + "_" + kEndpoints[r.endpoints] +
           (r.added == Added::Inserted ? "_inserted" : "_recorded");
}

// The prefix makes this suite EveryShapeAndEndpoints/KeySplit, so the plain TESTs below can share
// the name KeySplit without using the fixture.
INSTANTIATE_TEST_SUITE_P(EveryShapeAndEndpoints, KeySplit, ::testing::ValuesIn(kSplits), rowName);

TEST(KeySplit, ALinearSegmentSplitAtItsValueIsTheSameLine) {
    Controller c("line");
    c.addKey(0.0f, 0.2f);
    c.addKey(2.0f, 0.8f);
    c.setSegmentMode(0, linear, valone);
    const float before[] = {at(c, 0.25f), at(c, 0.7f), at(c, 1.3f), at(c, 1.9f)};
    // The line runs from 0.2 to 1 in 2 s, so the key gets 0.2 + 0.3 * 0.8 = 0.44. Both parts then
    // rise by 0.4 per second, 0.24 in 0.6 s and 0.56 in 1.4 s, as the whole did.
    ASSERT_EQ(insertKeyOnCurve(c, 0.6f), 1);
    const float after[] = {at(c, 0.25f), at(c, 0.7f), at(c, 1.3f), at(c, 1.9f)};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(after[i], before[i], 1e-6f) << i;
}

TEST(KeySplit, KeysOutsideTheCurveBeginOrEndItWithALinearSegment) {
    Controller c("ends");
    c.addKey(1.0f, 0.3f);
    c.addKey(2.0f, 0.6f);
    c.setSegmentMode(0, smoothstep, oneval);
    // Before the first key: addKey alone would copy segment 0's modes there.
    ASSERT_EQ(insertKeyOnCurve(c, 0.5f), 0);
    // Outside the curve the key's own value counts, not the 1 on which oneval starts the segment.
    EXPECT_FLOAT_EQ(c.keyValue(0), 0.3f) << "the curve's value before its first key";
    SegmentMode mode = c.segmentMode(0);
    EXPECT_EQ(mode.shape, static_cast<std::uint32_t>(linear));
    EXPECT_EQ(mode.endpoints, static_cast<std::uint32_t>(valval));
    mode = c.segmentMode(1);
    EXPECT_EQ(mode.shape, static_cast<std::uint32_t>(smoothstep));
    EXPECT_EQ(mode.endpoints, static_cast<std::uint32_t>(oneval));
    // With oneval copied to the new segment, this would lie half way from 1 to 0.3, at 0.65.
    EXPECT_NEAR(at(c, 0.75f), 0.3f, 1e-6f) << "flat up to the old first key";

    // After the last key: a recorded key of value 0 ends the curve.
    ASSERT_EQ(addSplittingKey(c, 4.0f, 0.0f), 3);
    mode = c.segmentMode(2);
    EXPECT_EQ(mode.shape, static_cast<std::uint32_t>(linear));
    EXPECT_EQ(mode.endpoints, static_cast<std::uint32_t>(valval));
    // Half way from 0.6 at 2 s to 0 at 4 s.
    EXPECT_NEAR(at(c, 3.0f), 0.3f, 1e-6f);
    mode = c.segmentMode(1);
    EXPECT_EQ(mode.endpoints, static_cast<std::uint32_t>(oneval)) << "the segment before it as it was";
}

TEST(KeySplit, AtTheLastKeysTimeNothingIsAddedAndIntoAnEmptyCurveOneKey) {
    Controller c("edge");
    EXPECT_EQ(addSplittingKey(c, 1.0f, 0.0f), 0);
    EXPECT_EQ(c.keyCount(), 1u);
    EXPECT_EQ(c.segmentCount(), 0u);
    // No segment begins at the last key, so there is nothing to split; -1 reports that the curve
    // was left alone.
    EXPECT_EQ(addSplittingKey(c, 1.0f, 0.5f), -1);
    EXPECT_EQ(c.keyCount(), 1u);
}

TEST(KeySplit, AtAnEarlierKeysTimeTheKeyLandsAfterItAndSplitsTheNextSegment) {
    Controller c("same time");
    c.addKey(0.0f, 0.2f);
    c.addKey(1.0f, 0.4f);
    c.addKey(2.0f, 0.8f);
    c.setSegmentMode(1, smoothstep, zeroval);
    // At 1 s the segment from 1 s starts on 0 (zeroval): that is the curve's value.
    ASSERT_EQ(insertKeyOnCurve(c, 1.0f), 2);
    EXPECT_FLOAT_EQ(c.keyValue(2), 0.0f);
    // Two keys now share the time 1 s. The segment between them has no length and keeps zeroval,
    // while the one after it starts from the new key's own 0 and so can be valval without changing
    // the curve.
    SegmentMode mode = c.segmentMode(1);
    EXPECT_EQ(mode.endpoints, static_cast<std::uint32_t>(zeroval));
    mode = c.segmentMode(2);
    EXPECT_EQ(mode.shape, static_cast<std::uint32_t>(smoothstep));
    EXPECT_EQ(mode.endpoints, static_cast<std::uint32_t>(valval));
    EXPECT_NEAR(at(c, 1.5f), 0.4f, 1e-6f) << "half way from 0 to 0.8 as before";
}

}  // namespace
}  // namespace kelm
