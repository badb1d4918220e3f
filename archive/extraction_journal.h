#pragma once
// A record of the copies that protected access writes, so that none outlives a
// run that dies (kill -9, a crash) to be taken for a loose file by every later
// run. Each run keeps a journal of its own in data/ ("extracted-XXXXXX.journal"),
// locked for as long as the run lives. Before a copy is written the journal
// names its temporary file; once it is written, the copy's identity (device,
// inode, size, modification time); once it is deleted, that it is gone. A run
// that ends normally removes its journal.
//
// At start-up the journals that no live run holds are read; every copy they
// name that is still the very file that run wrote is deleted, and so is every
// temporary file. A file put there since, a loose file, or a copy of a live run
// is never touched.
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

struct JournalRecord {
    enum class Kind { Temporary, Copy, Gone };
    Kind kind = Kind::Gone;
    FileIdentity identity;  // Copy only
    std::string path;       // relative to the run folder
};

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
// identity recorded for a path counts) and temporary files.
struct OutstandingFiles {
    std::vector<std::pair<std::string, FileIdentity>> copies;
    std::vector<std::string> temporaries;
};
OutstandingFiles outstandingFiles(const std::vector<JournalRecord>& records);

// A relative path that never rises above the folder it starts in.
bool staysInsideRunFolder(const std::string& path);

// This run's journal, opened on first use in data/ of the working directory.
// False with the reason when it cannot be written: then nothing may be extracted.
bool journalTemporaryFile(const std::string& path, std::string& why);
bool journalCopy(const std::string& path, const FileIdentity& identity, std::string& why);
// Strikes a copy off; true when this run had recorded it.
bool journalCopyGone(const std::string& path);
// The identity recorded for a copy of this run; false when there is none.
bool journalledCopy(const std::string& path, FileIdentity& out);

// Deletes the copies still recorded that are as they were written, then the
// journal: the end of a run. Runs at exit as well.
void closeExtractionJournal();

// Start-up: removes what runs that died left in `folder` (the data folder,
// relative to the run folder). Each removed copy and each journal that could
// not be read gets one line in `notes`.
void removeCopiesOfDeadRuns(const std::string& folder, std::vector<std::string>& notes);

}  // namespace kelm
