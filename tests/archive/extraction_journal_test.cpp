// Copies extracted by a run that dies are removed by the next run, and nothing
// else is: not a loose file, not a copy changed since, not a live run's copy.
#include "archive/extraction_journal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/protected_access.h"
#include "platform/debug_output.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

// Passes the length along with the bytes, so a text with a zero byte inside reaches the parser
// whole.
bool parse(const std::string& text, std::vector<JournalRecord>& out, std::string& problem) {
    return parseExtractionJournal(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out, problem);
}

// Writes one record of each kind plus a second copy, reads them back with different torn ends,
// then reduces them to what is still outstanding.
TEST(ExtractionJournal, ReadsWhatItWritesAndLeavesOutALineCutShort) {
    // The identity is device, inode, size, and the seconds and nanoseconds of the modification
    // time. The temporary record carries only the first two, because a temp line stores no more.
    // The last record cancels the copy of the same path above it.
    const std::vector<JournalRecord> written = {
        {JournalRecord::Kind::Temporary, {2049, 123456789, 0, 0, 0}, "", "data/demo.ini.extract-abc123"},
        {JournalRecord::Kind::Copy, {2049, 123456789, 1271, 1797660994, 41223958}, "abc123", "data/demo.ini"},
        {JournalRecord::Kind::Copy, {1, 2, 0, 0, 999999999}, "", "data/with blanks and ..//editor//b.png"},
        {JournalRecord::Kind::Gone, {}, "", "data/demo.ini"},
    };
    std::string text = kJournalFirstLine;
    for (const JournalRecord& r : written) text += encodeJournalRecord(r);
    EXPECT_NE(text.find("copy 2049 123456789 1271 1797660994 41223958 abc123 data/demo.ini\n"), std::string::npos);
    // An empty mark is written as "-", so the field is still there to be counted. The path comes
    // last on the line and may therefore hold blanks without quoting.
    EXPECT_NE(text.find("copy 1 2 0 0 999999999 - data/with blanks"), std::string::npos) << "no mark";
    // The empty string is the plain case. "gone data/x" is a complete record but for its newline,
    // and it too must be dropped: only the newline shows that a line was written to its end.
    for (const std::string& torn : {std::string(), std::string("copy 1 2 3"), std::string("gone data/x")}) {
        std::vector<JournalRecord> read;
        std::string problem;
        ASSERT_TRUE(parse(text + torn, read, problem)) << problem;
        ASSERT_EQ(read.size(), written.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].kind, written[i].kind);
            EXPECT_EQ(read[i].path, written[i].path);
            EXPECT_EQ(read[i].mark, written[i].mark);
            EXPECT_EQ(read[i].identity, written[i].identity);
        }
    }
    // The gone record takes data/demo.ini off the list. The temporary file stays on it, since its
    // path is another one, and the odd path with ".." and double slashes comes back letter for
    // letter.
    const OutstandingFiles left = outstandingFiles(written);
    ASSERT_EQ(left.copies.size(), 1u);
    EXPECT_EQ(left.copies[0].path, "data/with blanks and ..//editor//b.png");
    ASSERT_EQ(left.temporaries.size(), 1u);
    EXPECT_EQ(left.temporaries[0].path, "data/demo.ini.extract-abc123");
}

// A temporary name is the target's name, ".extract-" and exactly six lower-case letters or digits
// at the very end. data/.extract-abc123 fails because nothing stands before the suffix in its last
// component.
TEST(ExtractionJournal, OnlyExtractionNamesItsTemporaryFiles) {
    EXPECT_EQ(extractionMarkOf("data/demo.ini", "abc123"), "data/demo.ini.extract-abc123");
    for (const char* name : {"data/demo.ini.extract-abc123", "a.extract-000000", "data/..//editor//b.png.extract-zz9zz9"})
        EXPECT_TRUE(isExtractionTemporaryName(name)) << name;
    for (const char* name : {"data/demo.ini", "data/.extract-abc123", "data/x.extract-abc12", "data/x.extract-abc1234",
                             "data/x.extract-ABC123", "data/x.extract-abc12_", "data/x.extract-abc123/y",
                             "x.extract-abc123.bak"})
        EXPECT_FALSE(isExtractionTemporaryName(name)) << name;
}

