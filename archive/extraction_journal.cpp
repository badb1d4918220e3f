/*
 * Keeps a line-based record of files extracted to disk, so that a run can delete them at its end
 * and a later run can do so after a crash. Journalling a file appends a record to this run's
 * journal, which is created and locked on first need; closing it deletes the copies still listed,
 * then the journal. The clean-up of dead runs parses journals whose lock is free, reduces them to
 * what is outstanding, and checks identity, mark or name, and folder before it deletes. One mutex
 * guards the run's journal, and recorded paths are relative to the working directory.
 */
#include "archive/extraction_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/file_io.h"

namespace kelm {

const char* const kJournalFirstLine = "kelm extraction journal 2\n";

namespace {

// Journals of runs before copies bore a mark: nothing in them can be told
// apart from a user's file.
constexpr const char* kOlderJournalFirstLine = "kelm extraction journal 1\n";
constexpr const char* kJournalPrefix = "extracted-";
constexpr const char* kJournalSuffix = ".journal";
constexpr const char* kTemporaryMark = ".extract-";
constexpr std::size_t kMaxRecordedPath = 1023;
constexpr std::size_t kMarkLetters = 6;

FileIdentity identityFromStat(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.mtimeNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return id;
}

bool identityAt(int dirFd, const std::string& path, FileIdentity& out) {
    struct stat st {};
    // The link itself is examined, not its target, so a link put at the path fails the
    // regular-file test.
    if (::fstatat(dirFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    out = identityFromStat(st);
    return true;
}

// A decimal number followed by one blank, taken off the front of `rest`.
bool takeNumber(std::string_view& rest, std::uint64_t limit, std::uint64_t& out) {
    std::size_t i = 0;
    std::uint64_t value = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
        const std::uint64_t digit = static_cast<std::uint64_t>(rest[i] - '0');
        // Tests before multiplying, so the value never wraps. With the limit 999999999, 99999999
        // followed by 9 passes as the limit itself, while 100000000 followed by 0 exceeds 99999999
        // and is refused. The limit must be at least 9 for the subtraction.
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
        ++i;
    }
    if (i == 0 || i >= rest.size() || rest[i] != ' ') return false;
    rest.remove_prefix(i + 1);
    out = value;
    return true;
}

bool isMarkLetters(std::string_view text) {
    if (text.size() != kMarkLetters) return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Numbers of an identity, each followed by one blank.
bool takeNumbers(std::string_view& rest, int count, std::uint64_t* out) {
    // The order is device, inode, size, seconds, nanoseconds. The limit on seconds lets the value
    // be cast to a signed type without change.
    const std::uint64_t limits[5] = {UINT64_MAX, UINT64_MAX, INT64_MAX, INT64_MAX, 999999999};
    for (int i = 0; i < count; ++i)
        if (!takeNumber(rest, limits[i], out[i])) return false;
    return true;
}

// Splits a line into its kind, the fields of that kind, and the path as the rest, so a path may
// hold blanks. "copy 8 21 300 1000 5 abc123 data/a b.png" reads as device 8, inode 21, size 300,
// time 1000 s and 5 ns, mark abc123 and path "data/a b.png". On false the record may be partly
// filled.
bool parseRecord(std::string_view line, JournalRecord& record, std::string& problem) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) {
        problem = "a record without a path";
        return false;
    }
    const std::string_view kind = line.substr(0, blank);
    std::string_view rest = line.substr(blank + 1);
    std::uint64_t n[5] = {};
    if (kind == "temp") {
        record.kind = JournalRecord::Kind::Temporary;
        if (!takeNumbers(rest, 2, n)) {
            problem = "a temp record whose device and inode do not read as two numbers";
            return false;
        }
        record.identity.device = n[0];
        record.identity.inode = n[1];
    } else if (kind == "gone") {
        record.kind = JournalRecord::Kind::Gone;
    } else if (kind == "copy") {
        record.kind = JournalRecord::Kind::Copy;
        if (!takeNumbers(rest, 5, n)) {
            problem = "a copy record whose identity does not read as five numbers";
            return false;
        }
        record.identity = {n[0], n[1], n[2], static_cast<std::int64_t>(n[3]), static_cast<std::int64_t>(n[4])};
        const std::size_t end = rest.find(' ');
        const std::string_view mark = rest.substr(0, end);
        if (end == std::string_view::npos || (mark != "-" && !isMarkLetters(mark))) {
            problem = "a copy record whose mark is neither six letters or digits nor \"-\"";
            return false;
        }
        record.mark = mark == "-" ? "" : std::string(mark);
        rest.remove_prefix(end + 1);
    } else {
        problem = "an unknown record \"" + std::string(kind.substr(0, 16)) + "\"";
        return false;
    }
    // A zero byte would end the path early in the system calls, so the file deleted could differ
    // from the one checked.
    if (rest.empty() || rest.size() > kMaxRecordedPath || rest.find('\0') != std::string_view::npos) {
        problem = "a path that is empty, too long or holds a zero byte";
        return false;
    }
    record.path.assign(rest);
    if (!staysInsideRunFolder(record.path)) {
        problem = "a path outside the run folder";
        return false;
    }
    // Temporaries are deleted without a mark to vouch for them, so their name must have the form
    // extraction gives.
    if (record.kind == JournalRecord::Kind::Temporary && !isExtractionTemporaryName(record.path)) {
        problem = "a temp record that names no temporary file of an extraction";
        return false;
    }
    return true;
}

std::string realFolder(const std::string& path) {
    // Passing null makes realpath allocate the result, which must be freed here. A folder that
    // does not exist gives the empty string, which within() refuses on either side.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool within(const std::string& folder, const std::string& root) {
    if (root.empty() || folder.size() < root.size() || folder.compare(0, root.size(), root) != 0) return false;
    // A plain prefix is not enough: "/r/data2" starts with "/r/data", but the next character is
    // "2", not a slash, so it is outside. The root "/" ends in a slash already.
    return folder.size() == root.size() || root.back() == '/' || folder[root.size()] == '/';
}

// Whether a journalled path lies, once its folders are resolved, in the run
// folder or in the data folder (which may be a link to elsewhere): a journal
// made by someone else cannot send the clean-up through a link to other files.
bool safeToDelete(const std::string& path, const std::string& dataFolder) {
    const std::size_t slash = path.rfind('/');
    // Just the parent is resolved: unlink removes a link and not its target, so the last part
    // stays as named. A bare name has the working directory as its parent.
    const std::string parent = realFolder(slash == std::string::npos ? "." : path.substr(0, slash));
    return within(parent, realFolder(".")) || within(parent, realFolder(dataFolder));
}

bool isJournalName(const std::string& name) {
    const std::size_t prefix = std::strlen(kJournalPrefix);
    const std::size_t suffix = std::strlen(kJournalSuffix);
    return name.size() > prefix + suffix && name.compare(0, prefix, kJournalPrefix) == 0 &&
           name.compare(name.size() - suffix, suffix, kJournalSuffix) == 0;
}

// The copy at `path` and its mark, deleted while both are still the file that
// was written; `dirFd` is the folder the paths start in. A mark that is still
// that file goes in any case: only extraction makes one.
bool deleteCopyAt(int dirFd, const std::string& path, const FileIdentity& recorded, const std::string& mark) {
    FileIdentity atPath;
    FileIdentity atMark;
    // The copy must equal the recorded identity, while the mark needs just the same device and
    // inode. It is a second name for the same file, so an edit made through the path shows in its
    // size and time too.
    const bool pathIsIt = identityAt(dirFd, path, atPath) && atPath == recorded;
    const std::string markPath = mark.empty() ? "" : extractionMarkOf(path, mark);
    const bool marked = !markPath.empty() && identityAt(dirFd, markPath, atMark) && sameFile(atMark, recorded);
    const bool deleted = pathIsIt && ::unlinkat(dirFd, path.c_str(), 0) == 0;
    if (marked) ::unlinkat(dirFd, markPath.c_str(), 0);
    return deleted;
}

bool writeAll(int fd, const std::string& text, std::string& why) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = systemErrorText(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The journal of this run. Paths are relative to the folder that was the
// working directory when it was opened; a change of working directory (tests)
// closes it and opens a new one in the new folder.
class RunJournal {
public:
    // A normal exit reaches this through the static object and removes the copies; a crash does
    // not, which leaves the journal for a later run.
    ~RunJournal() { close(); }

    bool append(const std::string& text, std::string& why) {
        if (!ensureOpen(why)) return false;
        if (writeAll(fd_, text, why)) return true;
        why = "cannot write the journal " + name_ + ": " + why;
        return false;
    }

    bool ensureOpen(std::string& why) {
        struct stat here {};
        if (::stat(".", &here) != 0) {
            why = systemErrorText(errno);
            return false;
        }
        // The same folder, and the journal still in it (a folder removed and
        // another made may get the same inode).
        struct stat journal {};
        if (fd_ >= 0 && here.st_dev == folderDevice_ && here.st_ino == folderInode_ && ::fstat(fd_, &journal) == 0 &&
            journal.st_nlink > 0)
            return true;
        // Reached for a changed folder or a lost journal as well as on first use. Copies listed
        // for the old folder are deleted there, through its kept descriptor.
        close();
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string name = std::string(kJournalFolder) + "/" + kJournalPrefix + "XXXXXX" + kJournalSuffix;
            const int suffix = static_cast<int>(std::strlen(kJournalSuffix));
            // Append mode matters after restartIfEmpty cuts the file to nothing: the next write
            // lands at the new end, not at the old offset behind a gap of zero bytes.
            const int fd = ::mkostemps(name.data(), suffix, O_APPEND | O_CLOEXEC);
            if (fd < 0) {
                why = "cannot create a journal in " + std::string(kJournalFolder) + "/: " + systemErrorText(errno);
                return false;
            }
            // A run starting at this moment may lock and remove the new,
            // empty journal before this one does; then try another.
            ::flock(fd, LOCK_EX);
            // The lock is on the open file, so it guards the journal just while the name still
            // leads to that file; comparing inode and device shows whether it does.
            struct stat held {};
            struct stat named {};
            if (::fstat(fd, &held) != 0 || ::lstat(name.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
                held.st_dev != named.st_dev) {
                ::close(fd);
                continue;
            }
            ::fchmod(fd, 0644);
            if (!writeAll(fd, kJournalFirstLine, why)) {
                why = "cannot write a journal in " + std::string(kJournalFolder) + "/: " + why;
                ::unlink(name.c_str());
                ::close(fd);
                return false;
            }
            // An open folder stays the same when the working directory changes, so close() can
            // still delete relative paths in the right place.
            folderFd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            fd_ = fd;
            name_ = name;
            folderDevice_ = here.st_dev;
            folderInode_ = here.st_ino;
            return true;
        }
        why = "cannot lock a journal in " + std::string(kJournalFolder) + "/";
        return false;
    }

    void close() {
        if (fd_ < 0) return;
        const int at = folderFd_ >= 0 ? folderFd_ : AT_FDCWD;
        // The copies go before the journal's name, and the lock is let go last, with the
        // descriptor. A crash halfway thus leaves a journal that still names the rest.
        for (const auto& [path, record] : copies) deleteCopyAt(at, path, record.identity, record.mark);
        copies.clear();
        ::unlinkat(at, name_.c_str(), 0);
        ::close(fd_);
        if (folderFd_ >= 0) ::close(folderFd_);
        fd_ = folderFd_ = -1;
        name_.clear();
    }

    // With nothing outstanding the journal starts afresh, so it stays small.
    void restartIfEmpty() {
        if (fd_ < 0 || !copies.empty()) return;
        std::string why;
        // A crash between the cut and the write leaves an empty file, which the parser accepts as
        // a journal without records.
        if (::ftruncate(fd_, 0) == 0) writeAll(fd_, kJournalFirstLine, why);
    }

    std::mutex mutex;
    std::map<std::string, JournalRecord> copies;

private:
    static constexpr const char* kJournalFolder = "data";
    int fd_ = -1;
    int folderFd_ = -1;
    std::string name_;
    dev_t folderDevice_ = 0;
    ino_t folderInode_ = 0;
};

RunJournal& runJournal() {
    static RunJournal journal;
    return journal;
}

}  // namespace

bool identityOfFileAt(const std::string& path, FileIdentity& out) { return identityAt(AT_FDCWD, path, out); }

// Size and time do not count, so a file written to since still matches.
bool sameFile(const FileIdentity& a, const FileIdentity& b) { return a.device == b.device && a.inode == b.inode; }

std::string extractionMarkOf(const std::string& path, const std::string& letters) {
    // "data/a.png" with "abc123" gives "data/a.png.extract-abc123", in the same folder as the
    // copy.
    return path + kTemporaryMark + letters;
}

bool isExtractionTemporaryName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t markLength = std::strlen(kTemporaryMark);
    // The mark text has 9 characters and 6 letters follow, so a name needs 16 or more.
    // "a.png.extract-abc123" has 20: the mark is looked for at 5 and the letters at 14.
    if (name.size() <= markLength + kMarkLetters) return false;
    const std::size_t at = name.size() - kMarkLetters - markLength;
    return name.substr(at, markLength) == kTemporaryMark && isMarkLetters(name.substr(at + markLength));
}

bool identityOfOpenFile(int fd, FileIdentity& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out = identityFromStat(st);
    return true;
}

bool staysInsideRunFolder(const std::string& path) {
    // A line break in a path would split its record in two.
    if (path.empty() || path[0] == '/' || path.find('\n') != std::string::npos) return false;
    int depth = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part == "..") {
            // Depth is counted by text alone: "data/../../x" goes 1, 0, -1 and is refused at the
            // second "..". Links are not looked at here; safeToDelete resolves them later.
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    // "data/.." ends at depth 0, which names the run folder itself and no file in it.
    return depth > 0;
}

bool parseExtractionJournal(const std::uint8_t* data, std::size_t size, std::vector<JournalRecord>& out,
                            std::string& problem) {
    out.clear();
    if (size > kJournalMaxBytes) {
        problem = "larger than " + std::to_string(kJournalMaxBytes) + " bytes";
        return false;
    }
    // Emptied, or created a moment before its run died.
    if (size == 0) return true;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view first(kJournalFirstLine);
    if (text.substr(0, first.size()) != first) {
        problem = "not an extraction journal";
        return false;
    }
    std::vector<JournalRecord> records;
    std::size_t at = first.size();
    for (std::size_t line = 2; at < text.size(); ++line) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;  // the write the crash cut short
        JournalRecord record;
        std::string why;
        // One bad record refuses the whole journal, and out stays empty, so no clean-up rests on
        // half-understood contents.
        if (!parseRecord(text.substr(at, end - at), record, why)) {
            problem = "line " + std::to_string(line) + ": " + why;
            return false;
        }
        records.push_back(std::move(record));
        at = end + 1;
    }
    out = std::move(records);
    return true;
}

