// Extract, use, delete: data files come out of data/data.rar unless a file
// already lies at the path.
#include "archive/protected_access.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/extraction_journal.h"
#include "platform/debug_output.h"
#include "platform/run_failures.h"
#include "tests/support/data_archive.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

using test::ArchiveMember;
using test::writeDataArchive;

// Tests run in a work folder of their own and collect the debug output in output_, so they can
// compare the exact lines, their order and their number.
class ProtectedAccess : public ::testing::Test {
protected:
    // The failure count lives outside the fixture and would otherwise carry over from an earlier
    // test.
    void SetUp() override {
        clearFileFailures();
        setDebugOutputListener([this](const char* text) { output_ += text; });
    }
    void TearDown() override {
        // The listener holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        setDebugOutputListener(nullptr);
        closeExtractionJournal();
    }

    test::ScopedWorkDir dir_;
    std::string output_;
};

TEST_F(ProtectedAccess, MemberInArchiveIsWrittenOpenableAndRemovedByTheCaller) {
    // The second round encrypts the archive's headers too, so the member names themselves must be
    // decrypted before the lookup can succeed.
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
        EXPECT_TRUE(deleteExtractedCopy("data/demo.ini"));
        // This also prepares the next round: a copy left behind would be found as a loose file,
        // and extracted would then be false.
        EXPECT_FALSE(fs::exists("data/demo.ini"));
        EXPECT_EQ(fileFailureCount(), 0u);
    }
}

TEST_F(ProtectedAccess, FileOnDiskWinsOverTheArchiveAndStays) {
    writeDataArchive({{"data/demo.ini", "from the archive"}});
    dir_.write("data/demo.ini", "loose file");
    const ProtectedAccessResult r = protectedAccess("data/demo.ini", "r");
    EXPECT_TRUE(r.openable);
    // False tells the caller that the file was there before and must not be deleted after use.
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
    // A plain miss gives just this one line; the reason is left in the result for the caller to
    // report.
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
    // A writing mode creates its file, so the lack of both an archive and a loose file is no
    // obstacle.
    EXPECT_TRUE(r.openable);
    EXPECT_FALSE(r.extracted);
    EXPECT_EQ(output_, "Protected Access: editor/new.dat --- VALID\n");
}

TEST_F(ProtectedAccess, LockedOrDamagedMemberCountsAsMissingAndSaysWhyApart) {
    test::DataArchiveOptions other;
    // The archive is sound but locked with a password that differs from the one the reader uses.
    other.password = archivePassword() + "-other";
    writeDataArchive({{"data/demo.ini", "secret settings"}}, other);
    const ProtectedAccessResult r = protectedAccess("data/demo.ini", "rb");
    EXPECT_FALSE(r.openable);
    EXPECT_FALSE(r.extracted);
    EXPECT_FALSE(fs::exists("data/demo.ini"));
    // The first line is the same as for a missing member, and the reason follows on a line of its
    // own.
    EXPECT_EQ(output_, "Protected Access: data/demo.ini --- ERROR\n"
                       "data/demo.ini: archive data/data.rar: wrong password\n");
    // The reason may say that the password was wrong but must not print the password.
    EXPECT_EQ(output_.find(archivePassword()), std::string::npos);
}

TEST_F(ProtectedAccess, MembersMatchInAnyCaseAndWithBackslashes) {
    // The stored name differs from the requested one in case and in its separator. The copy is
    // then read at the spelling that was asked for, not at the stored one.
    writeDataArchive({{"DATA\\Scene.KELM", "scene"}});
    const ProtectedAccessResult r = protectedAccess("data/scene.kelm", "rb");
    EXPECT_TRUE(r.extracted);
    EXPECT_EQ(dir_.read("data/scene.kelm"), "scene");
}