TEST(ExtractionJournal, RejectsAnythingElseWhole) {
    const std::string first = kJournalFirstLine;
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {"kelm extraction journal 3\ngone data/x\n", "not an extraction journal"},
        {"kelm extraction journal 1\ngone data/x\n", "not an extraction journal"},
        {"gone data/x\n", "not an extraction journal"},
        {first + "gone data/x\nmove data/x\n", "line 3: an unknown record \"move\""},
        {first + "gone\n", "line 2: a record without a path"},
        {first + "gone \n", "line 2: a path that is empty, too long or holds a zero byte"},
        {first + "gone " + std::string(1024, 'a') + "\n", "line 2: a path that is empty, too long or holds a zero byte"},
        {first + std::string("gone data/a\0b\n", 14), "line 2: a path that is empty, too long or holds a zero byte"},
        {first + "copy 1 2 3 4 data/x\n", "line 2: a copy record whose identity does not read as five numbers"},
        {first + "copy 1 2 3 4 1000000000 data/x\n", "line 2: a copy record whose identity does not read as five numbers"},
        {first + "copy 18446744073709551616 2 3 4 5 data/x\n",
         "line 2: a copy record whose identity does not read as five numbers"},
        {first + "copy 1 2 9223372036854775808 4 5 data/x\n",
         "line 2: a copy record whose identity does not read as five numbers"},
        {first + "copy -1 2 3 4 5 data/x\n", "line 2: a copy record whose identity does not read as five numbers"},
        {first + "copy 1  2 3 4 5 data/x\n", "line 2: a copy record whose identity does not read as five numbers"},
        {first + "gone /etc/passwd\n", "line 2: a path outside the run folder"},
        {first + "temp 1 2 data/../../x.extract-abc123\n", "line 2: a path outside the run folder"},
        {first + "copy 1 2 3 4 5 data/x\n", "line 2: a copy record whose mark is neither six letters or digits nor \"-\""},
        {first + "copy 1 2 3 4 5 ABC123 data/x\n",
         "line 2: a copy record whose mark is neither six letters or digits nor \"-\""},
        {first + "copy 1 2 3 4 5 abc123\n", "line 2: a copy record whose mark is neither six letters or digits nor \"-\""},
        {first + "temp data/x.extract-abc123\n", "line 2: a temp record whose device and inode do not read as two numbers"},
        {first + "temp 1 2 data/notes.txt\n", "line 2: a temp record that names no temporary file of an extraction"},
        {first + "gone ..\n", "line 2: a path outside the run folder"},
        {first + "gone ./.\n", "line 2: a path outside the run folder"},
    };
    for (const auto& c : cases) {
        std::vector<JournalRecord> out{JournalRecord{}};
        std::string problem;
        EXPECT_FALSE(parse(c.text, out, problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
        EXPECT_TRUE(out.empty());
    }
    std::vector<JournalRecord> out;
    std::string problem;
    EXPECT_TRUE(parse("", out, problem)) << "a journal emptied when nothing was outstanding";
    // The heading plus kJournalMaxBytes is over the limit by the heading's length. The rest is no
    // valid record either, so the expected text shows that the size is checked before the lines.
    const std::string huge = first + std::string(kJournalMaxBytes, 'x');
    EXPECT_FALSE(parse(huge, out, problem));
    EXPECT_EQ(problem, "larger than 16777216 bytes");
}

// ".." is allowed while the path stays below the run folder: data/..//editor climbs back to it and
// goes down again, while data/../../x climbs one step too far. The folder itself ("." or
// "data/..") is refused too, and so is a newline, which would split a journal line.
TEST(ExtractionJournal, PathsStayInsideTheRunFolder) {
    for (const char* inside : {"data/demo.ini", "data/..//editor//button-play.png", "editor/soundtrack.wav", "a"})
        EXPECT_TRUE(staysInsideRunFolder(inside)) << inside;
    for (const char* outside : {"", "/tmp/x", "../x", "data/../../x", "data/..", ".", "a\nb"})
        EXPECT_FALSE(staysInsideRunFolder(outside)) << outside;
}

// Gives each test a data archive with three members and a way to leave behind what a killed run
// leaves. The tests then call removeCopiesOfDeadRuns, which reads the journals in data/, and check
// the files, the notes and the journals that remain.
class DeadRuns : public ::testing::Test {
protected:
    void SetUp() override {
        closeExtractionJournal();  // a child must not inherit a journal of this process
        setDebugOutputListener([](const char*) {});
        ArchiveWriteOptions options;
        options.password = archivePassword();
        ArchiveWriter writer;
        ASSERT_TRUE(writer.open(kDataArchivePath, options)) << writer.error();
        // Each member's content names the member, so a test can tell the archive's bytes from a
        // file put there by hand.
        for (const char* name : {"data/demo.ini", "data/demosynch.dat", "data/scene.kelm"}) {
            const std::string bytes = std::string("archive copy of ") + name;
            ASSERT_TRUE(writer.add(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        }
        ASSERT_TRUE(writer.finish()) << writer.error();
    }
    // Closing the journal also removes copies still out, so this has to come while the work folder
    // exists; GoogleTest destroys the fixture and its dir_ only after TearDown.
    void TearDown() override {
        closeExtractionJournal();
        setDebugOutputListener(nullptr);
    }

    // A run that extracts `extract`, deletes what it read of `used`, and dies
    // without any clean-up, as kill -9 would end it.
    void runThatDies(const std::vector<std::string>& extract, const std::vector<std::string>& used) {
        // The work is done in a child process because the journal belongs to a process. The child
        // ends with _exit, which skips destructors and exit handlers, so its copies, marks and
        // journal stay on disk.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Results are not checked here, since a failure recorded in the child would never
            // reach the parent's test report. The tests look at the files afterwards instead.
            for (const std::string& path : extract) protectedAccess(path, "rb");
            for (const std::string& path : used) deleteExtractedCopy(path);
            ::_exit(0);
        }
        int status = 0;
        // Waiting matters: a journal counts as live while its process holds the lock, so the child
        // has to be gone before a test cleans up after it.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
    }

    // Finds journals by the start of their file name, in whatever order the folder yields them.
    std::vector<std::string> journals() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator("data"))
            if (e.path().filename().string().rfind("extracted-", 0) == 0) out.push_back(e.path().string());
        return out;
    }

    test::ScopedWorkDir dir_;
};

