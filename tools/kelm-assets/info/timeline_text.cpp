/*
 * Turns the compiled-in schedule and soundtrack sections into plain lines that scripts can read.
 * For the schedule, a capture list is first checked to name each entry once and in order, then its
 * seconds are joined to the schedule rows by position. The text is built wholly in memory, so a
 * bad list is reported before the output file is touched. The soundtrack sections need no input
 * and go straight to standard output.
 */
#include "tools/kelm-assets/info/timeline_text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/schedule_table.h"
#include "tools/kelm-assets/data_pack/soundtrack.h"

namespace kelm::assets {

namespace {

constexpr std::size_t kEntryCount = std::size(kScheduleTable);

// Fills seconds so that seconds[i] belongs to entry i + 1, or stops at the first bad line with a
// message. On success it holds exactly kEntryCount values.
bool readCaptureSeconds(const std::string& text, const std::string& name, std::vector<unsigned>& seconds,
                        std::string& error) {
    std::istringstream lines(text);
    std::string line;
    // Comments and blank lines are counted too, so the number in a message matches what an editor
    // shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        long entry = 0, second = 0;
        std::string rest;
        const std::string where = name + " line " + std::to_string(number) + ": ";
        // Reading one more word must fail, so "3 12 x" is refused as well as "3" or "3 -1". A line
        // of spaces alone is not empty and is refused here too.
        if (!(in >> entry >> second) || (in >> rest) || second < 0) {
            error = where + "not \"ENTRY SECONDS\": " + line;
            return false;
        }
        if (seconds.size() == kEntryCount) {
            error = where + "the schedule has only " + std::to_string(kEntryCount) + " entries";
            return false;
        }
        // With two seconds stored only entry 3 may follow, so a gap, a repeat or a swap is caught
        // on its own line rather than by the count at the end.
        if (entry != long(seconds.size()) + 1) {
            error = where + "entry " + std::to_string(entry) + " where entry " + std::to_string(seconds.size() + 1) +
                    " belongs";
            return false;
        }
        seconds.push_back(unsigned(second));
    }
    if (seconds.size() != kEntryCount) {
        error = name + ": " + std::to_string(seconds.size()) + " capture times for the schedule's " +
                std::to_string(kEntryCount) + " entries";
        return false;
    }
    return true;
}

}  // namespace

bool scheduleTimesText(const std::string& captureText, const std::string& captureName, std::string& out,
                       std::string& error) {
    std::vector<unsigned> seconds;
    if (!readCaptureSeconds(captureText, captureName, seconds, error)) return false;
    out = "# Written by kelm-assets schedule-times from the demo's schedule and " + captureName +
          ";\n# made anew by every build. One line per schedule entry, in schedule order:\n"
          "# entry number, layer name, start and end of the entry (ms), capture time (s).\n";
    // Indexing seconds by the schedule's position is in range because the reader accepted exactly
    // one value per entry.
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const ScheduleRow& row = kScheduleTable[i];
        out += std::to_string(i + 1) + " " + row.name + " " + std::to_string(row.startMs) + " " +
               std::to_string(row.endMs) + " " + std::to_string(seconds[i]) + "\n";
    }
    return true;
}

int scheduleTimesMain(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: kelm-assets schedule-times CAPTURE_SECONDS OUT\n", stderr);
        return 2;
    }
    const std::string capturePath = argv[2], outPath = argv[3];
    std::ifstream in(capturePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kelm-assets: error: cannot open %s\n", capturePath.c_str());
        return 1;
    }
    const std::string captureText{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string text, error;
    // Only the file name goes into the header, so the output does not change with the folder the
    // list is read from.
    if (!scheduleTimesText(captureText, std::filesystem::path(capturePath).filename().string(), text, error)) {
        std::fprintf(stderr, "kelm-assets: error: %s\n", error.c_str());
        return 1;
    }
    // Written beside and renamed, so that a reader never sees half a list.
    const std::string partial = outPath + ".partial";
    {
        // The inner block closes the stream before the rename. A failed open also shows up at the
        // flush, since the stream stays in its failed state.
        std::ofstream out(partial, std::ios::binary);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "kelm-assets: error: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, outPath, ec);
    if (ec) {
        // The message is printed first because the remove below overwrites ec.
        std::fprintf(stderr, "kelm-assets: error: cannot write %s: %s\n", outPath.c_str(), ec.message().c_str());
        std::filesystem::remove(partial, ec);
        return 1;
    }
    return 0;
}

int soundtrackSectionsMain(int argc, char** argv) {
    (void)argv;
    if (argc != 2) {
        std::fputs("usage: kelm-assets soundtrack-sections\n", stderr);
        return 2;
    }
    // Enough digits that a reader gets the very same double back.
    std::printf("bar %.17g\n", kBarSeconds);
    // Steps are sixteenths of a bar, so a reader can work out a start from the bar line: step 512
    // is 512 / 16 * 1.60057, about 51.218 s.
    for (const SoundtrackSection& s : soundtrackSections())
        std::printf("section %ld %d %s\n", s.startStep, s.scheduleMs, s.name);
    return 0;
}

}  // namespace kelm::assets