// The inverse of parseRecord: the field order and the blanks between fields must change in both
// together.
std::string encodeJournalRecord(const JournalRecord& r) {
    const std::string device = std::to_string(r.identity.device) + " " + std::to_string(r.identity.inode) + " ";
    switch (r.kind) {
    case JournalRecord::Kind::Temporary: return "temp " + device + r.path + "\n";
    case JournalRecord::Kind::Gone: return "gone " + r.path + "\n";
    case JournalRecord::Kind::Copy: break;
    }
    return "copy " + device + std::to_string(r.identity.size) + " " + std::to_string(r.identity.mtimeSeconds) + " " +
           std::to_string(r.identity.mtimeNanoseconds) + " " + (r.mark.empty() ? "-" : r.mark) + " " + r.path + "\n";
}

// Replays the records in order, the last one for a path winning: copy, gone, copy leaves the
// second copy. A gone record does not touch temporaries, which are matched against the disk later.
OutstandingFiles outstandingFiles(const std::vector<JournalRecord>& records) {
    std::map<std::string, JournalRecord> copies;
    std::map<std::string, JournalRecord> temporaries;
    for (const JournalRecord& r : records) {
        switch (r.kind) {
        case JournalRecord::Kind::Temporary: temporaries[r.path] = r; break;
        case JournalRecord::Kind::Copy: copies[r.path] = r; break;
        case JournalRecord::Kind::Gone: copies.erase(r.path); break;
        }
    }
    OutstandingFiles out;
    for (auto& [path, record] : copies) out.copies.push_back(record);
    for (auto& [path, record] : temporaries) out.temporaries.push_back(record);
    return out;
}