// demosynch.dat was deleted by the run itself, so its gone record leaves demo.ini as the only copy
// to remove and the only note. loose.ini was never in the journal and must survive.
TEST_F(DeadRuns, TheNextRunRemovesTheCopiesLeftAndNothingElse) {
    dir_.write("data/loose.ini", "the user's own file");
    // One copy is left behind, the other is extracted and properly deleted before the end.
    runThatDies({"data/demo.ini", "data/demosynch.dat"}, {"data/demosynch.dat"});
    ASSERT_TRUE(fs::exists("data/demo.ini"));
    ASSERT_EQ(journals().size(), 1u);

    std::vector<std::string> notes;
    removeCopiesOfDeadRuns("data", notes);
    EXPECT_FALSE(fs::exists("data/demo.ini"));
    EXPECT_EQ(notes, std::vector<std::string>{
                         "data/demo.ini: removed the copy that a run which did not finish had extracted"});
    EXPECT_TRUE(journals().empty());
    EXPECT_EQ(dir_.read("data/loose.ini"), "the user's own file");

    // Now the archive's copy is what the run reads, and it goes again.
    const ProtectedAccessResult r = protectedAccess("data/demo.ini", "rb");
    EXPECT_TRUE(r.extracted);
    EXPECT_TRUE(deleteExtractedCopy("data/demo.ini"));
    EXPECT_FALSE(fs::exists("data/demo.ini"));
}

// Three copies meet three fates: one is overwritten in place, one is replaced by a new file, and
// one is left alone. Only the last may be removed.
TEST_F(DeadRuns, ACopyChangedOrReplacedSinceIsTheUsersAndStays) {
    runThatDies({"data/demo.ini", "data/demosynch.dat", "data/scene.kelm"}, {});
    {
        // Written over in place: the same inode, other content.
        std::ofstream out("data/demo.ini", std::ios::binary | std::ios::trunc);
        out << "edited";
    }
    // The copy's mark is a second name for the old inode and keeps it in use, so the new file
    // can't be given the same inode number.
    fs::remove("data/demosynch.dat");
    dir_.write("data/demosynch.dat", "put there by the user");

    std::vector<std::string> notes;
    removeCopiesOfDeadRuns("data", notes);
    EXPECT_EQ(dir_.read("data/demo.ini"), "edited");
    EXPECT_EQ(dir_.read("data/demosynch.dat"), "put there by the user");
    EXPECT_FALSE(fs::exists("data/scene.kelm"));
    // Two notes for the files kept and one for the copy removed.
    EXPECT_EQ(notes.size(), 3u);
    EXPECT_NE(std::find(notes.begin(), notes.end(),
                        "data/demo.ini: kept: a run which did not finish had extracted it, but it has changed since"),
              notes.end());
}

