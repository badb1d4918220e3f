/*
 * Checks that PartialFile writes a video to a temporary beside its final name and gives it that
 * name only on commit. The tests work on real files in a ScopedWorkDir and name them by relative
 * paths. A usual run goes create, write or seek, then commit, or else discard or plain
 * destruction. What counts is the state of the folder afterwards, so many tests compare its sorted
 * listing, where a forgotten temporary shows up as an extra name. To reach failures that a healthy
 * disk does not give, one test hands PartialFile its own sync and rename functions.
 */
#include "video/partial_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A directory_iterator gives entries in no fixed order, so the names are sorted to compare with a
// written list. Folders and links count too, but nothing inside subfolders does.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Drops the reason of a failed write: a test that needs the text has to call file.write itself.
bool write(PartialFile& file, const std::string& text) {
    std::string error;
    return file.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), error);
}

TEST(PartialFile, WritesBesideTheFinalNameAndAppearsThereOnlyWhenCommitted) {
    test::ScopedWorkDir dir;
    fs::create_directory("out");
    PartialFile file;
    std::string error;
    ASSERT_TRUE(file.create("out/demo.mp4", error)) << error;
    EXPECT_EQ(fs::path(file.temporaryPath()).parent_path(), "out");
    // rfind with position 0 can match only at the start, so this is a "starts with" check. What
    // follows the dash is left open.
    EXPECT_EQ(fs::path(file.temporaryPath()).filename().string().rfind("demo.mp4.part-", 0), 0u);
    ASSERT_TRUE(write(file, "header-size-later"));
    // MP4 fills in sizes at the end: a seek back and an overwrite.
    ASSERT_EQ(file.seek(0, SEEK_SET, error), 0);
    ASSERT_TRUE(write(file, "HEADER"));
    // The first write made 17 bytes and the second replaced bytes 0 to 5. The size is the file's
    // length, neither the write position (6) nor the sum of both writes (23).
    EXPECT_EQ(file.size(), 17);
    EXPECT_FALSE(fs::exists("out/demo.mp4"));

    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(contents("out/demo.mp4"), "HEADER-size-later");
    // The one name left shows that the temporary became the final file and was not copied to it.
    EXPECT_EQ(namesIn("out"), std::vector<std::string>{"demo.mp4"});
}

TEST(PartialFile, DiscardedOrAbandonedLeavesNothingAndKeepsAnEarlierFile) {
    test::ScopedWorkDir dir;
    std::ofstream("old.mp4") << "the earlier render";
    {
        PartialFile discarded;
        std::string error;
        ASSERT_TRUE(discarded.create("old.mp4", error)) << error;
        ASSERT_TRUE(write(discarded, "half"));
        discarded.discard();
        // Neither committed nor discarded: the destructor at the end of the block has to remove
        // this temporary.
        PartialFile abandoned;
        ASSERT_TRUE(abandoned.create("old.mp4", error)) << error;
        ASSERT_TRUE(write(abandoned, "half"));
    }
    EXPECT_EQ(contents("old.mp4"), "the earlier render");
    // "data" and "editor" are in the working directory without this test making them. The
    // parentheses around the vector keep the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"data", "editor", "old.mp4"}));
}

TEST(PartialFile, ALinkOrAFifoAtTheFinalNameIsRefusedAndLeftAsItIs) {
    test::ScopedWorkDir dir;
    std::ofstream("precious.txt") << "keep me";
    fs::create_symlink("precious.txt", "video.mp4");
    // Opening a FIFO for writing normally waits for a reader, so a create that opened this name
    // instead of looking at its type could hang the test.
    ASSERT_EQ(::mkfifo("pipe.mp4", 0644), 0);
    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {
        {"video.mp4", "video.mp4: a symbolic link, not a regular file; refused"},
        {"pipe.mp4", "pipe.mp4: a FIFO (named pipe), not a regular file; refused"},
    };
    for (const Case& c : cases) {
        PartialFile file;
        std::string error;
        EXPECT_FALSE(file.create(c.path, error)) << c.path;
        EXPECT_EQ(error, c.reason);
    }
    EXPECT_EQ(contents("precious.txt"), "keep me");
    // is_symlink looks at the link itself, so this fails if the link was replaced by a regular
    // file, even one with the same content.
    EXPECT_TRUE(fs::is_symlink("video.mp4"));
    EXPECT_EQ(fs::status("pipe.mp4").type(), fs::file_type::fifo);
    // Five names and no more: neither refused create left a temporary behind.
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"data", "editor", "pipe.mp4", "precious.txt", "video.mp4"}));
}

