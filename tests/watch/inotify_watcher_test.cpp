/*
 * Tries the folder watcher and the file check on real files in a scratch folder. The watcher tests
 * add folders, change files and poll until the expected path turns up, as changes come in from
 * another thread. The FileState test needs no watcher: it compares what fileStateOf says before
 * and after a file is replaced.
 */
#include "watch/inotify_watcher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// Takes changes until `wanted` has come, for up to 20 s: the kernel's queue
// is read on a thread of its own, so changes arrive a moment later.
bool changeArrives(InotifyWatcher& watcher, const std::string& wanted, std::vector<std::string>& seen,
                   bool* lost = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (watcher.changesWaiting()) {
            bool l = false;
            watcher.takeChanges(seen, l);
            // Each take reports its own loss, so the results are gathered. The caller must set
            // *lost to false beforehand, since it is only ever raised here.
            if (lost) *lost = *lost || l;
            for (const std::string& p : seen)
                if (p == wanted) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(InotifyWatcher, ReportsWritesRenamesAndRemovalsInWatchedFolders) {
    test::ScopedWorkDir dir;
    // Written before the watcher exists, so it must not show up as a change.
    dir.write("data/hall/wood.png", "old");
    InotifyWatcher watcher;
    ASSERT_TRUE(watcher.ready()) << watcher.problem();
    std::string why;
    ASSERT_TRUE(watcher.watchFolder("data", why)) << why;
    // An inotify watch covers one folder and not those below it, so the subfolder needs its own.
    ASSERT_TRUE(watcher.watchFolder("data/hall", why)) << why;
    EXPECT_TRUE(watcher.watchFolder("data", why)) << "twice is once";
    EXPECT_FALSE(watcher.changesWaiting());

    std::vector<std::string> seen;
    dir.write("data/demo.ini", "[A]\n");
    EXPECT_TRUE(changeArrives(watcher, "data/demo.ini", seen));
    seen.clear();
    // Written beside and renamed into place, as editors save.
    dir.write("data/hall/wood.png.tmp", "new");
    std::filesystem::rename("data/hall/wood.png.tmp", "data/hall/wood.png");
    // The final name must be reported, not just the temporary one that was written.
    EXPECT_TRUE(changeArrives(watcher, "data/hall/wood.png", seen));
    seen.clear();
    std::filesystem::remove("data/demo.ini");
    EXPECT_TRUE(changeArrives(watcher, "data/demo.ini", seen));
    EXPECT_FALSE(watcher.changesWaiting()) << "taken";
}

TEST(InotifyWatcher, AFolderThatIsALinkOrMissingIsNotWatched) {
    test::ScopedWorkDir dir;
    dir.write("elsewhere/theirs.png", "x");
    // A link's target is resolved from the folder holding the link, so this leads to the existing
    // "elsewhere" beside data. The refusal is therefore about the link, not a missing target.
    ASSERT_EQ(::symlink("../elsewhere", "data/linked"), 0);
    InotifyWatcher watcher;
    std::string why;
    EXPECT_FALSE(watcher.watchFolder("data/linked", why));
    EXPECT_EQ(why, "a symbolic link, not followed");
    EXPECT_FALSE(watcher.watchFolder("data/none", why));
    EXPECT_FALSE(why.empty());
    dir.write("data/file", "x");
    EXPECT_FALSE(watcher.watchFolder("data/file", why));
    EXPECT_EQ(why, "not a folder");
}

TEST(FileState, TellsAFileFromItsReplacementAndALinkFromAFile) {
    test::ScopedWorkDir dir;
    EXPECT_EQ(fileStateOf("data/x.png").kind, FileState::Kind::Missing);
    EXPECT_EQ(fileStateOf("data/nofolder/x.png").kind, FileState::Kind::Missing);
    dir.write("data/x.png", "one");
    const FileState first = fileStateOf("data/x.png");
    EXPECT_EQ(first.kind, FileState::Kind::Regular);
    EXPECT_EQ(first.size, 3u);
    EXPECT_TRUE(first.sameAs(fileStateOf("data/x.png")));
    dir.write("data/y.png", "two");
    // Both files existed at once, so they cannot share an inode number. Both hold three bytes, so
    // size alone would not tell them apart.
    std::filesystem::rename("data/y.png", "data/x.png");
    EXPECT_FALSE(first.sameAs(fileStateOf("data/x.png"))) << "another file, same size";
    ASSERT_EQ(::symlink("x.png", "data/link.png"), 0);
    // The link leads to a regular file, so Other shows that the link itself is judged.
    const FileState link = fileStateOf("data/link.png");
    EXPECT_EQ(link.kind, FileState::Kind::Other);
    EXPECT_EQ(link.why, "a symbolic link, not a regular file");
    ASSERT_EQ(::mkfifo("data/pipe.png", 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so its kind must be found
    // without such an open.
    EXPECT_EQ(fileStateOf("data/pipe.png").why, "a FIFO (named pipe), not a regular file");
}

}  // namespace
}  // namespace kelm