TEST_F(DeadRuns, ALiveRunsCopiesAreNotTouched) {
    // This process is the live run: its journal is locked while it holds it.
    ASSERT_TRUE(protectedAccess("data/demo.ini", "rb").extracted);
    std::vector<std::string> notes;
    // The cleanup runs in the very process that holds the journal, and it has to pass over it
    // without a note.
    removeCopiesOfDeadRuns("data", notes);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(dir_.read("data/demo.ini"), "archive copy of data/demo.ini");
    ASSERT_EQ(journals().size(), 1u);
    // Its own end removes what it still had out, and the journal.
    closeExtractionJournal();
    EXPECT_FALSE(fs::exists("data/demo.ini"));
    EXPECT_TRUE(journals().empty());
}

// One journal names a leftover temporary file, which goes, and a file reached through a link,
// which stays. A second journal has a path that climbs out of the run folder, so the whole of it
// is refused.
TEST_F(DeadRuns, TemporaryFilesGoAndHostileJournalsCannotReachOutside) {
    std::string outside = (fs::temp_directory_path() / "kelm-outside-XXXXXX").string();
    // mkdtemp replaces the six X in place, so afterwards the string holds the real folder name.
    ASSERT_NE(::mkdtemp(outside.data()), nullptr);
    const std::string precious = outside + "/precious.txt";
    std::ofstream(precious) << "keep me";
    fs::create_directory_symlink(outside, "data/link");
    // The journal below gets the file's true identity, so a match of identity can't be what
    // decides: without a mark the file must stay.
    FileIdentity identity;
    ASSERT_TRUE(identityOfFileAt(precious, identity));
    dir_.write("data/demo.ini.extract-q1w2e3", "half");
    FileIdentity half;
    ASSERT_TRUE(identityOfFileAt("data/demo.ini.extract-q1w2e3", half));
    // Someone else's journal naming a file behind a link, with its identity.
    dir_.write("data/extracted-aaaaaa.journal",
               std::string(kJournalFirstLine) +
                   encodeJournalRecord({JournalRecord::Kind::Temporary, half, "", "data/demo.ini.extract-q1w2e3"}) +
                   encodeJournalRecord({JournalRecord::Kind::Copy, identity, "", "data/link/precious.txt"}));
    // One that leaves the run folder by name is not read at all.
    dir_.write("data/extracted-bbbbbb.journal", std::string(kJournalFirstLine) + "gone ../outside/precious.txt\n");

    std::vector<std::string> notes;
    removeCopiesOfDeadRuns("data", notes);
    // Reads the file before the outside folder is removed, so the checks can come after the
    // tidying up. Had the file been deleted, kept would be empty.
    std::ifstream in(precious);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(outside);
    EXPECT_EQ(kept, "keep me");
    EXPECT_FALSE(fs::exists("data/demo.ini.extract-q1w2e3"));
    EXPECT_FALSE(fs::exists("data/extracted-aaaaaa.journal"));
    EXPECT_TRUE(fs::exists("data/extracted-bbbbbb.journal"));
    // Removing a temporary file is not reported. The notes have to follow the order of the
    // journals' names, though a directory listing promises no order. The refused journal stays on
    // disk, unlike the first, which was worked through.
    EXPECT_EQ(notes, (std::vector<std::string>{"data/link/precious.txt: kept: a journal names it as a copy a run "
                                               "which did not finish had extracted, but it bears no mark of one",
                                               "data/extracted-bbbbbb.journal: line 2: a path outside the run "
                                               "folder; left as it is"}));
}

