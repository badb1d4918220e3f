// A record's keys put into a curve at once come out as adding them one by one
// (addKey, then setSegmentMode with the stored codes) leaves them.
#include "anim/stored_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kelm {
namespace {

struct Expected {
    std::vector<float> times;
    std::vector<std::uint32_t> shapes;  // per segment
    std::vector<std::uint32_t> endpoints;
};

void expectCurve(const std::vector<StoredKey>& stored, const Expected& want, const std::string& label) {
    Curve c;
    curveFromStoredKeys(stored, c);
    std::vector<float> times;
    for (const Keyframe& k : c.keys) times.push_back(k.time);
    EXPECT_EQ(times, want.times) << label;
    std::vector<std::uint32_t> shapes, endpoints;
    for (const SegmentMode& m : c.segments) {
        shapes.push_back(m.shape);
        endpoints.push_back(m.endpoints);
    }
    EXPECT_EQ(shapes, want.shapes) << label;
    EXPECT_EQ(endpoints, want.endpoints) << label;
}

TEST(StoredKeys, WorkedCases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        std::vector<StoredKey> stored;
        Expected want;
    } cases[] = {
        {"empty", {}, {{}, {}, {}}},
        {"rising: each segment gets its stored mode",
         {{0, 0.1f}, {1, 0.2f, 2, 3}, {2, 0.3f, 4, 5}},
         {{0, 1, 2}, {2, 4}, {3, 5}}},
        // 2 goes in front of 3 as the only segment, which takes (2, 3); 1 goes
        // in front of both with a copy of segment 0, and (4, 5) lands on the
        // last segment, from 2 to 3.
        {"falling", {{3, 0}, {2, 0, 2, 3}, {1, 0, 4, 5}}, {{1, 2, 3}, {2, 4}, {3, 5}}},
        {"a repeat of the latest is dropped and no later mode applies",
         {{0, 0}, {1, 0, 2, 3}, {1, 0, 4, 5}, {2, 0, 6, 7}},
         {{0, 1, 2}, {2, 1}, {3, 1}}},
        // 0 again lands after the first 0 with a copy of segment 0 (2, 3), and
        // (4, 5) goes to the last segment, which now starts at it.
        {"a repeat of an earlier key lands after it",
         {{0, 0}, {2, 0, 2, 3}, {0, 0, 4, 5}},
         {{0, 0, 2}, {2, 4}, {3, 5}}},
        {"codes of 0 keep the default", {{0, 0}, {1, 0, 0, 6}, {2, 0, 3, 0}}, {{0, 1, 2}, {1, 3}, {6, 1}}},
        {"a first key that is not a number drops the rest", {{nan, 0}, {1, 0, 2, 2}, {0, 0, 2, 2}}, {{nan}, {}, {}}},
        {"a later key that is not a number is dropped",
         {{0, 0}, {nan, 0, 2, 2}, {1, 0, 3, 3}},
         {{0, 1}, {1}, {1}}},
        // -0 is 0: a repeat of the latest.
        {"minus zero", {{0, 0}, {-0.0f, 0, 2, 2}}, {{0}, {}, {}}},
    };
    for (const Case& c : cases) {
        Curve out;
        curveFromStoredKeys(c.stored, out);
        if (!c.want.times.empty() && std::isnan(c.want.times[0])) {
            ASSERT_EQ(out.keys.size(), 1u) << c.label;
            EXPECT_TRUE(std::isnan(out.keys[0].time)) << c.label;
            EXPECT_TRUE(out.segments.empty()) << c.label;
            continue;
        }
        expectCurve(c.stored, c.want, c.label);
    }
}

// The curve that adding the keys one by one makes: the rule as controllers
// have it.
Controller oneByOne(const std::vector<StoredKey>& stored) {
    Controller c("model");
    for (std::size_t j = 0; j < stored.size(); ++j) {
        c.addKey(stored[j].time, stored[j].value);
        if (j > 0) c.setSegmentMode(static_cast<unsigned>(j - 1), stored[j].shape, stored[j].endpoints);
    }
    return c;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(StoredKeys, AgreesWithAddingOneByOneOnRandomRecords) {
    const float times[] = {0.0f, 1.0f, 2.0f, 3.0f, 0.5f, -0.0f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(20261219);
    for (int round = 0; round < 20000; ++round) {
        const std::size_t n = random() % 14;
        // Most records without NaN, so that long ones get through.
        const std::size_t alphabet = round % 4 == 0 ? std::size(times) : std::size(times) - 1;
        std::vector<StoredKey> stored(n);
        for (std::size_t j = 0; j < n; ++j) {
            stored[j].time = times[random() % alphabet];
            stored[j].value = static_cast<float>(j);  // tells the keys apart
            if (j > 0) {
                stored[j].shape = static_cast<std::uint32_t>(random() % 6);
                stored[j].endpoints = static_cast<std::uint32_t>(random() % 9);
            }
        }
        const Controller model = oneByOne(stored);
        Curve curve;
        curveFromStoredKeys(stored, curve);
        ASSERT_EQ(curve.keys.size(), model.keyCount()) << round;
        ASSERT_EQ(curve.segments.size(), model.segmentCount()) << round;
        for (unsigned i = 0; i < model.keyCount(); ++i) {
            ASSERT_TRUE(sameBits(curve.keys[i].time, model.keyTime(i))) << round << " key " << i;
            ASSERT_EQ(curve.keys[i].value, model.keyValue(i)) << round << " key " << i;
        }
        for (unsigned i = 0; i < model.segmentCount(); ++i) {
            const SegmentMode mode = model.segmentMode(i);
            ASSERT_EQ(curve.segments[i].shape, mode.shape) << round << " segment " << i;
            ASSERT_EQ(curve.segments[i].endpoints, mode.endpoints) << round << " segment " << i;
        }
    }
}

}  // namespace
}  // namespace kelm
