#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/work_dir.h"

namespace kelm {
namespace {

TEST(FileIo, ReadWithABound) {
    test::ScopedWorkDir dir;
    dir.write("a.bin", std::string("\0abc", 4));
    std::vector<std::uint8_t> bytes{9};
    ASSERT_TRUE(readWholeFile("a.bin", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 'a', 'b', 'c'}));
    EXPECT_TRUE(readWholeFile("a.bin", bytes, 4));
    EXPECT_FALSE(readWholeFile("a.bin", bytes, 3));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(readWholeFile("missing", bytes));
    dir.write("big.bin", std::string(200000, 'x'));
    EXPECT_FALSE(readWholeFile("big.bin", bytes, 199999));
    EXPECT_TRUE(readWholeFile("big.bin", bytes, 200000));
    EXPECT_EQ(bytes.size(), 200000u);
    dir.write("empty", "");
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
    for (auto& e : std::filesystem::directory_iterator("data")) (void)e, ++files;
    EXPECT_EQ(files, 1) << "no temporary file left behind";
    EXPECT_FALSE(writeFileAtomically("nofolder/x.dat", "a", 1));
    EXPECT_TRUE(deleteFile("data/x.dat"));
    EXPECT_FALSE(deleteFile("data/x.dat"));
    EXPECT_FALSE(fileExists("data/x.dat"));
}

}  // namespace
}  // namespace kelm
