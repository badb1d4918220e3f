/*
 * Runs tables of spellings through watchedDataPath, which gives the one tidy spelling of a path
 * under the data folder or an empty string. Its result then goes to folderOfDataPath, which must
 * give the folder part, and an empty string for an empty one.
 */
#include "watch/data_path.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

struct PathCase {
    const char* path;
    const char* watched;  // empty: never watched
    const char* folder;
};

// Doubled slashes and "." parts are dropped, but a ".." part is refused even where it leads back
// into data. A name that merely starts with two dots is kept, and case matters.
TEST(DataPath, OnlyFilesUnderDataInOneSpelling) {
    const PathCase cases[] = {
        {"data/stone.png", "data/stone.png", "data"},
        {"data/hall/wood.png", "data/hall/wood.png", "data/hall"},
        {"./data//hall/./wood.png", "data/hall/wood.png", "data/hall"},
        {"data/stone.png.light", "data/stone.png.light", "data"},
        {"data", "", ""},
        {"data/", "", ""},
        {"data/hall/", "", ""},
        {"", "", ""},
        {"/data/stone.png", "", ""},
        {"/etc/passwd", "", ""},
        {"../data/stone.png", "", ""},
        {"data/../data/stone.png", "", ""},
        {"data/hall/../../x.png", "", ""},
        {"editor/button-play.png", "", ""},
        {"Data/stone.png", "", ""},
        {"datafile/stone.png", "", ""},
        {"data/..hidden.png", "data/..hidden.png", "data"},
    };
    for (const PathCase& c : cases) {
        const std::string watched = watchedDataPath(c.path);
        EXPECT_EQ(watched, c.watched) << c.path;
        EXPECT_EQ(folderOfDataPath(watched), c.folder) << c.path;
    }
}

TEST(DataPath, AnAbsoluteDataFolderTakesAbsolutePathsUnderIt) {
    const PathCase cases[] = {
        {"/home/a/run/data/hall.kelm", "/home/a/run/data/hall.kelm", "/home/a/run/data"},
        {"/home/a/run//data/./hall/wood.png", "/home/a/run/data/hall/wood.png", "/home/a/run/data/hall"},
        {"/home/a/run/data", "", ""},
        {"/home/a/run/database/x.png", "", ""},
        {"/home/a/run/data/../x.png", "", ""},
        {"/home/a/elsewhere/x.kelm", "", ""},
        {"data/hall.kelm", "", ""},
        {"/", "", ""},
    };
    for (const PathCase& c : cases) {
        // The folder is tidied as well: its "/./" and closing slash go before comparing. The match
        // must end at a slash, so "database" is not under "data".
        const std::string watched = watchedDataPath(c.path, "/home/a/run/./data/");
        EXPECT_EQ(watched, c.watched) << c.path;
        EXPECT_EQ(folderOfDataPath(watched), c.folder) << c.path;
    }
    EXPECT_EQ(watchedDataPath("/data/x", "data"), "") << "a relative folder takes relative paths";
}

}  // namespace
}  // namespace kelm
