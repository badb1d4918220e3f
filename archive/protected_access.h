#pragma once
// Puts the archive's copy of a data file on disk at the very path the caller
// opens, unless a file already lies there (for a reading mode, in the run
// folder or in the installed data beneath it: run_folder.h). The caller
// deletes what was extracted.
//
// Only regular files are used: a symbolic link (dangling or not), a FIFO, a
// device or a folder at the path is refused and never opened, so nothing is
// written through a link and nothing waits on a pipe. A copy is written to a
// new file beside the path and moved into place only if nothing lies there by
// then; every copy is journalled (see extraction_journal.h) so that none
// outlives a run that dies.
#include <string>

namespace kelm {

struct ProtectedAccessResult {
    bool openable = false;  // the file at path opens with the caller's mode
    bool extracted = false; // this call wrote the archive's copy to path
    std::string problem;    // why it does not open ("not on disk and not in data/data.rar", ...)
    bool failureReported = false;  // the problem was reported as a failure of the run already
};

// The archive every data file comes from.
constexpr const char* kDataArchivePath = "data/data.rar";

// Refusals, copies that could not be written and archive damage are reported
// as failures of the run (run_failures.h) at once; a member that is merely not
// there is left to the caller, for whom the file may be optional.
ProtectedAccessResult protectedAccess(const std::string& path, const char* openMode);

// For a caller that cannot do without the file: reports it as a failure of the
// run when it did not open, unless protected access has already: "PATH: PROBLEM",
// or with a subject "SUBJECT PATH: cannot be opened (PROBLEM)".
void reportUnavailable(const std::string& path, const ProtectedAccessResult& access,
                       const std::string& subject = "");

// Deletes the copy that protected access extracted to path, if it is still
// the file that was written, and strikes it off the journal.
bool deleteExtractedCopy(const std::string& path);

}  // namespace kelm
