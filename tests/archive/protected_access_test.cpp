// Extract, use, delete: data files come out of data/data.rar unless a file
// already lies at the path.
#include "archive/protected_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "archive/archive_writer.h"
#include "archive/archive_reader.h"
#include "tests/support/data_archive.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

using test::ArchiveMember;
using test::writeDataArchive;

class ProtectedAccess : public ::testing::Test {
protected:
    void SetUp() override {
        setDebugOutputListener([this](const char* text) { output_ += text; });
    }
    void TearDown() override { setDebugOutputListener(nullptr); }

    test::ScopedWorkDir dir_;
    std::string output_;
};

TEST_F(ProtectedAccess, MemberInArchiveIsWrittenOpenableAndRemovedByTheCaller) {
    for (bool headers : {false, true}) {
        output_.clear();
        test::DataArchiveOptions options;
        options.encryptHeaders = headers;
        writeDataArchive({{"data/other.txt", "x"}, {"data/demo.ini", "[Demo]\nfullscreen=0\n"}}, options);
        const ProtectedAccessResult r = protectedAccess("data/demo.ini", "rb");
        EXPECT_TRUE(r.openable);
        EXPECT_TRUE(r.extracted);
        EXPECT_EQ(dir_.read("data/demo.ini"), "[Demo]\nfullscreen=0\n");
        EXPECT_EQ(output_, "Protected Access: data/demo.ini --- VALID\n");
        // The caller's part: delete what was extracted.
        ASSERT_TRUE(fs::remove("data/demo.ini"));
        EXPECT_FALSE(fs::exists("data/demo.ini"));
    }
}

TEST_F(ProtectedAccess, FileOnDiskWinsOverTheArchiveAndStays) {
    writeDataArchive({{"data/demo.ini", "from the archive"}});
    dir_.write("data/demo.ini", "loose file");
    const ProtectedAccessResult r = protectedAccess("data/demo.ini", "r");
    EXPECT_TRUE(r.openable);
    EXPECT_FALSE(r.extracted);
    EXPECT_EQ(dir_.read("data/demo.ini"), "loose file");
    EXPECT_EQ(output_, "Protected Access: data/demo.ini --- VALID\n");
}

TEST_F(ProtectedAccess, NeitherFileNorMemberIsAnError) {
    writeDataArchive({{"data/demo.ini", "x"}});
    const ProtectedAccessResult r = protectedAccess("data/missing.png", "rb");
    EXPECT_FALSE(r.openable);
    EXPECT_FALSE(r.extracted);
    EXPECT_FALSE(fs::exists("data/missing.png"));
    EXPECT_EQ(output_, "Protected Access: data/missing.png --- ERROR\n");
}

TEST_F(ProtectedAccess, NoArchiveAtAllIsLikeAMissingMember) {
    const ProtectedAccessResult r = protectedAccess("data/demo.ini", "rb");
    EXPECT_FALSE(r.openable);
    EXPECT_FALSE(r.extracted);
    EXPECT_EQ(output_, "Protected Access: data/demo.ini --- ERROR\n");
}

TEST_F(ProtectedAccess, WritingModeOpensEvenWithoutAMember) {
    const ProtectedAccessResult r = protectedAccess("editor/new.dat", "wb");
    EXPECT_TRUE(r.openable);
    EXPECT_FALSE(r.extracted);
    EXPECT_EQ(output_, "Protected Access: editor/new.dat --- VALID\n");
}

TEST_F(ProtectedAccess, LockedOrDamagedMemberCountsAsMissingAndSaysWhyApart) {
    test::DataArchiveOptions other;
    other.password = archivePassword() + "-other";
    writeDataArchive({{"data/demo.ini", "secret settings"}}, other);
    const ProtectedAccessResult r = protectedAccess("data/demo.ini", "rb");
    EXPECT_FALSE(r.openable);
    EXPECT_FALSE(r.extracted);
    EXPECT_FALSE(fs::exists("data/demo.ini"));
    EXPECT_EQ(output_, "Protected Access: data/demo.ini --- ERROR\n"
                       "Archive data/data.rar: data/demo.ini: wrong password\n");
    EXPECT_EQ(output_.find(archivePassword()), std::string::npos);
}

TEST_F(ProtectedAccess, MembersMatchInAnyCaseAndWithBackslashes) {
    writeDataArchive({{"DATA\\Scene.KELM", "scene"}});
    const ProtectedAccessResult r = protectedAccess("data/scene.kelm", "rb");
    EXPECT_TRUE(r.extracted);
    EXPECT_EQ(dir_.read("data/scene.kelm"), "scene");
}

TEST_F(ProtectedAccess, EveryMemberOfAManyMemberArchiveAndARewrittenArchive) {
    std::vector<ArchiveMember> members;
    for (int i = 0; i < 30; ++i) members.push_back({"data/f" + std::to_string(i) + ".bin", std::string(i * 50, 'a' + i % 26)});
    writeDataArchive(members);
    for (const ArchiveMember& m : members) {
        const ProtectedAccessResult r = protectedAccess(m.name, "rb");
        ASSERT_TRUE(r.extracted) << m.name;
        EXPECT_EQ(dir_.read(m.name), m.bytes);
        fs::remove(m.name);
    }
    // A rebuilt archive is read afresh, not from what was parsed before.
    writeDataArchive({{"data/f3.bin", "changed"}});
    EXPECT_TRUE(protectedAccess("data/f3.bin", "rb").extracted);
    EXPECT_EQ(dir_.read("data/f3.bin"), "changed");
    EXPECT_FALSE(protectedAccess("data/f4.bin", "rb").openable);
}

}  // namespace
}  // namespace kelm
