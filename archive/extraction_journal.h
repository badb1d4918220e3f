#pragma once
// A record of the copies that protected access writes, so that none outlives a
// run that dies (kill -9, a crash) to be taken for a loose file by every later
// run. Each run keeps a journal of its own in data/ ("extracted-XXXXXX.journal"),
// locked for as long as the run lives. A copy is written as a new file
// "PATH.extract-XXXXXX" and, once whole, linked to PATH; the first name stays
// beside it for as long as the copy lives, a mark that only extraction makes.
// The journal names the new file with its device and inode as soon as it
// exists; once it is whole, the copy's identity (device, inode, size,
// modification time) with its mark; once it is deleted, that it is gone. A
// run that ends normally removes its copies, their marks and its journal.
//
// At start-up the journals that no live run holds are read. A copy they name
// is deleted only while it is still the very file that run wrote, every
// recorded field alike, and its mark beside it is that same file; so is a
// temporary file, by its name and its device and inode. A file put there
// since, a loose file, a copy of a live run, or a user's file named by a
// journal that someone planted with its identity (without the mark, which
// only a hard link to that file could make) is never touched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at path (not through a link); false when
// there is none.
bool identityOfFileAt(const std::string& path, FileIdentity& out);
bool identityOfOpenFile(int fd, FileIdentity& out);

// The same file: device and inode alike (a temporary file grows as it is written).
bool sameFile(const FileIdentity& a, const FileIdentity& b);

struct JournalRecord {
    enum class Kind { Temporary, Copy, Gone };
    Kind kind = Kind::Gone;
    FileIdentity identity;  // Copy: all of it; Temporary: device and inode
    std::string mark;       // Copy: the six letters of its mark "PATH.extract-XXXXXX"; empty for none
    std::string path;       // relative to the run folder
};

// "PATH.extract-XXXXXX": the temporary file a copy is written as, which stays
// beside it as its mark.
std::string extractionMarkOf(const std::string& path, const std::string& letters);
// Whether a path's last name is such a file's: the name, ".extract-", six
// small letters or digits.
bool isExtractionTemporaryName(const std::string& path);

constexpr std::size_t kJournalMaxBytes = std::size_t(16) << 20;

// Reads a journal: its first line, then one record per line. A last line
// without its newline (a write cut short by the crash) is left out. Anything
// else that does not parse, a path that leaves the run folder, or a file over
// kJournalMaxBytes rejects the whole journal: false with the reason, `out` empty.
bool parseExtractionJournal(const std::uint8_t* data, std::size_t size, std::vector<JournalRecord>& out,
                            std::string& problem);
std::string encodeJournalRecord(const JournalRecord& record);
extern const char* const kJournalFirstLine;

// What the records still account for: copies not struck off (the last
// record for a path counts) and temporary files.
struct OutstandingFiles {
    std::vector<JournalRecord> copies;
    std::vector<JournalRecord> temporaries;
};
OutstandingFiles outstandingFiles(const std::vector<JournalRecord>& records);

// A relative path that never rises above the folder it starts in.
bool staysInsideRunFolder(const std::string& path);

// This run's journal, opened on first use in data/ of the working directory.
// False with the reason when it cannot be written: then nothing may be extracted.
bool journalTemporaryFile(const std::string& path, const FileIdentity& identity, std::string& why);
// `mark`: the six letters of the copy's mark, or empty when the file system
// could not keep one.
bool journalCopy(const std::string& path, const FileIdentity& identity, const std::string& mark, std::string& why);
// Strikes a copy off; true when this run had recorded it.
bool journalCopyGone(const std::string& path);
// The identity and mark recorded for a copy of this run; false when there is none.
bool journalledCopy(const std::string& path, FileIdentity& identity, std::string& mark);

// Deletes a copy of this run at `path` and its mark while both are still the
// file that was written; true when the copy was deleted.
bool deleteJournalledCopy(const std::string& path, const FileIdentity& identity, const std::string& mark);

// Deletes the copies still recorded that are as they were written, then the
// journal: the end of a run. Runs at exit as well.
void closeExtractionJournal();

// Start-up: removes what runs that died left in `folder` (the data folder,
// relative to the run folder). Each removed copy and each journal that could
// not be read gets one line in `notes`.
void removeCopiesOfDeadRuns(const std::string& folder, std::vector<std::string>& notes);

}  // namespace kelm
