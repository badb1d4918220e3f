// Readings of what the sound path holds, placed after the device's last
// callback: the latency right after a callback, and the readings that cannot
// be placed.
#include "audio/latency_estimate.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kMicro = 1000000;  // counter counts per second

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

TEST_P(Estimate, IsTheQueueRightAfterTheCallback) {
    LatencyEstimate estimate(kRate, kMicro);
    const std::int64_t callback = kMicro;
    for (const Reading& r : GetParam().readings)
        estimate.add(r.queuedMs / 1000.0, callback + r.requestUs, callback + r.replyUs, callback, r.callbackBetween);
    EXPECT_EQ(estimate.frames(), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Estimate,
    ::testing::Values(
        // 10 ms queued 5 ms after the callback: 15 ms = 661.5 frames.
        EstimateCase{"DrainedSinceTheCallback", {{10.0, 5000, 5000, false}}, 662},
        // The server took its reading in the middle of the round trip, 5 ms after: 25 ms.
        EstimateCase{"MiddleOfTheRoundTrip", {{20.0, 4000, 6000, false}}, 1103},
        EstimateCase{"RightAtTheCallback", {{23.22, 0, 0, false}}, 1024},
        EstimateCase{"ACallbackDuringTheReading", {{10.0, 5000, 6000, true}}, -1},
        EstimateCase{"DeviceNotFed", {{10.0, 600000, 600000, false}}, -1},
        EstimateCase{"BeforeTheCallback", {{10.0, -3000, -1000, false}}, -1},
        EstimateCase{"ReplyBeforeRequest", {{10.0, 5000, 4000, false}}, -1},
        EstimateCase{"NoQueue", {{-1.0, 5000, 5000, false}}, -1},
        // 10, 11, 50, 12, 9 ms in all: the median, 11 ms, whatever the outlier.
        EstimateCase{"MedianOfTheReadings",
                     {{10.0, 0, 0, false},
                      {6.0, 5000, 5000, false},
                      {40.0, 10000, 10000, false},
                      {12.0, 0, 0, true},
                      {12.0, 0, 0, false},
                      {7.0, 2000, 2000, false}},
                     485}),
    [](const ::testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

TEST(LatencyEstimateTest, OldReadingsGiveWayToNewOnes) {
    LatencyEstimate estimate(kRate, kMicro);
    for (int i = 0; i < LatencyEstimate::kKept; ++i) estimate.add(0.010, kMicro, kMicro, kMicro, false);
    EXPECT_EQ(estimate.frames(), 441);
    // The server's buffer grew: once most kept readings are new, the estimate follows.
    for (int i = 0; i < LatencyEstimate::kKept / 2; ++i) estimate.add(0.030, kMicro, kMicro, kMicro, false);
    EXPECT_EQ(estimate.frames(), 441);
    estimate.add(0.030, kMicro, kMicro, kMicro, false);
    EXPECT_EQ(estimate.frames(), 1323);
}

}  // namespace
}  // namespace kelm
