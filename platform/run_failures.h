#pragma once
// The files that a run could not use as the demo packs them: missing, damaged,
// refused or not written. Each failure is said on a warning line of its own
// and each file counted once, so that the program can end with a status that
// says so.
#include <cstddef>
#include <string>

namespace kelm {

// Writes `line` (naming the file and why, ending in "\n") as a warning and
// counts `path` among the files that failed. A failure that is not a file's
// (a setting refused) gives a subject of its own as `path`.
void reportFileFailure(const std::string& path, const std::string& line);

// How many different files (and other subjects) failed in this run.
std::size_t fileFailureCount();

// Forgets every report (tests).
void clearFileFailures();

}  // namespace kelm