// A true identity proves nothing, since anyone can read it from the file. A copy is removed only
// if its mark is a second name of the same file, and each of the three copy records here fails
// that in its own way.
TEST_F(DeadRuns, APlantedJournalCannotDeleteAUsersFileWithItsTrueIdentity) {
    dir_.write("data/demosynch.dat", "the author's saved curves");
    dir_.write("editor/unsaved-2026-01-01!00-00-00-pid7.dat", "the author's unsaved edits");
    dir_.write("data/notes.txt", "the user's notes");
    // A file of the planter's own beside one of them, named as a mark.
    dir_.write("data/notes.txt.extract-abc123", "planted");
    // Stands where a mark of demosynch.dat would, but it is a separate file, and the temp record
    // below names it with the identity of another.
    dir_.write("data/demosynch.dat.extract-zzz999", "planted");
    std::string journal = kJournalFirstLine;
    // No mark at all, a mark whose file does not exist, and a mark whose file exists but is a
    // different inode. The first pair spells out its type so that the list has one for the bare
    // braces to take.
    for (const auto& [path, mark] : {std::pair<std::string, std::string>{"data/demosynch.dat", ""},
                                     {"editor/unsaved-2026-01-01!00-00-00-pid7.dat", "q1w2e3"},
                                     {"data/notes.txt", "abc123"}}) {
        FileIdentity identity;
        ASSERT_TRUE(identityOfFileAt(path, identity)) << path;
        journal += encodeJournalRecord({JournalRecord::Kind::Copy, identity, mark, path});
    }
    // And a temp record with a mark's name that is not the file it names.
    FileIdentity notes;
    ASSERT_TRUE(identityOfFileAt("data/notes.txt", notes));
    journal += encodeJournalRecord({JournalRecord::Kind::Temporary, notes, "", "data/demosynch.dat.extract-zzz999"});
    dir_.write("data/extracted-cccccc.journal", journal);

    std::vector<std::string> said;
    removeCopiesOfDeadRuns("data", said);
    EXPECT_EQ(dir_.read("data/demosynch.dat"), "the author's saved curves");
    EXPECT_EQ(dir_.read("editor/unsaved-2026-01-01!00-00-00-pid7.dat"), "the author's unsaved edits");
    EXPECT_EQ(dir_.read("data/notes.txt"), "the user's notes");
    EXPECT_EQ(dir_.read("data/notes.txt.extract-abc123"), "planted");
    EXPECT_EQ(dir_.read("data/demosynch.dat.extract-zzz999"), "planted");
    // One note for each copy record. The temp record whose identity doesn't match is passed over
    // silently, and its file stays.
    EXPECT_EQ(said.size(), 3u);
    for (const std::string& line : said)
        EXPECT_NE(line.find(": kept: a journal names it as a copy a run which did not finish had extracted, but it "
                            "bears no mark of one"),
                  std::string::npos)
            << line;
    // The journal goes even though it led to no removal, so the same notes are not repeated at the
    // next run.
    EXPECT_TRUE(journals().empty());
}

// While a copy is out, its temporary name stays beside it as a hard link. That link is the mark by
// which a later run knows the copy, so deleting the copy has to take both names away.
TEST_F(DeadRuns, ACopyLivesWithItsMarkAndGoesWithIt) {
    ASSERT_TRUE(protectedAccess("data/demo.ini", "rb").extracted);
    std::vector<std::string> marks;
    for (const auto& e : fs::directory_iterator("data"))
        if (isExtractionTemporaryName(e.path().string())) marks.push_back(e.path().string());
    // Stops if there is not exactly one, since marks[0] is used from here on.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].rfind("data/demo.ini.extract-", 0), 0u);
    EXPECT_TRUE(fs::equivalent(marks[0], "data/demo.ini")) << "the mark is the copy's second name";
    EXPECT_TRUE(deleteExtractedCopy("data/demo.ini"));
    EXPECT_FALSE(fs::exists("data/demo.ini"));
    EXPECT_FALSE(fs::exists(marks[0]));
}

// The journal is spelled out by hand because its copy line has no mark field, which
// encodeJournalRecord would write. The identity is the true one, yet the file is kept, as nothing
// can show that it is a copy.
TEST_F(DeadRuns, AJournalOfAnOlderVersionKeepsTheFilesItNames) {
    dir_.write("data/demo.ini", "whose?");
    FileIdentity identity;
    ASSERT_TRUE(identityOfFileAt("data/demo.ini", identity));
    dir_.write("data/extracted-dddddd.journal",
               "kelm extraction journal 1\ncopy " + std::to_string(identity.device) + " " +
                   std::to_string(identity.inode) + " " + std::to_string(identity.size) + " " +
                   std::to_string(identity.mtimeSeconds) + " " + std::to_string(identity.mtimeNanoseconds) +
                   " data/demo.ini\n");
    std::vector<std::string> said;
    removeCopiesOfDeadRuns("data", said);
    EXPECT_EQ(dir_.read("data/demo.ini"), "whose?");
    // Such a journal is recognised by its heading and removed, while one that breaks the rules of
    // the current form is left in place.
    EXPECT_EQ(said, std::vector<std::string>{"data/extracted-dddddd.journal: a journal of an older version, whose "
                                             "copies bear no mark: the files it names are kept; removed"});
    EXPECT_TRUE(journals().empty());
}

}  // namespace
}  // namespace kelm
