// Readings of what the sound server holds, placed after the device's last
// callback: the latency right after a callback for both ways a buffer can
// reach the server, and the readings that cannot be placed.
#include "audio/latency_estimate.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm {
namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kMicro = 1000000;  // counter counts per second
constexpr std::int64_t kBuffer = 1024;    // 23.2 ms

struct Reading {
    double queuedMs;
    std::int64_t requestUs, replyUs;  // after the callback at 1 s
    bool callbackBetween;
};

struct EstimateCase {
    const char* name;
    std::vector<Reading> readings;
    std::int64_t frames;  // worked out by hand; -1 none usable
};

class Estimate : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(Estimate, IsThePathRightAfterTheCallback) {
    LatencyEstimate estimate(kRate, kMicro, kBuffer);
    const std::int64_t callback = kMicro;
    for (const Reading& r : GetParam().readings)
        estimate.add(r.queuedMs / 1000.0, callback + r.requestUs, callback + r.replyUs, callback, r.callbackBetween);
    EXPECT_EQ(estimate.frames(), GetParam().frames);
}

// Six readings spread over the time between two callbacks (2 to 22 ms after).
std::vector<Reading> spread(double (*queuedAt)(double ms)) {
    std::vector<Reading> out;
    for (int ms = 2; ms <= 22; ms += 4) out.push_back({queuedAt(ms), ms * 1000, ms * 1000, false});
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Estimate,
    ::testing::Values(
        // Handed over whole: the queue falls at the play rate from 30 ms; 30 ms = 1323 frames.
        EstimateCase{"WholeBufferAfterTheCallback", spread([](double ms) { return 30.0 - ms; }), 1323},
        // Written as the server asks: the queue stays at 17 ms (749.7 frames) and
        // the buffer waits in the client: 749.7 + 1024.
        EstimateCase{"WrittenAsTheServerAsks", spread([](double) { return 17.0; }), 1774},
        // One reading, 10 ms queued 5 ms after the callback, says nothing of the
        // fall: the queue is taken as level, 441 + 1024.
        EstimateCase{"OneReadingTakesTheQueueAsLevel", {{10.0, 5000, 5000, false}}, 1465},
        // The server took its reading in the middle of the round trip.
        EstimateCase{"MiddleOfTheRoundTrip",
                     {{26.0, 3000, 5000, false}, {22.0, 7000, 9000, false}, {18.0, 11000, 13000, false},
                      {14.0, 15000, 17000, false}, {10.0, 19000, 21000, false}, {6.0, 23000, 25000, false}},
                     1323},
        // One reading far off a level queue of 17 ms moves neither fall nor median.
        EstimateCase{"AnOddReadingIsOutvoted",
                     {{17.0, 2000, 2000, false}, {17.2, 6000, 6000, false}, {60.0, 10000, 10000, false},
                      {16.8, 14000, 14000, false}, {17.0, 18000, 18000, false}, {17.0, 22000, 22000, false}},
                     1774},
        // The queue falling 2 ms a ms (50 - 2 t) cannot be: the fall is held to 1,
        // the buffer counted already. queued + t at 2 ... 22 ms is 48, 44, 40, 36,
        // 32, 28 ms; the median 40 ms is 1764 frames.
        EstimateCase{"AFallBeyondThePlayRateCountsAsOne", spread([](double ms) { return 50.0 - 2.0 * ms; }), 1764},
        // A queue rising a ms a ms (10 + t) is held level: the median of 12 ...
        // 32 ms, 24 ms or 1058.4 frames, and the whole buffer: 2082.
        EstimateCase{"ARisingQueueCountsAsLevel", spread([](double ms) { return 10.0 + ms; }), 2082},
        EstimateCase{"ACallbackDuringTheReading", {{10.0, 5000, 6000, true}}, -1},
        EstimateCase{"DeviceNotFed", {{10.0, 600000, 600000, false}}, -1},
        EstimateCase{"BeforeTheCallback", {{10.0, -3000, -1000, false}}, -1},
        EstimateCase{"ReplyBeforeRequest", {{10.0, 5000, 4000, false}}, -1},
        EstimateCase{"NoQueue", {{-1.0, 5000, 5000, false}}, -1}),
    [](const ::testing::TestParamInfo<EstimateCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(LatencyEstimateTest, OldReadingsGiveWayToNewOnes) {
    LatencyEstimate estimate(kRate, kMicro, kBuffer);
    // All 5 ms after a callback: nothing to tell the fall by, the queue is level.
    auto level = [&](double queuedMs, int times) {
        for (int i = 0; i < times; ++i) estimate.add(queuedMs / 1000.0, kMicro + 5000, kMicro + 5000, kMicro, false);
    };
    level(10.0, LatencyEstimate::kKept);
    EXPECT_EQ(estimate.frames(), 441 + kBuffer);
    // The server's queue grew: once most kept readings are new, the estimate follows.
    level(30.0, LatencyEstimate::kKept / 2);
    EXPECT_EQ(estimate.frames(), 441 + kBuffer);
    level(30.0, 1);
    EXPECT_EQ(estimate.frames(), 1323 + kBuffer);
}

TEST(LatencyEstimateTest, FallStaysBetweenNoneAndThePlayRate) {
    struct Case {
        double (*queuedAt)(double ms);
        double fall;
    } cases[] = {
        {[](double ms) { return 50.0 - 2.0 * ms; }, 1.0},
        {[](double ms) { return 10.0 + ms; }, 0.0},
        {[](double ms) { return 30.0 - 0.5 * ms; }, 0.5},
    };
    for (const Case& c : cases) {
        LatencyEstimate estimate(kRate, kMicro, kBuffer);
        for (const Reading& r : spread(c.queuedAt))
            estimate.add(r.queuedMs / 1000.0, kMicro + r.requestUs, kMicro + r.replyUs, kMicro, false);
        EXPECT_NEAR(estimate.fall(), c.fall, 1e-9);
    }
}

// A sink that takes its data in blocks holds most right after taking one, and
// a callback follows that: 22.3, 22.0 and 21.8 ms held 0.5, 0.8 and 1 ms
// after the callback, 20 ms at moments spread over the rest of the time
// between callbacks. The fall comes from the spread readings alone, level:
// 0. The path right after the callback is then the median of the near
// readings, 22 ms (970.2 frames), and the buffer: 1994. With only two near
// readings the median of all, 20 ms, counts: 882 + 1024 = 1906. With four
// spread readings the pairs with a near one (12 falling against 6 level)
// would tilt the fall if they counted.
TEST(LatencyEstimateTest, ReadingsRightAfterACallbackSetTheQueue) {
    const std::vector<Reading> three = {{22.3, 500, 500, false}, {22.0, 800, 800, false}, {21.8, 1000, 1000, false}};
    struct Case {
        std::vector<Reading> near;
        int firstMs, stepMs, lastMs;  // the spread readings
        std::int64_t frames;
    } cases[] = {
        {three, 2, 3, 23, 1994},
        {{three[0], three[1]}, 2, 3, 23, 1906},
        {three, 5, 4, 17, 1994},
    };
    for (const Case& c : cases) {
        LatencyEstimate estimate(kRate, kMicro, kBuffer);
        std::vector<Reading> readings = c.near;
        for (int ms = c.firstMs; ms <= c.lastMs; ms += c.stepMs) readings.push_back({20.0, ms * 1000, ms * 1000, false});
        for (const Reading& r : readings)
            estimate.add(r.queuedMs / 1000.0, kMicro + r.requestUs, kMicro + r.replyUs, kMicro, false);
        EXPECT_DOUBLE_EQ(estimate.fall(), 0.0) << c.near.size() << " near, spread from " << c.firstMs << " ms";
        EXPECT_EQ(estimate.frames(), c.frames) << c.near.size() << " near, spread from " << c.firstMs << " ms";
    }
}

}  // namespace
}  // namespace kelm