TEST(PartialFile, WhatAKilledRenderLeftIsRemovedAndALiveRendersFileIsNot) {
    test::ScopedWorkDir dir;
    fs::create_directory("out");
    // Stays open across the clean-up below, as another render of the same output would.
    PartialFile live;
    std::string error;
    ASSERT_TRUE(live.create("out/demo.mp4", error)) << error;
    // These two names end in six lowercase letters or digits, the form that is removed. Each
    // unnamed stream closes its file at the end of its statement.
    for (const char* name : {"out/demo.mp4.part-abc123", "out/demo.mp4.part-zz9zz9"}) std::ofstream(name) << "half";
    // Not a render's temporary: other names, and a link with such a name.
    for (const char* name : {"out/demo.mp4.part-abc12", "out/demo.mp4.part-ABC123", "out/other.mp4.part-abc123",
                             "out/demo.mp4.part-abc1234"})
        std::ofstream(name) << "keep";
    std::ofstream("out/precious.txt") << "keep me";
    // "lnk123" has the right form for a temporary, so the link survives only because it is no
    // regular file.
    fs::create_symlink("precious.txt", "out/demo.mp4.part-lnk123");
    std::vector<std::string> removed = PartialFile::removeAbandoned("out/demo.mp4");
    // Sorted because the order in which removeAbandoned finds the files does not matter here.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"out/demo.mp4.part-abc123", "out/demo.mp4.part-zz9zz9"}));
    EXPECT_TRUE(fs::exists(live.temporaryPath())) << "a render still writing keeps its file";
    // The seven are the live temporary, the four "keep" files, precious.txt and the link.
    EXPECT_EQ(namesIn("out").size(), 7u);
    EXPECT_EQ(contents("out/precious.txt"), "keep me");
    // The live render must still be able to write and commit after the clean-up ran over its
    // folder.
    ASSERT_TRUE(write(live, "video"));
    ASSERT_TRUE(live.commit(error)) << error;
    EXPECT_EQ(contents("out/demo.mp4"), "video");
    // A bare name looks in the working directory.
    std::ofstream("bare.mp4.part-qwe123") << "half";
    EXPECT_EQ(PartialFile::removeAbandoned("bare.mp4"), std::vector<std::string>{"bare.mp4.part-qwe123"});
}

TEST(PartialFile, FoldersThatCannotTakeTheFileAreToldWithTheReason) {
    test::ScopedWorkDir dir;
    fs::create_directory("taken.mp4");
    // A regular file used as a folder in "plain/out.mp4", for which the system's reason is "Not a
    // directory".
    std::ofstream("plain") << "a file, not a folder";
    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {
        {"no/such/folder/out.mp4", "No such file or directory"},
        {"taken.mp4", "taken.mp4: a folder, not a regular file; refused"},
        {"plain/out.mp4", "Not a directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(PartialFile::canCreateBeside(c.path, error)) << c.path;
        // Searched for and not compared whole, since two of the reasons are just the system's part
        // of the message.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(PartialFile::canCreateBeside("fine.mp4", error)) << error;
    // A successful check leaves nothing either: fine.mp4 is not in the list, nor is a temporary
    // for it.
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"data", "editor", "plain", "taken.mp4"}));
}

// A sync or a rename that fails leaves a file that looks complete and is not:
// commit must say so, and leave nothing behind.
int failingSync(int) {
    // Fails as a system call does, with -1 and the reason in errno.
    errno = EIO;
    return -1;
}
int failingRename(const char*, const char*) {
    // EXDEV is what rename gives when the two names lie on different file systems.
    errno = EXDEV;
    return -1;
}

TEST(PartialFile, ACommitWhoseDataOrNameDidNotReachTheDiskFails) {
    struct Case {
        // Each case replaces one of the two calls and keeps the system's for the other, so the
        // expected reason tells which step of the commit failed.
        CommitCalls calls;
        const char* reason;
    } cases[] = {
        {{&failingSync, systemCommitCalls().rename}, "cannot write out/demo.mp4.part-"},
        {{systemCommitCalls().sync, &failingRename}, "cannot rename out/demo.mp4.part-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // A new directory for each case, so nothing from the first can show in the second. It is
        // declared before the file and so outlives it.
        test::ScopedWorkDir dir;
        fs::create_directory("out");
        PartialFile file(c.calls);
        std::string error;
        ASSERT_TRUE(file.create("out/demo.mp4", error)) << error;
        ASSERT_TRUE(write(file, "video"));
        EXPECT_FALSE(file.commit(error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The file object is still alive here, so commit itself has to remove the temporary, not
        // the destructor. The message calls front() only if the check fails, when there is a first
        // name.
        EXPECT_TRUE(namesIn("out").empty()) << namesIn("out").front();
    }
}

TEST(PartialFile, AFolderThatTookTheFinalNameMeanwhileFailsTheRename) {
    test::ScopedWorkDir dir;
    PartialFile file;
    std::string error;
    ASSERT_TRUE(file.create("demo.mp4", error)) << error;
    ASSERT_TRUE(write(file, "video"));
    // Made after create has accepted the name, so only the rename in commit can run into it. The
    // subfolder also shows that nothing in the folder was touched.
    fs::create_directories("demo.mp4/inside");
    EXPECT_FALSE(file.commit(error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"data", "demo.mp4", "editor"}));
    EXPECT_TRUE(fs::is_directory("demo.mp4/inside"));
}

TEST(PartialFile, ReadsBackWhatWasWrittenWithoutMovingTheWritePosition) {
    test::ScopedWorkDir dir;
    PartialFile file;
    std::string error;
    ASSERT_TRUE(file.create("demo.mp4", error)) << error;
    ASSERT_TRUE(write(file, "0123456789"));
    std::uint8_t back[8] = {};
    // Eight bytes are asked for at position 6 of 10, so the four that are left come back.
    EXPECT_EQ(file.readAt(6, back, sizeof back, error), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 4), "6789");
    // Reading right at the end gives 0 bytes and is not an error.
    EXPECT_EQ(file.readAt(10, back, sizeof back, error), 0);
    ASSERT_TRUE(write(file, "ab"));
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(contents("demo.mp4"), "0123456789ab");
}

}  // namespace
}  // namespace kelm
