/*
 * Checks the ring of frame times behind the statistics display and the arithmetic that turns it
 * into a graph and a title line. recordFrameSample stores a sample and moves the caller's index;
 * graphRuns splits the ring at that same index, and graphPoint places one slot. The text formatter
 * stands apart and needs a single frame time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/frame_statistics_graph.h"

namespace kelm {
namespace {

TEST(FrameStatisticsTest, RingWrapsAfter250Samples) {
    std::array<float, kFrameSampleCount> samples{};
    std::uint32_t index = 0;
    // Frame n stores n milliseconds, so a slot's value tells which frame wrote it last.
    for (int frame = 0; frame < 300; ++frame) recordFrameSample(samples, index, 0.001f * static_cast<float>(frame + 1));
    // Frames 251..300 overwrote slots 0..49; slots 50..249 still hold frames 51..250.
    EXPECT_EQ(index, 50u);
    EXPECT_FLOAT_EQ(samples[0], 0.251f);
    EXPECT_FLOAT_EQ(samples[49], 0.300f);
    EXPECT_FLOAT_EQ(samples[50], 0.051f);
    EXPECT_FLOAT_EQ(samples[249], 0.250f);

    // From the last slot the index goes straight to 0 within the call, so the caller does not get
    // 250 back.
    std::uint32_t at249 = 249;
    recordFrameSample(samples, at249, 1.0f);
    EXPECT_EQ(at249, 0u);
    EXPECT_FLOAT_EQ(samples[249], 1.0f);
}

TEST(FrameStatisticsTest, BadIndexNeverWritesOutsideTheRing) {
    std::array<float, kFrameSampleCount> samples{};
    // An index past the end counts as 0: the sample lands in slot 0 and the index comes back as 1,
    // not 1001.
    std::uint32_t index = 1000;
    recordFrameSample(samples, index, 0.5f);
    EXPECT_FLOAT_EQ(samples[0], 0.5f);
    EXPECT_EQ(index, 1u);
}

TEST(FrameStatisticsTest, RedRunIsTheNewestAndOliveTheRest) {
    struct Case {
        std::uint32_t index, newestEnd, olderBegin;
    };
    // Both bounds equal the write index, so the runs neither overlap nor leave a gap; at index 0
    // the newest run is empty.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{50, 50, 50}, Case{249, 249, 249}}) {
        const GraphRuns runs = graphRuns(c.index);
        EXPECT_EQ(runs.newestEnd, c.newestEnd);
        EXPECT_EQ(runs.olderBegin, c.olderBegin);
    }
}

TEST(FrameStatisticsTest, SamplesMapToTheGraph) {
    // Zero a quarter down; every 1/16 s another quarter; x in thousandths.
    struct Case {
        std::uint32_t j;
        float sample, x, y;
    };
    // Height is 0.25 + 4 * sample: 0.0625 s gives 0.5 and 0.1875 s reaches 1.0.
    for (const Case& c : {Case{0, 0.0f, 0.0f, 0.25f}, Case{249, 0.0625f, 0.249f, 0.5f},
                          Case{100, 1.0f / 60.0f, 0.1f, 0.25f + 4.0f / 60.0f}, Case{10, 0.1875f, 0.01f, 1.0f}}) {
        const GraphPoint p = graphPoint(c.j, c.sample);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.j;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.j;
    }
}

TEST(FrameStatisticsTest, TitleTextGivesRateAndMilliseconds) {
    struct Case {
        float delta;
        const char* text;
    };
    const Case cases[] = {
        {1.0f / 60.0f, "FPS:  59 (16.6667ms per frame)"},  // 1 / (1/60 as float) is just under 60
        {0.02f, "FPS:  50 (20.0000ms per frame)"},
        {0.25f, "FPS:  4 (250.0000ms per frame)"},
        {0.0f, "FPS:  0 (0.0000ms per frame)"},  // no infinite rate
    };
    for (const Case& c : cases) {
        char text[128];
        const int n = formatFrameStatistics(text, sizeof text, c.delta);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    }
    char text[128];
    formatFrameStatistics(text, sizeof text, 1.0f / 60.0f);
    const std::string s = text;
    EXPECT_TRUE(s.rfind("FPS:  60 ", 0) == 0 || s.rfind("FPS:  59 ", 0) == 0) << s;
}

}  // namespace
}  // namespace kelm
