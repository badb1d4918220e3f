// Which folder a run reads and writes in: --run-dir, a run folder in the
// current folder, else for an installed program the user's own.
#include "app/run_folder_choice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture object, so the tree is built anew and one test's folders never
// reach the next. prefix is laid out like an installation and build has no share folder. kelmish
// sits beside kelm to catch a check that compares only the start of a path.
class RunFolderChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Expected paths are compared as strings, so the root is made canonical first; a symbolic
        // link in the temporary path would otherwise make equal folders look different.
        root_ = fs::canonical(dir_.path()).string();
        for (const char* folder : {"prefix/bin", "prefix/share/kelm/data", "prefix/share/kelmish", "build/bin",
                                   "empty", "copy/data", "home"})
            fs::create_directories(root_ + "/" + folder);
        // Only prefix and copy hold an archive; empty has no data folder at all, which is what
        // tells the "nothing here" cases from the "a run folder here" ones.
        dir_.write("prefix/share/kelm/data/data.rar", "archive");
        dir_.write("copy/data/data.rar", "archive");
    }
    // Plain joining with nothing normalised, so a ".." in the argument reaches the tested code as
    // written.
    std::string at(const std::string& relative) const { return root_ + "/" + relative; }

    test::ScopedWorkDir dir_;
    std::string root_;
};

TEST_F(RunFolderChoiceTest, InstalledDataLieBesideTheProgramsFolder) {
    EXPECT_EQ(installedDataFolderOf(at("prefix/bin/kelm")), at("prefix/share/kelm"));
    // The ".." has to be resolved for the strings to match. SetUp makes no kelm file in bin, so
    // the answer can't depend on the program existing.
    EXPECT_EQ(installedDataFolderOf(at("prefix/bin/../bin/kelm")), at("prefix/share/kelm"));
    // There is no build/share/kelm, and an empty string is the answer for "not installed".
    EXPECT_EQ(installedDataFolderOf(at("build/bin/kelm")), "");
    EXPECT_EQ(installedDataFolderOf(""), "");
}

TEST_F(RunFolderChoiceTest, ChoosesInOrder) {
    const std::string installed = "prefix/bin/kelm", built = "build/bin/kelm";
    struct Case {
        const char* label;
        std::string program, current, runDir, xdg, home;
        RunFolderSource source;
        std::string folder;
    } cases[] = {
        {"built, anywhere", built, "empty", "", "", "home", RunFolderSource::CurrentFolder, "empty"},
        {"built, --run-dir", built, "empty", "mine", "", "home", RunFolderSource::RunDirOption, "empty/mine"},
        {"installed, a run folder here", installed, "copy", "", "", "home", RunFolderSource::CurrentFolder, "copy"},
        {"installed, nothing here", installed, "empty", "", "", "home", RunFolderSource::UserFolder,
         "home/.local/share/kelm"},
        {"installed, XDG_DATA_HOME", installed, "empty", "", "XDG", "home", RunFolderSource::UserFolder, "XDG/kelm"},
        {"installed, relative XDG_DATA_HOME", installed, "empty", "", "rel", "home", RunFolderSource::UserFolder,
         "home/.local/share/kelm"},
        {"installed, in the installed data", installed, "prefix/share/kelm", "", "", "home",
         RunFolderSource::UserFolder, "home/.local/share/kelm"},
        {"installed, below the installed data", installed, "prefix/share/kelm/data", "", "", "home",
         RunFolderSource::UserFolder, "home/.local/share/kelm"},
        {"installed, --run-dir", installed, "copy", "../mine", "", "home", RunFolderSource::RunDirOption, "mine"},
        {"installed, --run-dir beside the installed data", installed, "empty", "ROOT/prefix/share/kelmish", "",
         "home", RunFolderSource::RunDirOption, "prefix/share/kelmish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunFolderInputs in;
        in.executable = at(c.program);
        in.currentFolder = at(c.current);
        // The static table can't be compared against a fixed root, so a leading "ROOT/" marks an
        // absolute option and substr(5) cuts it off. Other values go in as typed: "../mine" given
        // in copy must come out as mine under the root.
        in.runDirOption = c.runDir.rfind("ROOT/", 0) == 0 ? at(c.runDir.substr(5)) : c.runDir;
        // "XDG" becomes an absolute path, while "rel" is passed on unchanged and must be ignored
        // in favour of home/.local/share/kelm.
        in.xdgDataHome = c.xdg == "XDG" ? at("xdg") : c.xdg;
        in.home = at(c.home);
        RunFolderChoice choice;
        std::string error;
        ASSERT_TRUE(chooseRunFolder(in, choice, error)) << error;
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(choice.folder, c.folder == "XDG/kelm" ? at("xdg/kelm") : at(c.folder));
        // The installed data depend on the program alone, so they are reported even when --run-dir
        // or the current folder wins.
        EXPECT_EQ(choice.installedData, c.program == installed ? at("prefix/share/kelm") : "");
    }
}

TEST_F(RunFolderChoiceTest, NeverChoosesTheInstalledData) {
    struct Case {
        const char* label;
        std::string runDir, home;
        const char* message;
    } cases[] = {
        {"--run-dir the installed data", at("prefix/share/kelm"), at("home"), "lies in the installed data"},
        {"--run-dir inside them", at("prefix/share/kelm/data/x"), at("home"), "lies in the installed data"},
        {"a home inside them", "", at("prefix/share/kelm"), "lies in the installed data"},
        {"no home at all", "", "", "no home folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunFolderInputs in;
        in.executable = at("prefix/bin/kelm");
        in.currentFolder = at("empty");
        in.runDirOption = c.runDir;
        in.home = c.home;
        // With this the user's folder works out as prefix/share/kelm, the installed data folder
        // itself and not just one below it.
        if (c.home == at("prefix/share/kelm")) in.xdgDataHome = at("prefix/share");
        RunFolderChoice choice;
        std::string error;
        EXPECT_FALSE(chooseRunFolder(in, choice, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(RunFolderChoiceTest, TheUsersFolderIsMadeOnFirstUseForTheOwnerOnly) {
    RunFolderChoice choice;
    choice.folder = at("home/.local/share/kelm");
    choice.source = RunFolderSource::UserFolder;
    bool made = false;
    std::string error;
    ASSERT_TRUE(prepareRunFolder(choice, made, error)) << error;
    EXPECT_TRUE(made);
    // The empty entry checks the run folder itself, the other two the folders made inside it.
    for (const char* folder : {"", "/data", "/editor"}) {
        struct stat st {};
        ASSERT_EQ(::stat((choice.folder + folder).c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // made is still true from the first call, so this also shows that the call sets it back.
    ASSERT_TRUE(prepareRunFolder(choice, made, error)) << error;
    EXPECT_FALSE(made) << "it was there already";

    choice.folder = at("home/file/kelm");
    // A plain file now stands where a parent folder is needed, so creation must fail and the error
    // must name that path.
    dir_.write("home/file", "not a folder");
    EXPECT_FALSE(prepareRunFolder(choice, made, error));
    EXPECT_NE(error.find(at("home/file")), std::string::npos) << error;

    // The current folder is used as it is: nothing is made in it.
    choice.folder = at("empty");
    // choice is reused, so the source alone now tells prepareRunFolder to leave the folder as it
    // is.
    choice.source = RunFolderSource::CurrentFolder;
    ASSERT_TRUE(prepareRunFolder(choice, made, error));
    EXPECT_FALSE(fs::exists(at("empty/data")));
}

}  // namespace
}  // namespace kelm
