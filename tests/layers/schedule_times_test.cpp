// The list of capture times that the contact sheet and the end-to-end frame
// checks share, as the build writes it: one row per schedule entry, each time
// inside its entry and at a moment where that entry really holds its slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo.h"
#include "layers/composition.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

struct TimeRow {
    int entry = 0;
    std::string name;
    std::uint32_t startMs = 0;
    std::uint32_t endMs = 0;
    std::uint32_t captureSeconds = 0;
};

std::vector<TimeRow> readTimes(std::string& error) {
    std::vector<TimeRow> rows;
    std::ifstream file(test::binaryPath("schedule_times.txt"));
    if (!file) {
        error = "cannot open the list " + test::binaryPath("schedule_times.txt");
        return rows;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        TimeRow row;
        std::string rest;
        if (!(in >> row.entry >> row.name >> row.startMs >> row.endMs >> row.captureSeconds) || (in >> rest)) {
            error = "line " + std::to_string(number) + " is not \"ENTRY NAME START_MS END_MS SECONDS\": " + line;
            return {};
        }
        rows.push_back(row);
    }
    return rows;
}

class ScheduleTimes : public testing::Test {
protected:
    void SetUp() override {
        composeDemo(demo, 320, 180);
        rows = readTimes(error);
    }
    Demo demo;
    std::vector<TimeRow> rows;
    std::string error;
};

TEST_F(ScheduleTimes, OneRowPerEntryInScheduleOrder) {
    ASSERT_EQ(rows.size(), 31u) << error;
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].entry, static_cast<int>(i) + 1) << rows[i].name;
    // Rows whose layer is built follow the composition's schedule one for one.
    const std::vector<ScheduleEntry>& schedule = demo.schedule();
    std::size_t next = 0;
    for (const TimeRow& row : rows) {
        Layer_Base* layer = demo.findLayer(row.name);
        if (!layer) continue;
        ASSERT_LT(next, schedule.size()) << "entry " << row.entry << " " << row.name << " is not scheduled";
        const ScheduleEntry& entry = schedule[next++];
        EXPECT_EQ(entry.layer, layer) << "entry " << row.entry << " " << row.name;
        EXPECT_EQ(entry.startMs, row.startMs) << "entry " << row.entry << " " << row.name;
        EXPECT_EQ(entry.endMs, row.endMs) << "entry " << row.entry << " " << row.name;
    }
    EXPECT_EQ(next, schedule.size()) << "scheduled entries missing from the list";
}

TEST_F(ScheduleTimes, EachTimeShowsItsEntry) {
    ASSERT_FALSE(rows.empty()) << error;
    std::set<std::uint32_t> seen;
    for (const TimeRow& row : rows) {
        const std::uint32_t ms = row.captureSeconds * 1000;
        EXPECT_TRUE(seen.insert(ms).second) << "entry " << row.entry << " repeats the time " << row.captureSeconds;
        // Inside the range, never on its boundary, where a neighbour may take the slot.
        EXPECT_GT(ms, row.startMs) << "entry " << row.entry << " " << row.name;
        EXPECT_LT(ms, row.endMs) << "entry " << row.entry << " " << row.name;
    }
    // Where the entry's layer is built, the entry holds its slot at that time.
    std::size_t next = 0;
    for (const TimeRow& row : rows) {
        Layer_Base* layer = demo.findLayer(row.name);
        if (!layer) continue;
        ASSERT_LT(next, demo.schedule().size());
        const ScheduleEntry& entry = demo.schedule()[next++];
        ASSERT_TRUE(demo.selectActiveLayers(row.captureSeconds * 1000));
        EXPECT_EQ(demo.slotTable()[entry.slot], &entry)
            << "entry " << row.entry << " " << row.name << " does not hold slot " << entry.slot << " at "
            << row.captureSeconds << " s";
    }
}

}  // namespace
}  // namespace kelm
