// Runs kelm-assets schedule-times and soundtrack-sections, the timeline the
// scripts read instead of keeping copies: the rows and steps are checked
// against values typed in from the schedule and worked out by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// The output files have relative names, so they land in the current directory and a test needs its
// ScopedWorkDir before the first call; a second call in the same test overwrites both. The
// program's path is quoted for the shell, while the arguments are not, so a space in them
// separates words.
int runAssets(const std::string& arguments) {
    const std::string command =
        "'" + test::binaryPath("bin/kelm-assets") + "' " + arguments + " > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked. A command
    // that did not exit normally gives -1, which matches neither the 0 nor the 1 the tests expect.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A capture list for entries first..last, one second each (entry n at n s).
std::string captureLines(int first, int last) {
    // captureLines(1, 2) gives "1 1\n2 2\n"; a first above last gives an empty text.
    std::string text;
    for (int n = first; n <= last; ++n) text += std::to_string(n) + " " + std::to_string(n) + "\n";
    return text;
}

// Blank lines and # lines are dropped, so header text in a written list does not shift the row
// indexes.
std::vector<std::string> dataLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

TEST(KelmAssetsScheduleTimes, EveryEntryInScheduleOrderWithItsCaptureSecond) {
    test::ScopedWorkDir dir;
    // The comment stands before the first entry and the blank line between entries 2 and 3, so
    // skipping is tried both ahead of the data and inside it.
    dir.write("capture.txt", "# comments and blank lines are skipped\n" + captureLines(1, 2) + "\n" +
                                 captureLines(3, 31));
    ASSERT_EQ(runAssets("schedule-times capture.txt times.txt"), 0) << dir.read("err.txt");
    const std::vector<std::string> rows = dataLines(dir.read("times.txt"));
    // This has to be an ASSERT: the checks below index up to rows[30] and would read past the end
    // of a shorter list.
    ASSERT_EQ(rows.size(), 31u);
    // The schedule's table: number, name, start and end ms; then the second.
    EXPECT_EQ(rows[0], "1 Postprocessor 0 240000 1");
    // A row's index is its entry number less one. Entry n was captured at n s, so the last field
    // repeats the first.
    EXPECT_EQ(rows[2], "3 intro 26005 51254 3");
    EXPECT_EQ(rows[11], "12 logo_anim_ovl6 68863 76850 12");
    EXPECT_EQ(rows[23], "24 overlay_arena_2 108245 110145 24");
    EXPECT_EQ(rows[28], "29 endzeit 192027 240000 29");
    // Entries 1 and 31 share name and range, so only the number tells these two rows apart.
    EXPECT_EQ(rows[30], "31 Postprocessor 0 240000 31");
}

// `what` becomes the last part of the test's name, so it must be unique and made of letters and
// digits. `message` needs to be just a part of what the program prints.
struct DamagedList {
    const char* what;
    std::string text;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DamagedList. Without it a failure would print the struct's raw bytes.
void PrintTo(const DamagedList& list, std::ostream* out) { *out << list.what; }

class KelmAssetsScheduleTimesDamaged : public testing::TestWithParam<DamagedList> {};

TEST_P(KelmAssetsScheduleTimesDamaged, NamesTheFaultAndLeavesTheOldListAlone) {
    test::ScopedWorkDir dir;
    dir.write("capture.txt", GetParam().text);
    // An output file is already there, so a run that truncates it before finding the fault is
    // caught by the last check.
    dir.write("times.txt", "the list of the last build\n");
    EXPECT_EQ(runAssets("schedule-times capture.txt times.txt"), 1);
    const std::string err = dir.read("err.txt");
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
    EXPECT_EQ(dir.read("times.txt"), "the list of the last build\n");
}

// A short list can be noticed only at its end, so that message has no line number; the others name
// the line. With entry 3 left out, the third line holds entry 4.
INSTANTIATE_TEST_SUITE_P(
    Lists, KelmAssetsScheduleTimesDamaged,
    testing::Values(DamagedList{"OneShort", captureLines(1, 30), "capture.txt: 30 capture times for the schedule's 31"},
                    DamagedList{"OneTooMany", captureLines(1, 32), "capture.txt line 32: the schedule has only 31"},
                    DamagedList{"EntryLeftOut", captureLines(1, 2) + captureLines(4, 31),
                                "capture.txt line 3: entry 4 where entry 3 belongs"},
                    DamagedList{"NoSecond", "1 80\n2 soon\n", "capture.txt line 2: not \"ENTRY SECONDS\""},
                    DamagedList{"ExtraField", "1 80 81\n", "capture.txt line 1: not \"ENTRY SECONDS\""},
                    DamagedList{"NegativeSecond", "1 -5\n", "capture.txt line 1: not \"ENTRY SECONDS\""}),
    [](const testing::TestParamInfo<DamagedList>& paramInfo) { return std::string(paramInfo.param.what); });

TEST(KelmAssetsScheduleTimes, MissingListIsAnError) {
    test::ScopedWorkDir dir;
    EXPECT_EQ(runAssets("schedule-times nothing.txt times.txt"), 1);
    EXPECT_NE(dir.read("err.txt").find("cannot open nothing.txt"), std::string::npos) << dir.read("err.txt");
}

// Each section starts on the sixteenth (1.60057 s / 16) nearest its schedule
// entry's start, worked out by hand: 26.005 s is step 259.96, so 260.
TEST(KelmAssetsSoundtrackSections, TheBarAndTheSixteenthEachSectionStartsOn) {
    test::ScopedWorkDir dir;
    ASSERT_EQ(runAssets("soundtrack-sections"), 0) << dir.read("err.txt");
    // The whole output is compared, so order, spacing and an extra line all count. One step is
    // about 0.100036 s: 128.000 s is step 1279.54 and rounds up to 1280, while 220.000 s is step
    // 2199.22 and rounds down to 2199.
    EXPECT_EQ(dir.read("out.txt"),
              "bar 1.60057\n"
              "section 0 0 opening\n"
              "section 260 26005 intro scene\n"
              "section 512 51254 logo\n"
              "section 896 89651 credits\n"
              "section 1038 103849 arena\n"
              "section 1280 128000 under water\n"
              "section 1344 134445 statues\n"
              "section 1632 163245 greetings\n"
              "section 1920 192027 end time\n"
              "section 2199 220000 outro\n");
}

}  // namespace
}  // namespace kelm