bool journalTemporaryFile(const std::string& path, const FileIdentity& identity, std::string& why) {
    RunJournal& j = runJournal();
    std::lock_guard lock(j.mutex);
    return j.append(encodeJournalRecord({JournalRecord::Kind::Temporary, identity, "", path}), why);
}

bool journalCopy(const std::string& path, const FileIdentity& identity, const std::string& mark, std::string& why) {
    RunJournal& j = runJournal();
    std::lock_guard lock(j.mutex);
    const JournalRecord record{JournalRecord::Kind::Copy, identity, mark, path};
    // The line is written before the map changes. On failure the copy is not in the map, so
    // close() will not delete it, and false tells the caller so.
    if (!j.append(encodeJournalRecord(record), why)) return false;
    j.copies[path] = record;
    return true;
}

bool journalCopyGone(const std::string& path) {
    RunJournal& j = runJournal();
    std::lock_guard lock(j.mutex);
    if (j.copies.erase(path) == 0) return false;
    std::string why;
    // A failed write does not change the result. A copy line left standing is still compared with
    // the file on disk before a later run deletes anything for it.
    j.append(encodeJournalRecord({JournalRecord::Kind::Gone, {}, "", path}), why);
    j.restartIfEmpty();
    return true;
}

bool journalledCopy(const std::string& path, FileIdentity& identity, std::string& mark) {
    RunJournal& j = runJournal();
    std::lock_guard lock(j.mutex);
    const auto found = j.copies.find(path);
    if (found == j.copies.end()) return false;
    identity = found->second.identity;
    mark = found->second.mark;
    return true;
}

