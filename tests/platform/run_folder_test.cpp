// The installed data beneath the run folder: what the run folder lacks is read
// from there; a loose file in the run folder wins; nothing goes there.
#include "platform/run_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/file_io.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

class RunFolder : public ::testing::Test {
protected:
    void SetUp() override {
        installed_.write("data/music.ogg", "installed music");
        installed_.write("data/both.txt", "installed");
        installed_.write("x.txt", "above the run folder");
        installed_.write("editor/button.png", "installed button");
        setInstalledDataFolder(installed_.path().string());
    }
    void TearDown() override { setInstalledDataFolder(""); }

    std::string installed(const std::string& relative) const { return (installed_.path() / relative).string(); }
    std::string text(const std::string& path) {
        std::vector<std::uint8_t> bytes;
        if (!readWholeFile(path, bytes)) return "(unreadable)";
        return {bytes.begin(), bytes.end()};
    }

    test::ScopedWorkDir installed_;  // made first: the run folder below is the working directory
    test::ScopedWorkDir run_;
};

TEST_F(RunFolder, ReadsWhatTheRunFolderLacksFromTheInstalledData) {
    run_.write("data/both.txt", "loose");
    ASSERT_EQ(::symlink("nowhere", "data/link.txt"), 0);
    installed_.write("data/link.txt", "installed");
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"data/music.ogg", installed("data/music.ogg")},  // only installed
        {"data/both.txt", "data/both.txt"},               // the loose file wins
        {"data/none.txt", "data/none.txt"},               // in neither
        {"data/link.txt", "data/link.txt"},               // a link is there: refused, not passed over
        {"../x.txt", "../x.txt"},                         // climbs out of the run folder
        {"data/../../x.txt", "data/../../x.txt"},
        {"data/..//editor//button.png", installed("data/..//editor//button.png")},  // as textures name them
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(readablePath(c.path), c.expected) << c.path;
    const std::string absolute = installed("data/music.ogg");
    EXPECT_EQ(readablePath(absolute), absolute);
}

TEST_F(RunFolder, WithoutInstalledDataEveryPathStaysAsItIs) {
    setInstalledDataFolder("");
    EXPECT_EQ(readablePath("data/music.ogg"), "data/music.ogg");
    EXPECT_FALSE(fileExists("data/music.ogg"));
}

TEST_F(RunFolder, ReadingGoesBelowWritingAndDeletingNever) {
    EXPECT_TRUE(fileExists("data/music.ogg"));
    EXPECT_EQ(text("data/music.ogg"), "installed music");
    run_.write("data/both.txt", "loose");
    EXPECT_EQ(text("data/both.txt"), "loose");
    EXPECT_EQ(text("data/none.txt"), "(unreadable)");

    // A write of a file the run folder lacks lands in the run folder.
    const std::string saved = "saved";
    ASSERT_TRUE(writeFileAtomically("data/music.ogg", saved.data(), saved.size()));
    EXPECT_EQ(run_.read("data/music.ogg"), "saved");
    EXPECT_EQ(installed_.read("data/music.ogg"), "installed music");
    EXPECT_EQ(text("data/music.ogg"), "saved");
    // Deleting takes the run folder's file; the installed one shows again.
    EXPECT_TRUE(deleteFile("data/music.ogg"));
    EXPECT_TRUE(fs::exists(installed("data/music.ogg")));
    EXPECT_FALSE(deleteFile("data/music.ogg"));
    EXPECT_EQ(text("data/music.ogg"), "installed music");
}

}  // namespace
}  // namespace kelm
