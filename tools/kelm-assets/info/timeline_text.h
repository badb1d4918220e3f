#pragma once
// The timeline as text for the scripts, so that none of them keeps a copy:
//
//   kelm-assets schedule-times CAPTURE_SECONDS OUT
//     writes the schedule's entries, each with the second at which the
//     frame checks capture it (CAPTURE_SECONDS: lines "ENTRY SECONDS", one
//     per entry in schedule order, # comments), as lines
//     "ENTRY NAME START_MS END_MS SECONDS";
//   kelm-assets soundtrack-sections
//     prints the soundtrack's bar ("bar SECONDS") and where each of its
//     sections starts ("section STEP SCHEDULE_MS NAME", STEP in sixteenths).
#include <string>
#include <vector>

namespace kelm::assets {

// The times file's text for these capture seconds (one per schedule entry,
// in order), or false with a message naming the line at fault.
bool scheduleTimesText(const std::string& captureText, const std::string& captureName, std::string& out,
                       std::string& error);

int scheduleTimesMain(int argc, char** argv);
int soundtrackSectionsMain(int argc, char** argv);

}  // namespace kelm::assets