bool deleteJournalledCopy(const std::string& path, const FileIdentity& identity, const std::string& mark) {
    // Leaves the journal as it is; journalCopyGone is what drops the record.
    return deleteCopyAt(AT_FDCWD, path, identity, mark);
}

void closeExtractionJournal() {
    RunJournal& j = runJournal();
    std::lock_guard lock(j.mutex);
    // Deletes the copies still listed as well. A later record opens a new journal.
    j.close();
}

// folder is where journals are looked for and also a place deletions may happen in. The recorded
// paths start in the working directory, so the call has to be made from the run folder.
void removeCopiesOfDeadRuns(const std::string& folder, std::vector<std::string>& notes) {
    std::vector<std::string> journals;
    for (const std::string& name : folderEntryNames(folder))
        if (isJournalName(name)) journals.push_back(folder + "/" + name);

    for (const std::string& journal : journals) {
        const int fd = openRegularFile(journal);
        if (fd < 0) continue;
        // A live run holds its journal's lock; locks die with their process.
        // A journal removed by another starting run while this one waited has
        // no name any more.
        struct stat st {};
        // Does not wait for a lock. If this run's own journal is already open it is passed over
        // too, as its lock belongs to another open of the file.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[65536];
        bool readOk = true;
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readOk = false;
            // Stops soon after the limit is passed, so a huge file is not taken in whole; the
            // parser then refuses it by its size.
            if (n <= 0 || bytes.size() > kJournalMaxBytes) break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        const std::string_view older(kOlderJournalFirstLine);
        // Tested before parsing, which would refuse this first line and leave the journal lying
        // there.
        if (readOk && bytes.size() >= older.size() &&
            std::string_view(reinterpret_cast<const char*>(bytes.data()), older.size()) == older) {
            notes.push_back(journal + ": a journal of an older version, whose copies bear no mark: the files it "
                                      "names are kept; removed");
            ::unlink(journal.c_str());
            ::close(fd);
            continue;
        }
        std::vector<JournalRecord> records;
        std::string problem = readOk ? "" : "cannot be read";
        if (!readOk || !parseExtractionJournal(bytes.data(), bytes.size(), records, problem)) {
            notes.push_back(journal + ": " + problem + "; left as it is");
            ::close(fd);
            continue;
        }
        const OutstandingFiles left = outstandingFiles(records);
        for (const JournalRecord& copy : left.copies) {
            const std::string& path = copy.path;
            const std::string markPath = copy.mark.empty() ? "" : extractionMarkOf(path, copy.mark);
            FileIdentity atPath;
            FileIdentity atMark;
            const bool present = identityOfFileAt(path, atPath);
            // The mark is the very file that run wrote: the journal speaks of a copy of this program's.
            const bool marked = !markPath.empty() && identityOfFileAt(markPath, atMark) &&
                                sameFile(atMark, copy.identity) && safeToDelete(markPath, folder);
            // Deletion needs the file present, its mark found, the identity equal and the folder
            // allowed; the unlink comes last in the chain. A copy edited in place still has the
            // inode but another size or time, so it is kept with a note, as is one without its
            // mark.
            if (present && marked && atPath == copy.identity && safeToDelete(path, folder) &&
                ::unlink(path.c_str()) == 0)
                notes.push_back(path + ": removed the copy that a run which did not finish had extracted");
            else if (present && marked && sameFile(atPath, copy.identity))
                notes.push_back(path + ": kept: a run which did not finish had extracted it, but it has changed since");
            else if (present && atPath == copy.identity && !marked)
                notes.push_back(path + ": kept: a journal names it as a copy a run which did not finish had "
                                       "extracted, but it bears no mark of one");
            else if (present && marked)
                notes.push_back(path + ": kept: a run which did not finish had extracted it, but it has changed since");
            // Removes just the second name: a copy that was kept still has its contents under its
            // own path.
            if (marked) ::unlink(markPath.c_str());
        }
        for (const JournalRecord& temp : left.temporaries) {
            FileIdentity now;
            // A leftover is deleted when its name has the right form and device and inode still
            // match, so another file put there since stays.
            if (isExtractionTemporaryName(temp.path) && identityOfFileAt(temp.path, now) &&
                sameFile(now, temp.identity) && safeToDelete(temp.path, folder))
                ::unlink(temp.path.c_str());
        }
        ::unlink(journal.c_str());
        ::close(fd);
    }
}

}  // namespace kelm