TEST_F(ProtectedAccess, EveryMemberOfAManyMemberArchiveAndARewrittenArchive) {
    std::vector<ArchiveMember> members;
    // Sizes grow by 50 bytes, from f0 with 0 bytes to f29 with 1450, so an empty member is covered
    // too. The fill letter follows the index, f3 being 150 times 'd', so contents taken from a
    // neighbouring member would show.
    for (int i = 0; i < 30; ++i) members.push_back({"data/f" + std::to_string(i) + ".bin", std::string(i * 50, static_cast<char>('a' + i % 26))});
    writeDataArchive(members);
    for (const ArchiveMember& m : members) {
        const ProtectedAccessResult r = protectedAccess(m.name, "rb");
        ASSERT_TRUE(r.extracted) << m.name;
        EXPECT_EQ(dir_.read(m.name), m.bytes);
        // Deleting each copy matters for the second half: a leftover f3.bin would be taken as a
        // loose file and hide what the new archive holds.
        deleteExtractedCopy(m.name);
    }
    // A rebuilt archive is read afresh, not from what was parsed before.
    writeDataArchive({{"data/f3.bin", "changed"}});
    EXPECT_TRUE(protectedAccess("data/f3.bin", "rb").extracted);
    EXPECT_EQ(dir_.read("data/f3.bin"), "changed");
    // f4.bin was a member of the first archive, so finding it now would mean that the old member
    // list was still in use.
    EXPECT_FALSE(protectedAccess("data/f4.bin", "rb").openable);
}

// Runs `call` while writes past `bytes` fail with "File too large" (for root
// as well, unlike a read-only folder).
template <typename Call>
auto withFileSizeLimit(rlim_t bytes, Call call) {
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process; with the signal ignored, the write returns an error
    // instead, which is what the tests want to see reported.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // The hard limit stays as it was, because a process without privileges could not raise it
    // again afterwards.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // The result is kept until the limit is lifted, so the checks that follow run under normal
    // conditions.
    auto result = call();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    return result;
}

// Ends the test binary if a call blocks (a FIFO opened for writing waits for
// a reader for ever), so the hang shows as a failure.
struct HangGuard {
    // After 20 seconds SIGALRM ends the process, as its default action is to terminate.
    HangGuard() { ::alarm(20); }
    // Cancels the pending alarm, so that a test that finished in time does not end a later one.
    ~HangGuard() { ::alarm(0); }
};

// Five kinds of things at the path are tried with three modes each, fifteen rounds in all. Each
// round expects a refusal with the matching reason, one counted failure, and the thing itself left
// in place.
TEST_F(ProtectedAccess, AnythingButARegularFileAtThePathIsRefusedUnopenedEvenWithTheMemberThere) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing and get the
        // path as their argument.
        void (*make)(const std::string& path);
        const char* why;
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "a FIFO (named pipe), not a regular file"},
        {"dangling link", [](const std::string& p) { fs::create_symlink("../elsewhere/new.ini", p); },
         "a symbolic link, not a regular file"},
        {"link into another folder", [](const std::string& p) { fs::create_symlink("../elsewhere/theirs.ini", p); },
         "a symbolic link, not a regular file"},
        {"link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "a symbolic link, not a regular file"},
        {"folder", [](const std::string& p) { fs::create_directory(p); }, "a folder, not a regular file"},
    };
    // The member exists, so the refusal can only come from what lies at the path.
    writeDataArchive({{"data/demo.ini", "from the archive"}});
    HangGuard guard;
    for (const Case& c : cases) {
        for (const char* mode : {"rb", "r", "wb"}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + mode);
            // Each round starts from a fresh folder with the one known file, so a write through a
            // link in one round cannot be hidden by or blamed on another.
            fs::remove_all("elsewhere");
            dir_.write("elsewhere/theirs.ini", "their file");
            // For a link this removes the link itself and not its target.
            fs::remove_all("data/demo.ini");
            c.make("data/demo.ini");
            // Output and failure count start from nothing each round, since the checks below
            // expect exactly two lines and one failure.
            output_.clear();
            clearFileFailures();
            const ProtectedAccessResult r = protectedAccess("data/demo.ini", mode);
            EXPECT_FALSE(r.openable);
            EXPECT_FALSE(r.extracted);
            EXPECT_EQ(output_, std::string("Protected Access: data/demo.ini --- ERROR\n") + "data/demo.ini: " +
                                   c.why + "; refused\n");
            EXPECT_EQ(fileFailureCount(), 1u);
            // Nothing was written anywhere: not through the link, not beside it.
            EXPECT_EQ(dir_.read("elsewhere/theirs.ini"), "their file");
            // This is the dangling link's target; opening that link for writing would have created
            // it.
            EXPECT_FALSE(fs::exists("elsewhere/new.ini"));
            // symlink_status looks at the link itself. A plain exists would follow the dangling
            // link and answer false although the link is still there.
            EXPECT_TRUE(fs::exists(fs::symlink_status("data/demo.ini"))) << "the thing at the path was removed";
            // Besides the archive and the tested path, only names that begin with "extracted-" may
            // lie here, so a half-written temporary copy under another name would fail the check.
            for (const auto& e : fs::directory_iterator("data"))
                EXPECT_TRUE(e.path().filename() == "data.rar" || e.path().filename() == "demo.ini" ||
                            e.path().filename().string().rfind("extracted-", 0) == 0)
                    << e.path();
            // The caller deletes nothing that it did not get.
            EXPECT_FALSE(deleteExtractedCopy("data/demo.ini"));
        }
    }
}

