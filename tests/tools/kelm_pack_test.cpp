// kelm-pack as a program: its commands, its output lines and its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

// The 7z, lsar and seed commands place this on a shell line without quotes, so it must hold no
// spaces or shell characters.
constexpr const char* kPassword = "t3stPass";

// A file that cannot be opened reads as an empty string, so tests that compare archives first
// assert the runs that wrote them.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PackRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kelm-pack with the given password in its environment.
PackRun pack(const std::string& args, const std::string& password = kPassword) {
    // args goes in unquoted, so the shell splits it into words and handles its backslashes. The
    // password sits in single quotes and must not contain one; an empty password still sets the
    // variable, to an empty value.
    const std::string command = "KELM_ARCHIVE_PASSWORD='" + password + "' '" + test::binaryPath("bin/kelm-pack") +
                                "' " + args + " >pack.out 2>pack.err";
    const int status = std::system(command.c_str());
    PackRun r;
    // -1 stands for a shell that did not exit normally, so it cannot match an expected exit
    // status.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp("pack.out");
    r.err = slurp("pack.err");
    fs::remove("pack.out");
    fs::remove("pack.err");
    return r;
}

// Output is thrown away and only the exit status counts. A program that is not installed gives the
// shell's 127, so a check for 0 fails instead of passing unnoticed.
int shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test a small tree under src, with an empty file and one in a subfolder, plus
// outside.txt, which lies beyond the src root that the tests pack from.
class KelmPack : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.write("src/data/demo.ini", "[Demo]\n");
        dir_.write("src/data/images/logo.png", std::string(1000, 'p'));
        dir_.write("src/data/empty.txt", "");
        dir_.write("outside.txt", "not under the root");
    }
    test::ScopedWorkDir dir_;
};

TEST_F(KelmPack, CreateListExtractTest) {
    ASSERT_EQ(pack("create out.rar --root src src/data").status, 0);
    const PackRun list = pack("list out.rar");
    EXPECT_EQ(list.status, 0) << list.err;
    // Names are relative to --root, so "src/" is gone, and they come in name order. The size is
    // that of the plain content: "[Demo]\n" is 7 bytes even though the member is encrypted.
    EXPECT_EQ(list.out,
              "data/demo.ini\t7\tstored\tencrypted\n"
              "data/empty.txt\t0\tstored\tencrypted\n"
              "data/images/logo.png\t1000\tstored\tencrypted\n");

    // Four backslashes in the source are two in the string, and the shell turns those into one.
    // The tool gets DATA\IMAGES\LOGO.PNG and must match data/images/logo.png, ignoring case and
    // the kind of separator.
    const PackRun toStdout = pack("extract out.rar DATA\\\\IMAGES\\\\LOGO.PNG");
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, std::string(1000, 'p'));
    ASSERT_EQ(pack("extract out.rar data/demo.ini -o copy.ini").status, 0);
    EXPECT_EQ(dir_.read("copy.ini"), "[Demo]\n");

    const PackRun check = pack("test out.rar");
    EXPECT_EQ(check.status, 0);
    // Picks the last line: the search starts at size - 2 to step over the final newline and finds
    // the one before it. With a single line rfind gives npos, and npos + 1 is 0, the start of the
    // text.
    EXPECT_EQ(check.out.substr(check.out.rfind('\n', check.out.size() - 2) + 1), "3 passed, 0 failed\n");

    // The independent readers accept what the tool wrote.
    EXPECT_EQ(shell(std::string("7z t -p") + kPassword + " out.rar"), 0);
    EXPECT_EQ(shell(std::string("lsar -t -p ") + kPassword + " out.rar"), 0);
}

