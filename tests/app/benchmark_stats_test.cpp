/*
 * Checks the benchmark's arithmetic and its two reports. The first tests cover which times of a
 * section are sampled and how frame times become medians, percentiles and shares. The report tests
 * build one fixed report, send it through the table or JSON writer into memory and search the text
 * for exact fragments.
 */
#include "app/benchmark_stats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kelm {
namespace {

// The end is inclusive, so 1000 to 1999 is 1000 ms. The result is the first millisecond plus the
// middle of each part, without repeats: 0 to 1 in 2 parts has middles 0.5 and 1.5, cut to 0 and 1,
// and the 0 appears once. An end before the start gives no times.
TEST(BenchmarkSampleTimes, FirstMillisecondThenTheWholeRange) {
    struct Case {
        std::uint32_t start, end;
        int count;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // 1000 ms in 4 parts of 250: their middles at 125, 375, 625, 875.
        {1000, 1999, 4, {1000, 1125, 1375, 1625, 1875}},
        // One millisecond: only the first frame.
        {51254, 51254, 30, {51254}},
        // Three milliseconds and more parts than milliseconds: each once.
        {10, 12, 30, {10, 11, 12}},
        // The last part's middle never passes the end.
        {0, 1, 2, {0, 1}},
        {5, 4, 3, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sectionSampleTimes(c.start, c.end, c.count), c.expected) << c.start << "-" << c.end;
}

TEST(BenchmarkSampleTimes, ThirtyFramesReachTheLastTenthOfALongSection) {
    // The under-water section: its ball and rays begin late in the range.
    const std::vector<std::uint32_t> t = sectionSampleTimes(128000, 144000, 30);
    // The first millisecond and 30 middles. Parts are about 533 ms long, so the last middle lies
    // near 143734.
    ASSERT_EQ(t.size(), 31u);
    EXPECT_EQ(t.front(), 128000u);
    EXPECT_GT(t.back(), 143000u);
    EXPECT_LE(t.back(), 144000u);
}

TEST(BenchmarkStatistics, MedianAndNearestRankPercentile) {
    const std::vector<double> ten = {10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
    // An even count averages the two middle values, (5 + 6) / 2, whereas the percentile picks a
    // value from the list: the 50th is rank 5, hence 5.0 below.
    EXPECT_DOUBLE_EQ(medianOf(ten), 5.5);
    EXPECT_DOUBLE_EQ(medianOf({3, 1, 2}), 2.0);
    EXPECT_DOUBLE_EQ(percentileOf(ten, 95.0), 10.0);  // rank ceil(9.5) = 10
    EXPECT_DOUBLE_EQ(percentileOf(ten, 50.0), 5.0);
    EXPECT_DOUBLE_EQ(percentileOf(ten, 10.0), 1.0);
    std::vector<double> thirtyOne;
    for (int i = 1; i <= 31; ++i) thirtyOne.push_back(i);
    EXPECT_DOUBLE_EQ(percentileOf(thirtyOne, 95.0), 30.0);  // rank ceil(29.45) = 30: the one but worst
    // Empty input must give zero, as a section may have no frames.
    EXPECT_DOUBLE_EQ(medianOf({}), 0.0);
    EXPECT_DOUBLE_EQ(percentileOf({}, 95.0), 0.0);
}

TEST(BenchmarkStatistics, SummaryKeepsTheFirstFrameAndTheMainThreadsShare) {
    // Each sample is frame time, main-thread time and total work. Sorted frame times are 10, 20,
    // 30, 40, so the median is 25 and the 95th percentile is rank ceil(3.8) = 4. The share is the
    // main thread's 20 ms in 100 ms of frames.
    const FrameSummary s = summariseFrames({{40, 4, 80}, {10, 5, 30}, {20, 5, 50}, {30, 6, 60}});
    EXPECT_EQ(s.frames, 4u);
    EXPECT_DOUBLE_EQ(s.firstMs, 40.0);
    EXPECT_DOUBLE_EQ(s.worstMs, 40.0);
    EXPECT_DOUBLE_EQ(s.medianMs, 25.0);
    EXPECT_DOUBLE_EQ(s.p95Ms, 40.0);
    EXPECT_DOUBLE_EQ(s.cpuMedianMs, 5.0);
    EXPECT_DOUBLE_EQ(s.workMedianMs, 55.0);
    EXPECT_DOUBLE_EQ(s.serialShare, 20.0 / 100.0);
}

std::string textOf(void (*write)(const BenchmarkReport&, std::FILE*), const BenchmarkReport& r) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // The stream allocates the buffer itself. Pointer and size are dependable only after the
    // close, and the buffer is the caller's to free, so the text is copied in between.
    std::FILE* out = open_memstream(&buffer, &size);
    write(r, out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

BenchmarkReport twoSections() {
    BenchmarkReport r;
    r.width = 1280;
    r.height = 720;
    r.samples = 4;
    r.rasterThreads = "2";
    const std::vector<FrameSample> first = {{12, 1, 20}, {10, 1, 18}};
    const std::vector<FrameSample> second = {{55, 3, 90}, {30, 3, 60}, {31, 3, 61}};
    r.sections.push_back({0, 999, "Postprocessor \"odd\\name\"", summariseFrames(first), first, {}, 0.0});
    // A section without frames, which both writers must leave out while it still takes up index 1.
    r.sections.push_back({1000, 1000, "unrun", {}, {}, {}, 0.0});
    r.sections.push_back(
        {1001, 2000, "Postprocessor under_water Postprocessor", summariseFrames(second), second, {0.5, 20.25, 3}, 25});
    std::vector<FrameSample> all = first;
    all.insert(all.end(), second.begin(), second.end());
    r.all = summariseFrames(all);
    r.loadingMs = 3500;
    r.loadingFrames = 326;
    return r;
}

TEST(BenchmarkReport, TableNamesTheSlowestSectionChange) {
    const BenchmarkReport r = twoSections();
    // The index counts the empty section too; section 2 opens with the 55 ms frame.
    EXPECT_EQ(slowestSectionChange(r), 2);
    const std::string table = textOf(printBenchmarkTable, r);
    EXPECT_NE(table.find("longest frame at a section change: 55.00 ms, the first of 1001-2000"), std::string::npos)
        << table;
    EXPECT_EQ(table.find("unrun"), std::string::npos) << "a section without frames is left out";
    // 3500 ms of loading less 326 frames at 10 ms each leaves 240.
    EXPECT_NE(table.find("240 ms beyond them"), std::string::npos) << table;
    // The layers add up to 23.75 of the profiled 25 ms, leaving 1.25.
    EXPECT_NE(table.find("1001-2000: Postprocessor 0.50 under_water 20.25 Postprocessor 3.00; the rest of the frame 1.25"),
              std::string::npos)
        << table;
}

TEST(BenchmarkReport, JsonEscapesNamesAndListsEachFrame) {
    const std::string json = textOf(writeBenchmarkJson, twoSections());
    // In the output, the quotes and the backslash inside the name each carry a backslash.
    EXPECT_NE(json.find("\"layers\": \"Postprocessor \\\"odd\\\\name\\\"\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"frameMs\": [55.000, 30.000, 31.000], \"workMs\": [90.000, 60.000, 61.000]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"p95Ms\": 55.000"), std::string::npos) << json;
    EXPECT_NE(json.find("\"layerMs\": [0.500, 20.250, 3.000], \"profileMs\": 25.000"), std::string::npos) << json;
    EXPECT_EQ(json.find("unrun"), std::string::npos);
    EXPECT_NE(json.find("\"beyondFramesMs\": 240.0"), std::string::npos) << json;
}

}  // namespace
}  // namespace kelm
