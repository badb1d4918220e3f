#pragma once
// Whole-file reading with a size bound, atomic replacement, deletion. Data
// files are plain files only: nothing here reads or writes through a symbolic
// link, or opens a FIFO or a device, which could hang the program or send its
// bytes elsewhere.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelm {

// Reading (fileExists, openRegularFile and what builds on it) takes a
// relative path that names nothing in the run folder from the installed data
// beneath it (run_folder.h); writing and deleting never do.

// A regular file (not a link to one) lies at path.
bool fileExists(const std::string& path);

// What lies at a path, with the words a message needs.
struct PathCheck {
    enum Kind { Missing, RegularFile, Other } kind = Missing;
    std::string why;  // for Other: "a FIFO (named pipe), not a regular file", ... or the system's error text
};
PathCheck inspectPath(const std::string& path);

// The system's text for an error number ("Permission denied").
std::string systemErrorText(int error);

// Opens a regular file for reading without following a final symbolic link
// and without waiting on a FIFO. -1 with the reason in `why` otherwise.
int openRegularFile(const std::string& path, std::string* why = nullptr);
// The same as a stdio stream ("rb"); null on failure.
std::FILE* openRegularFileStream(const std::string& path, std::string* why = nullptr);

// Creates or empties a regular file for writing ("wb"), never through a link
// and never into a FIFO; null with the reason otherwise.
std::FILE* createRegularFileStream(const std::string& path, std::string* why = nullptr);

// Reads the whole file; false when it cannot be opened or is larger than maxBytes.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out,
                   std::size_t maxBytes = std::size_t(1) << 30);

// Whether a finished file must be on the disk before it takes its name: a
// save must; a captured frame need not pay for it.
enum class Durability { Synced, Unsynced };

struct AtomicWrite {
    Durability durability = Durability::Synced;
    std::string* why = nullptr;  // receives the reason when the write fails
};

// Writes to a new temporary file beside path ("path.tmp-XXXXXX", created
// exclusively and locked while it is written) and renames it into place, so
// the old file stays intact when anything fails and the file under the name
// is always one this program made. Something other than a regular file at
// path (a link, a FIFO, a folder) is refused and left as it is.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, const AtomicWrite& how = {});

// Whether writeFileAtomically could put a file at path now: nothing but a
// regular file at the name, and a new file can be made beside it (one is
// made and removed at once). Outputs are checked so before long work; false
// with the reason writeFileAtomically would give.
bool canWriteFileAtomically(const std::string& path, std::string& why);

// The names of what a folder holds ("." and ".." left out), in the order the
// system lists them; none when the folder cannot be read.
std::vector<std::string> folderEntryNames(const std::string& folder);

// Deletes each of `paths` that is a regular file no running program holds a
// lock on (a save or a render still writing it does). Returns those deleted.
std::vector<std::string> removeUnlockedFiles(const std::vector<std::string>& paths);

// Deletes the temporary files of writeFileAtomically in `folder` that no
// running program holds: what an interrupted save left. Returns their paths.
std::vector<std::string> removeLeftoverTemporaryFiles(const std::string& folder);

// Deletes a file; false when nothing was deleted.
bool deleteFile(const std::string& path);

}  // namespace kelm
