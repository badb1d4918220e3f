// An installed program's run folder lies over its installed data: protected
// access takes a file the run folder lacks from there, extracts from the
// installed archive into the run folder, and never writes below.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/extraction_journal.h"
#include "archive/protected_access.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/run_failures.h"
#include "platform/run_folder.h"
#include "tests/support/data_archive.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

// Every file below a folder with its contents, to see that nothing changed.
std::vector<std::pair<std::string, std::string>> contents(const fs::path& folder) {
    // Paths are stored relative to the folder and paired with the bytes, so a file that is added,
    // removed, renamed or rewritten makes two listings differ.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders do not enter the listing, so a new empty folder would not count as a change.
        if (!entry.is_regular_file()) continue;
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(readWholeFile(entry.path().string(), bytes));
        out.emplace_back(entry.path().lexically_relative(folder).string(), std::string(bytes.begin(), bytes.end()));
    }
    // Directory iteration has no fixed order, and comparing two vectors depends on order, so both
    // listings are sorted first.
    std::sort(out.begin(), out.end());
    return out;
}

// Two work folders are stacked for each test: the installed data below, an empty run folder above.
// The listing taken at the end of the constructor is compared again in the destructor, so each
// test also checks that the installed files stayed as they were.
class InstalledData : public ::testing::Test {
protected:
    InstalledData() {
        // The installed data, made while it is the working directory; then the
        // user's run folder becomes it.
        installed_ = std::make_unique<test::ScopedWorkDir>();
        test::writeDataArchive({{"data/demo.ini", "installed settings"}, {"data/demosynch.dat", "installed curves"}});
        installed_->write("data/music.ogg", "installed music");
        installed_->write("editor/button-play.png", "installed button");
        run_ = std::make_unique<test::ScopedWorkDir>();
        setInstalledDataFolder(installed_->path().string());
        // Taken after the last installed file is written; taken earlier, the fixture's own writes
        // would look like a change.
        before_ = contents(installed_->path());
    }
    // The comparison has to come first, while the installed folder still exists. The journal is
    // closed before the run folder goes, and the work folders are undone in the reverse of the
    // order they were made.
    ~InstalledData() override {
        EXPECT_EQ(contents(installed_->path()), before_) << "the installed data changed";
        setInstalledDataFolder("");
        closeExtractionJournal();
        run_.reset();
        installed_.reset();
    }
    void SetUp() override { clearFileFailures(); }

    // The path goes through readWholeFile as the program's own reads do, so it can find an
    // installed file, whereas run_->read is used for what lies in the run folder. A failed read
    // gives a marker text that matches no expected contents.
    std::string read(const std::string& path) {
        std::vector<std::uint8_t> bytes;
        if (!readWholeFile(path, bytes)) return "(unreadable)";
        return {bytes.begin(), bytes.end()};
    }

    std::unique_ptr<test::ScopedWorkDir> installed_;
    std::unique_ptr<test::ScopedWorkDir> run_;
    std::vector<std::pair<std::string, std::string>> before_;
};

TEST_F(InstalledData, AMemberOfTheInstalledArchiveIsExtractedIntoTheRunFolder) {
    const ProtectedAccessResult r = protectedAccess("data/demo.ini", "r");
    EXPECT_TRUE(r.openable);
    EXPECT_TRUE(r.extracted);
    EXPECT_EQ(run_->read("data/demo.ini"), "installed settings");
    EXPECT_TRUE(deleteExtractedCopy("data/demo.ini"));
    EXPECT_FALSE(fs::exists(run_->path() / "data/demo.ini"));
    EXPECT_EQ(fileFailureCount(), 0u);
}

TEST_F(InstalledData, AnInstalledLooseFileIsReadWhereItLies) {
    for (const char* path : {"data/music.ogg", "editor/button-play.png"}) {
        const ProtectedAccessResult r = protectedAccess(path, "rb");
        EXPECT_TRUE(r.openable) << path;
        EXPECT_FALSE(r.extracted) << path;
        EXPECT_FALSE(fs::exists(run_->path() / path)) << path;
        // Nothing was extracted, so there is no copy for the caller to delete and the call answers
        // false.
        EXPECT_FALSE(deleteExtractedCopy(path)) << path;
    }
    EXPECT_EQ(read("data/music.ogg"), "installed music");
}

TEST_F(InstalledData, LooseFilesOfTheRunFolderOverrideTheInstalledOnes) {
    run_->write("data/music.ogg", "my music");
    // This path is also a member of the installed archive, so the loose file has to win over a
    // member as well as over a loose installed file.
    run_->write("data/demosynch.dat", "my saved curves");
    for (const char* path : {"data/music.ogg", "data/demosynch.dat"}) {
        const ProtectedAccessResult r = protectedAccess(path, "rb");
        EXPECT_TRUE(r.openable) << path;
        EXPECT_FALSE(r.extracted) << path;
    }
    EXPECT_EQ(read("data/music.ogg"), "my music");
    EXPECT_EQ(read("data/demosynch.dat"), "my saved curves");
}

TEST_F(InstalledData, AnArchiveInTheRunFolderOverridesTheInstalledArchive) {
    // The run folder is the working directory by now, so this archive lands there and not in the
    // installed data.
    test::writeDataArchive({{"data/demo.ini", "my settings"}});
    const ProtectedAccessResult r = protectedAccess("data/demo.ini", "r");
    ASSERT_TRUE(r.extracted);
    EXPECT_EQ(run_->read("data/demo.ini"), "my settings");
    deleteExtractedCopy("data/demo.ini");
    // The run folder's archive stands for the whole archive: what it lacks is not there.
    EXPECT_FALSE(protectedAccess("data/demosynch.dat", "rb").openable);
}

TEST_F(InstalledData, AWritingModeOpensOnlyTheRunFolder) {
    const ProtectedAccessResult r = protectedAccess("data/music.ogg", "wb");
    EXPECT_TRUE(r.openable);
    EXPECT_FALSE(r.extracted);
    // Opening for writing leaves an empty file in the run folder; the installed music is neither
    // copied up nor truncated.
    EXPECT_TRUE(fs::is_regular_file(run_->path() / "data/music.ogg"));
    EXPECT_EQ(run_->read("data/music.ogg"), "");
}

TEST_F(InstalledData, ALinkInTheRunFolderIsRefusedNotPassedOver) {
    // The link's target does not exist. A readable installed file lies at the same path, yet the
    // link must end the search with a reported failure instead of letting the installed file stand
    // in.
    ASSERT_EQ(::symlink("elsewhere", (run_->path() / "data/music.ogg").c_str()), 0);
    const ProtectedAccessResult r = protectedAccess("data/music.ogg", "rb");
    EXPECT_FALSE(r.openable);
    EXPECT_TRUE(r.failureReported);
}

}  // namespace
}  // namespace kelm
