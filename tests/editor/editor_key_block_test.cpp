// Blocks of keys: copying keeps spacing, values and the segments between the
// keys; pasting replaces keys at equal times, keeps the others and the shape
// of the curve around, and leaves out what lies past the end; moving keeps
// order and stops next to keys outside the block.
#include <gtest/gtest.h>

#include <vector>

#include "editor/editor_key_block.h"

namespace kelm {
namespace {

// A key and the mode of its segment in one value, so that a whole curve can be written and
// compared as one list. The last key begins no segment, which is why the modes have defaults and
// the cases leave them out there.
struct Key {
    float time, value;
    std::uint32_t shape = linear, endpoints = valval;  // of the segment that begins here
    // Exact float comparison: the pasted times are sums such as 5 + 1 that float holds exactly,
    // and the values are only carried over.
    bool operator==(const Key& o) const {
        return time == o.time && value == o.value && shape == o.shape && endpoints == o.endpoints;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Key's namespace;
// without it a failed comparison would print bytes instead of keys.
std::ostream& operator<<(std::ostream& out, const Key& k) {
    return out << "(" << k.time << ", " << k.value << ", " << k.shape << "/" << k.endpoints << ")";
}

// The keys of c with the modes of their segments; the last key's is linear/valval.
std::vector<Key> keysOf(const Controller& c) {
    std::vector<Key> keys;
    for (unsigned i = 0; i < c.keyCount(); ++i) {
        Key k{c.keyTime(i), c.keyValue(i)};
        if (i + 1 < c.keyCount()) {
            k.shape = c.segmentMode(i).shape;
            k.endpoints = c.segmentMode(i).endpoints;
        }
        keys.push_back(k);
    }
    return keys;
}

Controller make(const char* name, const std::vector<Key>& keys) {
    Controller c(name);
    // All keys go in before any mode is set, because segment i exists only once the keys on both
    // sides do. The list has to be in time order for keys[i] to match segment i.
    for (const Key& k : keys) c.addKey(k.time, k.value);
    for (unsigned i = 0; i + 1 < keys.size(); ++i) c.setSegmentMode(i, keys[i].shape, keys[i].endpoints);
    return c;
}

// Keys at 1, 2, 3, 4 s; the segments smoothstep, exponential/valzero, minexponential/oneone.
Controller source() {
    return make("A", {{1.0f, 0.1f, smoothstep, valval},
                      {2.0f, 0.2f, exponential, valzero},
                      {3.0f, 1.5f, minexponential, oneone},
                      {4.0f, 0.4f}});
}

TEST(KeyBlock, CopyKeepsSpacingValuesAndTheSegmentsBetween) {
    const Controller a = source();
    // Any order, a repeat and an index past the end: keys 1, 2 and 3.
    const KeyBlock b = copyKeys(a, {3, 1, 2, 1, 9});
    ASSERT_EQ(b.keys.size(), 3u);
    // Times count from the earliest copied key: 2, 3 and 4 s in the source become 0, 1 and 2.
    EXPECT_EQ(b.keys[0].time, 0.0f);
    EXPECT_EQ(b.keys[1].time, 1.0f);
    EXPECT_EQ(b.keys[2].time, 2.0f);
    EXPECT_EQ(b.keys[1].value, 1.5f) << "values as they are, past 1 too";
    ASSERT_EQ(b.segments.size(), 2u);
    EXPECT_EQ(b.segments[0].shape, exponential);
    EXPECT_EQ(b.segments[0].endpoints, valzero);
    EXPECT_EQ(b.segments[1].shape, minexponential);
    // Keys 0 and 2: between them the segment that begins at key 0.
    const KeyBlock gap = copyKeys(a, {0, 2});
    ASSERT_EQ(gap.segments.size(), 1u);
    EXPECT_EQ(gap.segments[0].shape, smoothstep);
    EXPECT_TRUE(copyKeys(a, {7}).empty());
}

TEST(KeyBlock, PasteIntoAnotherControllerOverItsKeys) {
    const KeyBlock b = copyKeys(source(), {1, 2});  // 0 s: 0.2, 1 s: 1.5, exponential/valzero between
    // The block's first key goes to at; latest is the last time a key may have, itself included;
    // pasted is the number of keys that went in.
    struct Case {
        const char* what;
        std::vector<Key> target;
        float at;
        float latest;
        unsigned pasted;
        std::vector<Key> expected;
    };
    // Each pasted key but the last brings its mode from the block, even when an old key lies
    // between, as at 5.5 s. The last one takes over the mode of the segment it falls into: in the
    // third case the key at 6 s gets smoothstep/oneone, which the replaced key at 5 s had carried
    // on to 8 s. Where no segment was, before the first key or after the last, the new one is
    // linear/valval.
    const std::vector<Case> cases = {
        {"into an empty controller", {}, 5.0f, 240.0f, 2, {{5.0f, 0.2f, exponential, valzero}, {6.0f, 1.5f}}},
        {"inside a segment: the curve around keeps its mode",
         {{0.0f, 0.0f, oneval, zeroval}, {10.0f, 1.0f}},
         5.0f,
         240.0f,
         2,
         {{0.0f, 0.0f, oneval, zeroval}, {5.0f, 0.2f, exponential, valzero}, {6.0f, 1.5f, oneval, zeroval},
          {10.0f, 1.0f}}},
        {"over a key at the same time: replaced",
         {{4.0f, 0.9f, smoothstep, valval}, {5.0f, 0.7f, smoothstep, oneone}, {8.0f, 0.3f}},
         5.0f,
         240.0f,
         2,
         {{4.0f, 0.9f, smoothstep, valval}, {5.0f, 0.2f, exponential, valzero}, {6.0f, 1.5f, smoothstep, oneone},
          {8.0f, 0.3f}}},
        {"over both ends and a key between that stays",
         {{5.0f, 0.7f, minexponential, valval}, {5.5f, 0.6f, smoothstep, zerozero}, {6.0f, 0.3f}},
         5.0f,
         240.0f,
         2,
         {{5.0f, 0.2f, exponential, valzero}, {5.5f, 0.6f, smoothstep, zerozero}, {6.0f, 1.5f}}},
        {"before every key", {{20.0f, 0.5f}}, 5.0f, 240.0f, 2,
         {{5.0f, 0.2f, exponential, valzero}, {6.0f, 1.5f, linear, valval}, {20.0f, 0.5f}}},
        {"at the end of the timeline: what lies past it is left out",
         {{230.0f, 0.5f, smoothstep, valone}, {236.0f, 0.1f}},
         239.5f,
         240.0f,
         1,
         {{230.0f, 0.5f, smoothstep, valone}, {236.0f, 0.1f, linear, valval}, {239.5f, 0.2f}}},
        {"exactly at the end", {{1.0f, 0.5f}}, 240.0f, 240.0f, 1, {{1.0f, 0.5f}, {240.0f, 0.2f}}},
        {"past the end: nothing", {{1.0f, 0.5f}}, 240.5f, 240.0f, 0, {{1.0f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controller target = make("B", c.target);
        EXPECT_EQ(pasteKeys(target, b, c.at, c.latest), c.pasted);
        EXPECT_EQ(keysOf(target), c.expected);
    }
}

TEST(KeyBlock, PastedSegmentsShapeTheCurveAsTheyDidWhereCopied) {
    const Controller a = source();
    Controller b("B");
    b.addKey(0.0f, 0.0f);
    b.addKey(20.0f, 0.0f);
    // The keys at 1, 2 and 3 s land at 10, 11 and 12 s, so 1 + u in the source and 10 + u here are
    // the same place in the block.
    ASSERT_EQ(pasteKeys(b, copyKeys(a, {0, 1, 2}), 10.0f, 240.0f), 3u);
    Controller a2 = source();
    for (float u : {0.25f, 0.5f, 1.3f, 1.75f}) {
        a2.evaluate(1.0f + u);
        b.evaluate(10.0f + u);
        EXPECT_NEAR(b.value(), a2.value(), 1e-5f) << u;
    }
}

TEST(KeyBlock, MovedKeysKeepTheirOrderAndStopNextToTheKeysOutside) {
    // The shift asked for is delta; applied is the one moveKeys returns after limiting it. The
    // whole block moves by that one amount, so its spacing stays.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> block;
        float delta;
        float applied;
        std::vector<float> times;
    };
    // Keys at 1, 2, 3, 4 s.
    const std::vector<Case> cases = {
        {"two keys later, freely", {0, 1}, 0.5f, 0.5f, {1.5f, 2.5f, 3.0f, 4.0f}},
        {"would pass the key at 3 s: stops next to it", {0, 1}, 2.5f, 1.0f - kBlockGap,
         {2.0f - kBlockGap, 3.0f - kBlockGap, 3.0f, 4.0f}},
        {"earlier, stops at 0 s", {0, 1}, -3.0f, -1.0f, {0.0f, 1.0f, 3.0f, 4.0f}},
        {"a key outside between two selected: later", {1, 3}, 5.0f, 1.0f - kBlockGap,
         {1.0f, 3.0f - kBlockGap, 3.0f, 5.0f - kBlockGap}},
        {"a key outside between two selected: earlier", {1, 3}, -5.0f, -1.0f + kBlockGap,
         {1.0f, 1.0f + kBlockGap, 3.0f, 3.0f + kBlockGap}},
        {"the last key: up to the end of the timeline", {3}, 500.0f, 236.0f, {1.0f, 2.0f, 3.0f, 240.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controller k = source();
        std::vector<float> from;
        // Start times in the order of the block, read before moveKeys changes them.
        for (std::uint32_t i : c.block) from.push_back(k.keyTime(i));
        // The tightest limit of any selected key holds for all. With keys 1 and 3 moved later by 5
        // s, key 1 at 2 s has room for 1 - kBlockGap before the key at 3 s, while key 3 at 4 s
        // could go 236 s further; both move 1 - kBlockGap.
        const float applied = moveKeys(k, c.block, from, c.delta, 240.0f);
        ASSERT_EQ(k.keyCount(), 4u);
        for (unsigned i = 0; i < 4; ++i) EXPECT_NEAR(k.keyTime(i), c.times[i], 1e-5f) << "key " << i;
        EXPECT_NEAR(applied, c.applied, 1e-5f);
    }
}

}  // namespace
}  // namespace kelm