TEST_F(ProtectedAccess, ACopyThatCannotBeWrittenWholeSaysWhyAndLeavesNothing) {
    // The archive is written before the limit is set. Its member of 65536 bytes is sixteen times
    // the 4096 bytes allowed below, so the copy must break off partway.
    writeDataArchive({{"data/big.bin", std::string(65536, 'b')}});
    const ProtectedAccessResult r = withFileSizeLimit(4096, [] { return protectedAccess("data/big.bin", "rb"); });

    EXPECT_FALSE(r.openable);
    EXPECT_FALSE(r.extracted);
    EXPECT_EQ(output_, "Protected Access: data/big.bin --- ERROR\n"
                       "data/big.bin: the archive's copy could not be written: File too large\n");
    EXPECT_EQ(fileFailureCount(), 1u);
    // Neither a partial data/big.bin nor a temporary file may remain; names that begin with
    // "extracted-" are allowed.
    for (const auto& e : fs::directory_iterator("data"))
        EXPECT_TRUE(e.path().filename() == "data.rar" || e.path().filename().string().rfind("extracted-", 0) == 0)
            << e.path() << " left behind";
    // A writing mode cannot turn the failed copy into an empty file that opens.
    const ProtectedAccessResult w = withFileSizeLimit(4096, [] { return protectedAccess("data/big.bin", "wb"); });
    EXPECT_FALSE(w.openable);
    EXPECT_FALSE(fs::exists("data/big.bin"));
}

TEST_F(ProtectedAccess, NoCopyIsWrittenThatCannotBeJournalled) {
    writeDataArchive({{"data/demo.ini", "x"}});
    // With a limit of 0 not even the journal can take a byte. That separates this case from the
    // 4096-byte one, where the copy itself is what fails.
    const ProtectedAccessResult r = withFileSizeLimit(0, [] { return protectedAccess("data/demo.ini", "rb"); });
    EXPECT_FALSE(r.extracted);
    EXPECT_FALSE(fs::exists("data/demo.ini"));
    // The message nests both causes: the copy was not written because the journal could not be.
    EXPECT_EQ(output_, "Protected Access: data/demo.ini --- ERROR\n"
                       "data/demo.ini: the archive's copy could not be written: "
                       "cannot write a journal in data/: File too large\n");
}

