/*
 * Runs the file helpers against real files, folders, links and pipes, and checks both their
 * answers and what is left on disk afterwards. Each test makes a ScopedWorkDir first, because the
 * relative paths used here resolve inside it and it supplies the data folder. Two themes run
 * through the tests: something other than a regular file is refused with a reason in words, and an
 * atomic write leaves no temporary file behind. Locks taken with flock stand in for another
 * program that is still saving.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/work_dir.h"

namespace kelm {
namespace {

TEST(FileIo, ReadWithABound) {
    test::ScopedWorkDir dir;
    // The length is given because the text starts with a zero byte; without it the string would
    // come out empty.
    dir.write("a.bin", std::string("\0abc", 4));
    // Starts with a stale byte, to show that a read replaces the contents and does not append.
    std::vector<std::uint8_t> bytes{9};
    ASSERT_TRUE(readWholeFile("a.bin", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 'a', 'b', 'c'}));
    EXPECT_TRUE(readWholeFile("a.bin", bytes, 4));
    // The bound is inclusive: four bytes pass with 4 and fail with 3. A failed read also empties
    // the buffer, so no part of a file is left in it.
    EXPECT_FALSE(readWholeFile("a.bin", bytes, 3));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(readWholeFile("missing", bytes));
    dir.write("big.bin", std::string(200000, 'x'));
    EXPECT_FALSE(readWholeFile("big.bin", bytes, 199999));
    EXPECT_TRUE(readWholeFile("big.bin", bytes, 200000));
    EXPECT_EQ(bytes.size(), 200000u);
    dir.write("empty", "");
    // An empty file is a successful read, even with a bound of 0.
    EXPECT_TRUE(readWholeFile("empty", bytes, 0));
}

TEST(FileIo, ExistsWriteAtomicallyDelete) {
    test::ScopedWorkDir dir;
    EXPECT_FALSE(fileExists("data"));  // a folder is not a file
    EXPECT_FALSE(fileExists("data/x.dat"));
    ASSERT_TRUE(writeFileAtomically("data/x.dat", "old", 3));
    ASSERT_TRUE(writeFileAtomically("data/x.dat", "new!", 4));
    EXPECT_EQ(dir.read("data/x.dat"), "new!");
    EXPECT_TRUE(fileExists("data/x.dat"));
    int files = 0;
    // Counts all entries, whatever their names, so a leftover would show up under any name. The
    // cast to void only keeps the compiler from warning about an unused variable.
    for (auto& e : std::filesystem::directory_iterator("data")) (void)e, ++files;
    EXPECT_EQ(files, 1) << "no temporary file left behind";
    EXPECT_FALSE(writeFileAtomically("nofolder/x.dat", "a", 1));
    EXPECT_TRUE(deleteFile("data/x.dat"));
    // Deleting reports whether a file went, so the second call on the same name fails.
    EXPECT_FALSE(deleteFile("data/x.dat"));
    EXPECT_FALSE(fileExists("data/x.dat"));
}

TEST(FileIo, AnAtomicWriteMakesANewFileAndRefusesWhatIsNotAFileAtTheName) {
    test::ScopedWorkDir dir;
    ::alarm(20);  // a write that waits on the FIFO ends the test binary
    dir.write("elsewhere/theirs.txt", "their file");
    // A relative link target is resolved from the folder that holds the link, hence the step up
    // out of data.
    std::filesystem::create_symlink("../elsewhere/theirs.txt", "data/link.dat");
    std::filesystem::create_symlink("../elsewhere/none.txt", "data/dangling.dat");
    ASSERT_EQ(::mkfifo("data/fifo.dat", 0644), 0);
    std::filesystem::create_directory("data/folder.dat");
    // A hard link is a regular file with a second name, so it is the one row here that may be
    // written.
    std::filesystem::create_hard_link("elsewhere/theirs.txt", "data/hard.dat");
    struct Row {
        const char* path;
        const char* why;  // empty: written
    } rows[] = {
        {"data/link.dat", "a symbolic link, not a regular file; refused"},
        {"data/dangling.dat", "a symbolic link, not a regular file; refused"},
        {"data/fifo.dat", "a FIFO (named pipe), not a regular file; refused"},
        {"data/folder.dat", "a folder, not a regular file; refused"},
        {"nofolder/x.dat", "cannot create a file beside it: No such file or directory"},
        {"data/hard.dat", ""},
    };
    // The check before long work gives the write's own answer and changes nothing.
    for (const Row& r : rows) {
        std::string why;
        // An empty reason in the table doubles as the expected success, here and in the write loop
        // below.
        EXPECT_EQ(canWriteFileAtomically(r.path, why), std::string(r.why).empty()) << r.path;
        EXPECT_EQ(why, r.why) << r.path;
    }
    EXPECT_EQ(dir.read("data/hard.dat"), "their file");
    for (auto& e : std::filesystem::directory_iterator("data"))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "checked: " << e.path();
    for (const Row& r : rows) {
        std::string why;
        // The second pass meets what the first one left, so a refused name must still be refused
        // and hard.dat must be replaceable twice.
        for (const Durability d : {Durability::Synced, Durability::Unsynced}) {
            EXPECT_EQ(writeFileAtomically(r.path, "new", 3, AtomicWrite{d, &why}), std::string(r.why).empty())
                << r.path;
            EXPECT_EQ(why, r.why) << r.path;
        }
    }
    ::alarm(0);
    EXPECT_EQ(dir.read("elsewhere/theirs.txt"), "their file") << "neither link led the bytes there";
    EXPECT_FALSE(std::filesystem::exists("elsewhere/none.txt"));
    // The new bytes went into a new file that took over this name. Writing into the old file in
    // place would have changed elsewhere/theirs.txt too, since both names shared it.
    EXPECT_EQ(dir.read("data/hard.dat"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink("data/link.dat"));
    EXPECT_EQ(std::filesystem::status("data/fifo.dat").type(), std::filesystem::file_type::fifo);
    for (auto& e : std::filesystem::directory_iterator("data"))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// Ends the test binary if a call blocks on a FIFO, so the hang shows as a failure.
struct HangGuard {
    // SIGALRM ends the process by default. A failed ASSERT returns from the test at once, and the
    // destructor still cancels the alarm then, so it cannot go off during a later test.
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
};

TEST(FileIo, OnlyRegularFilesAreReadOrWrittenNeverThroughALink) {
    test::ScopedWorkDir dir;
    dir.write("elsewhere/theirs.txt", "their file");
    ASSERT_EQ(::mkfifo("data/fifo", 0644), 0);
    std::filesystem::create_symlink("../elsewhere/theirs.txt", "data/link");
    std::filesystem::create_symlink("../elsewhere/none.txt", "data/dangling");
    // Reading /dev/zero never reaches an end, so following this link without a bound would not
    // finish.
    std::filesystem::create_symlink("/dev/zero", "data/zero");
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"data/fifo", "a FIFO (named pipe), not a regular file"},
        {"data/link", "a symbolic link, not a regular file"},
        {"data/dangling", "a symbolic link, not a regular file"},
        {"data/zero", "a symbolic link, not a regular file"},
        {"data", "a folder, not a regular file"},
        {"data/none", "No such file or directory"},
    };
    HangGuard guard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(fileExists(c.path));
        const PathCheck check = inspectPath(c.path);
        // Only the absent name counts as Missing; a dangling link is Other, because the link
        // itself exists.
        EXPECT_EQ(check.kind, std::string(c.path) == "data/none" ? PathCheck::Missing : PathCheck::Other);
        std::vector<std::uint8_t> bytes{1};
        EXPECT_FALSE(readWholeFile(c.path, bytes));
        EXPECT_TRUE(bytes.empty());
        std::string why;
        EXPECT_EQ(openRegularFile(c.path, &why), -1);
        EXPECT_EQ(why, c.why);
        // data/none is left out because creating a file under a free name is allowed, as plain.bin
        // shows below.
        if (std::string(c.path) != "data/none" && std::string(c.path) != "data") {
            EXPECT_EQ(createRegularFileStream(c.path, &why), nullptr);
            EXPECT_EQ(why, c.why);
        }
    }
    EXPECT_EQ(dir.read("elsewhere/theirs.txt"), "their file");
    // Opening the dangling link for writing would have created its target if the link had been
    // followed.
    EXPECT_FALSE(std::filesystem::exists("elsewhere/none.txt"));
    // A plain file reads and writes as ever.
    std::FILE* f = createRegularFileStream("data/plain.bin");
    ASSERT_NE(f, nullptr);
    std::fputs("plain", f);
    std::fclose(f);
    EXPECT_EQ(inspectPath("data/plain.bin").kind, PathCheck::RegularFile);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(readWholeFile("data/plain.bin", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "plain");
}

TEST(FileIo, LeftoverTemporaryFilesGoUnlessASaveHoldsThem) {
    test::ScopedWorkDir dir;
    // A leftover is recognised by .tmp- and exactly six characters after it: Ab12Cd fits, while 1
    // is too short and toolong has seven.
    dir.write("data/demosynch.dat.tmp-Ab12Cd", "half a save");
    dir.write("data/demosynch.dat.tmp-HeLd01", "a save in progress");
    dir.write("data/notes.tmp-1", "a user's file");
    dir.write("data/demosynch.dat.tmp-toolong", "a user's file");
    dir.write("data/demosynch.dat", "the sync file");
    std::filesystem::create_symlink("demosynch.dat", "data/link.tmp-Zz9Zz9");
    // Another program's save holds its temporary file locked while it writes.
    const int held = ::open("data/demosynch.dat.tmp-HeLd01", O_RDONLY);
    ASSERT_GE(held, 0);
    // An flock lock belongs to the open file description, so the helper's own open of the file
    // conflicts with it even inside one process. The descriptor must stay open until the helper
    // has returned, as closing it drops the lock.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::vector<std::string> removed = removeLeftoverTemporaryFiles("data");
    ::close(held);
    // The returned names keep the folder prefix that was passed in.
    EXPECT_EQ(removed, std::vector<std::string>{"data/demosynch.dat.tmp-Ab12Cd"});
    EXPECT_FALSE(std::filesystem::exists("data/demosynch.dat.tmp-Ab12Cd"));
    for (const char* kept : {"data/demosynch.dat.tmp-HeLd01", "data/notes.tmp-1", "data/demosynch.dat.tmp-toolong",
                             "data/demosynch.dat"})
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    // The link's name fits the pattern, so it is kept for being a link and not for its name.
    EXPECT_TRUE(std::filesystem::is_symlink("data/link.tmp-Zz9Zz9"));
    EXPECT_TRUE(removeLeftoverTemporaryFiles("nofolder").empty());
}

TEST(FileIo, AFoldersEntriesAreItsNamesAlone) {
    test::ScopedWorkDir dir;
    dir.write("box/b.txt", "b");
    dir.write("box/.hidden", "h");
    // create_directory does not make parents; box is there because files were written into it
    // first.
    std::filesystem::create_directory("box/inner");
    std::filesystem::create_symlink("b.txt", "box/link");
    std::vector<std::string> names = folderEntryNames("box");
    // Folder entries come in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "b.txt", "inner", "link"}));
    EXPECT_TRUE(folderEntryNames("box/b.txt").empty()) << "a file is no folder";
    EXPECT_TRUE(folderEntryNames("nofolder").empty());
}

// Only regular files that no one holds go; folders, links and what is missing stay.
TEST(FileIo, UnlockedFilesAreRemovedAndHeldOrOtherThingsStay) {
    test::ScopedWorkDir dir;
    dir.write("a/free", "1");
    dir.write("a/held", "2");
    std::filesystem::create_directory("a/folder");
    std::filesystem::create_symlink("free", "a/link");
    const int held = ::open("a/held", O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::vector<std::string> removed =
        removeUnlockedFiles({"a/free", "a/held", "a/folder", "a/link", "a/missing"});
    ::close(held);
    EXPECT_EQ(removed, std::vector<std::string>{"a/free"});
    EXPECT_TRUE(std::filesystem::exists("a/held"));
    EXPECT_TRUE(std::filesystem::is_directory("a/folder"));
    // is_symlink looks at the link itself, so this holds although its target, free, has just been
    // removed.
    EXPECT_TRUE(std::filesystem::is_symlink("a/link"));
}

}  // namespace
}  // namespace kelm