// The second run finds the first run's output inside the folder it packs. Looking for demo.ini as
// well keeps an empty listing from passing.
TEST_F(KelmPack, RepackingAFolderLeavesTheOldArchiveOut) {
    ASSERT_EQ(pack("create src/data/data.rar --root src src/data").status, 0);
    ASSERT_EQ(pack("create src/data/data.rar --root src src/data").status, 0);
    const PackRun list = pack("list src/data/data.rar");
    EXPECT_EQ(list.out.find("data.rar"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("data/demo.ini"), std::string::npos) << list.out;
}

TEST_F(KelmPack, EmptyPasswordWritesAPlainArchive) {
    ASSERT_EQ(pack("create plain.rar --root src src/data/demo.ini", "").status, 0);
    EXPECT_EQ(pack("list plain.rar", "").out, "data/demo.ini\t7\tstored\tplain\n");
    // Stored and not encrypted means the file's bytes appear in the archive as they are.
    EXPECT_NE(slurp("plain.rar").find("[Demo]"), std::string::npos);
    // Encrypted headers without a password are refused with status 1, not treated as a usage
    // mistake with status 2.
    EXPECT_EQ(pack("create h.rar --encrypt-headers --root src src/data/demo.ini", "").status, 1);
}

TEST_F(KelmPack, EncryptedHeadersNeedThePasswordEvenToList) {
    ASSERT_EQ(pack("create h.rar --encrypt-headers --root src src/data").status, 0);
    // Without --encrypt-headers member names stay readable in the archive even when the data is
    // encrypted; OneLineReasonAndStatusOne relies on that to find logo.png.
    EXPECT_EQ(slurp("h.rar").find("demo.ini"), std::string::npos);
    EXPECT_EQ(pack("list h.rar").status, 0);
    const PackRun wrong = pack("list h.rar", "other");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_NE(wrong.err.find("wrong password"), std::string::npos) << wrong.err;
}

TEST_F(KelmPack, SeedMakesTheArchiveRepeatable) {
    ASSERT_EQ(pack("create a.rar --seed 7 --root src src/data").status, 0);
    ASSERT_EQ(pack("create b.rar --seed 7 --root src src/data").status, 0);
    // Goes through shell() because pack() sets just the password variable, and here the seed must
    // come from the environment instead of --seed.
    ASSERT_EQ(shell("KELM_PACK_SEED=7 KELM_ARCHIVE_PASSWORD=" + std::string(kPassword) + " '" +
                    test::binaryPath("bin/kelm-pack") + "' create c.rar --root src src/data"),
              0);
    ASSERT_EQ(pack("create d.rar --root src src/data").status, 0);
    EXPECT_EQ(slurp("a.rar"), slurp("b.rar"));
    EXPECT_EQ(slurp("a.rar"), slurp("c.rar"));
    // Without a seed the same input gives different bytes, which shows that the equal archives
    // above are the seed's doing.
    EXPECT_NE(slurp("a.rar"), slurp("d.rar"));
    EXPECT_NE(pack("--help").out.find("--seed"), std::string::npos);
}

// A mistyped command is a usage mistake (status 2) that names the commands.
TEST_F(KelmPack, AnUnknownCommandListsTheKnownOnes) {
    const PackRun r = pack("lst good.rar");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("kelm-pack: unknown command \"lst\"; the commands are create, list, extract, test\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

// One failing command. The label becomes part of the test name and also selects the case that
// needs the shared fixture; reason is a piece of the expected error text.
struct ErrorCase {
    const char* label;
    const char* args;
    const char* password;
    const char* reason;
};

class KelmPackErrors : public KelmPack, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(KelmPackErrors, OneLineReasonAndStatusOne) {
    const ErrorCase& c = GetParam();
    ASSERT_EQ(pack("create good.rar --root src src/data").status, 0);
    std::string bytes = slurp("good.rar");
    // Member data sits just before the 8-byte end header; logo.png's header before its data.
    std::string data = bytes;
    // logo.png is the last member and holds 1000 bytes, so 500 back from the end header falls
    // inside its data. The headers stay whole, and the flipped bit shows up as a checksum
    // mismatch.
    data[bytes.size() - 8 - 500] ^= 0x10;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool opens it.
    std::ofstream("baddata.rar", std::ios::binary) << data;
    std::string header = bytes;
    // Turns the "g" of logo.png into "w". The header check must catch this first, or the member
    // would just be reported as not found.
    header[header.find("logo.png") + 2] ^= 0x10;
    std::ofstream("badheader.rar", std::ios::binary) << header;
    if (std::string(c.label) == "compressed") KELM_REQUIRE_SHARED_FIXTURES();
    if (test::sharedFixturesPresent()) fs::copy_file(test::fixturePath("rar/rar5_compressed.rar"), "compressed.rar");

    const PackRun r = pack(c.args, c.password);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    // Searching for an empty string succeeds at 0, so the check that the password is not echoed
    // makes sense only for a non-empty one.
    if (*c.password) {
        EXPECT_EQ(r.err.find(c.password), std::string::npos);
        EXPECT_EQ(r.out.find(c.password), std::string::npos);
    }
}

// Labels must be unique and made of letters, digits or underscores, since gtest builds the test
// names from them.
INSTANTIATE_TEST_SUITE_P(
    Reasons, KelmPackErrors,
    ::testing::Values(ErrorCase{"notFound", "extract good.rar data/nothing.txt", kPassword, "member not found"},
                      ErrorCase{"wrongPassword", "extract good.rar data/demo.ini", "Secret99", "wrong password"},
                      ErrorCase{"compressed", "extract compressed.rar test.bin", kPassword,
                                "compressed member not supported"},
                      ErrorCase{"checksum", "extract baddata.rar data/images/logo.png", kPassword,
                                "checksum mismatch"},
                      ErrorCase{"notRar5", "list outside.txt", kPassword, "not a RAR5 archive"},
                      ErrorCase{"damaged", "extract badheader.rar data/images/logo.png", kPassword,
                                "damaged header"},
                      ErrorCase{"outsideRoot", "create x.rar --root src outside.txt", kPassword, "not inside"},
                      ErrorCase{"missingArchive", "test nothing.rar", kPassword, "archive missing"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

TEST_F(KelmPack, TestCountsPassedAndFailedMembers) {
    KELM_REQUIRE_SHARED_FIXTURES();
    fs::copy_file(test::fixturePath("rar/rar5_encrypted.rar"), "fixture.rar");
    const PackRun r = pack("test fixture.rar", "password");
    // One failed member is enough for status 1, yet the members that pass are still counted and
    // the summary line is still printed.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("FAILED  b.txt: compressed member not supported\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "2 passed, 2 failed\n");
}

TEST_F(KelmPack, UsageMistakesExitWithTwo) {
    EXPECT_EQ(pack("").status, 2);
    EXPECT_EQ(pack("frobnicate x.rar").status, 2);
    EXPECT_EQ(pack("create x.rar").status, 2);
    // x.rar does not exist, but the status is 2 and not 1: the missing member name is noticed
    // before the archive is looked for.
    EXPECT_EQ(pack("extract x.rar").status, 2);
    EXPECT_FALSE(fs::exists("x.rar"));
}

}  // namespace
}  // namespace kelm