TEST_F(ProtectedAccess, MissingMemberIsTheCallersToReportAndArchiveDamageIsAFailure) {
    writeDataArchive({{"data/demo.ini", "x"}});
    const ProtectedAccessResult missing = protectedAccess("data/light.png.light", "rb");
    EXPECT_EQ(missing.problem, "not on disk and not in data/data.rar");
    // False leaves the decision to the caller, who can ignore the miss or pass the result to
    // reportUnavailable, which prints the reason and counts one failure.
    EXPECT_FALSE(missing.failureReported);
    EXPECT_EQ(fileFailureCount(), 0u) << "an optional file may well be missing";
    output_.clear();
    reportUnavailable("data/light.png.light", missing, "Texture ");
    EXPECT_EQ(output_, "Texture data/light.png.light: cannot be opened (not on disk and not in data/data.rar)\n");
    EXPECT_EQ(fileFailureCount(), 1u);

    // An archive that is there but no archive: every member fails, and says why.
    fs::remove("data/data.rar");
    // The file exists but cannot be parsed, so the trouble is reported at once, unlike a plain
    // miss.
    dir_.write("data/data.rar", "not an archive at all");
    clearFileFailures();
    output_.clear();
    const ProtectedAccessResult damaged = protectedAccess("data/demo.ini", "rb");
    EXPECT_TRUE(damaged.failureReported);
    EXPECT_EQ(output_, "Protected Access: data/demo.ini --- ERROR\n"
                       "data/demo.ini: archive data/data.rar: not a RAR5 archive\n");
    // The caller does not say it twice.
    reportUnavailable("data/demo.ini", damaged);
    EXPECT_EQ(fileFailureCount(), 1u);
    // The two lines come from protectedAccess itself; reportUnavailable saw failureReported and
    // added neither a line nor a failure.
    EXPECT_EQ(std::count(output_.begin(), output_.end(), '\n'), 2);

    // An archive that lies there as a FIFO: refused, without waiting.
    HangGuard guard;
    fs::remove("data/data.rar");
    // Opening a FIFO to read normally waits for a writer, and there is none here, so a plain open
    // would hang until the guard's alarm.
    ASSERT_EQ(::mkfifo("data/data.rar", 0644), 0);
    output_.clear();
    EXPECT_FALSE(protectedAccess("data/demo.ini", "rb").openable);
    EXPECT_EQ(output_, "Protected Access: data/demo.ini --- ERROR\n"
                       "data/demo.ini: archive data/data.rar: a FIFO (named pipe), not a regular file\n");
}

TEST_F(ProtectedAccess, AnExtractedCopyThatWasReplacedMeanwhileIsNotTheCallersToDelete) {
    writeDataArchive({{"data/demo.ini", "from the archive"}});
    ASSERT_TRUE(protectedAccess("data/demo.ini", "r").extracted);
    // Someone puts a file of their own there while the copy is in use.
    fs::remove("data/demo.ini");
    // The path is the same but the file is a new one, so a delete that went by the path alone
    // would destroy it.
    dir_.write("data/demo.ini", "mine now");
    EXPECT_FALSE(deleteExtractedCopy("data/demo.ini"));
    EXPECT_EQ(dir_.read("data/demo.ini"), "mine now");
}

TEST_F(ProtectedAccess, ExtractionStaysInsideTheRunFolder) {
    // The member name climbs out of the folder, and the request below uses the same name, so the
    // lookup could succeed; the refusal has to come from the path itself.
    writeDataArchive({{"../outside.txt", "escaped"}});
    const ProtectedAccessResult r = protectedAccess("../outside.txt", "rb");
    EXPECT_FALSE(r.extracted);
    EXPECT_FALSE(fs::exists("../outside.txt"));
    EXPECT_EQ(output_, "Protected Access: ../outside.txt --- ERROR\n"
                       "../outside.txt: outside the run folder; the archive's copy is not written there\n");
}

}  // namespace
}  // namespace kelm
