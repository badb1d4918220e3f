// Runs the kelm-sync binary as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "tests/anim/sync_bytes.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::SyncBytes;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Nothing is special to the shell inside single quotes except the quote itself, so each one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class KelmSync : public ::testing::Test {
protected:
    // Every argument is quoted on its own, so names with spaces reach the tool as one argument. An
    // empty list runs the tool with no arguments at all.
    RunResult run(const std::vector<std::string>& args) {
        std::string command = shellQuote(test::binaryPath("bin/kelm-sync"));
        for (const auto& a : args) command += " " + shellQuote(a);
        command += " > run.out 2> run.err";
        const int raw = std::system(command.c_str());
        RunResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = dir.read("run.out");
        r.err = dir.read("run.err");
        return r;
    }

    // An error run: the given status, nothing on stdout, one line on stderr holding `part`.
    void expectOneLineError(const RunResult& r, int status, const std::string& part) {
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }

    test::ScopedWorkDir dir;
};

// The exact text that dump prints. The first key of a controller has just a time and a value;
// later keys add a shape and endpoints, written as numbers when they have no name, as in "9 12".
// 0.100000001 is the float nearest 0.1 with nine digits, enough to read the same float back. A
// controller may have no keys.
const char* const kCanonical =
    "controller \"Postprocessor: blur factor\"\n"
    "key 0 0\n"
    "key 1 0.5 smoothstep valval\n"
    "controller \"Stars\"\n"
    "key -2 1.5\n"
    "key 0.25 0.100000001 exponential valone\n"
    "key 3 -1 minexponential zeroval\n"
    "key 4 0.75 linear oneone\n"
    "key 5 0 9 12\n"
    "controller \"empty\"\n";

TEST_F(KelmSync, BuildThenDumpGivesTheTextBack) {
    // The comments and blank lines wrapped around the curves must not reach the file, so dump
    // returns kCanonical and not this text.
    std::string text = std::string("# curves for the test\n\n") + kCanonical + "  # trailing comment\n";
    dir.write("curves.txt", text);
    RunResult built = run({"build", "curves.txt", "out.dat"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.out, "");
    EXPECT_EQ(built.err, "");
    RunResult dumped = run({"dump", "out.dat"});
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.out, kCanonical);
    EXPECT_EQ(dumped.err, "");
}

TEST_F(KelmSync, BuildWritesTheBinaryLayout) {
    dir.write("one.txt", "controller \"Postprocessor: blur factor\"\nkey 0 0\nkey 1 0.5 smoothstep valval\n");
    ASSERT_EQ(run({"build", "one.txt", "data/demosynch.dat"}).status, 0);
    // Built by hand instead of read back through dump, so a mistake shared by the tool's writer
    // and reader cannot hide. The order is the controller count, then the name, its key count and
    // its keys.
    const std::string expected = SyncBytes{}
                                     .u32(1)
                                     .name("Postprocessor: blur factor")
                                     .u32(2)
                                     .key(0.0f, 0.0f)
                                     .key(1.0f, 0.5f, smoothstep, valval)
                                     .bytes;
    EXPECT_EQ(dir.read("data/demosynch.dat"), expected);
}

TEST_F(KelmSync, NamesAreEscapedAndReadBack) {
    ControllerSet set;
    // Covers each kind of escape: a quote and a backslash get a backslash, while a tab, other
    // control bytes, 0x7F and 0xFF become \x with two hex digits.
    const std::string name = std::string("say \"hi\" \\ tab\there \x01\x7F\xFF ok");
    set.find(name).addKey(1.0f, 0.5f);
    ASSERT_TRUE(set.writeSyncFile("names.dat"));

    RunResult dumped = run({"dump", "names.dat"});
    ASSERT_EQ(dumped.status, 0);
    EXPECT_EQ(dumped.out, "controller \"say \\\"hi\\\" \\\\ tab\\x09here \\x01\\x7F\\xFF ok\"\nkey 1 0.5\n");

    dir.write("names.txt", dumped.out);
    ASSERT_EQ(run({"build", "names.txt", "again.dat"}).status, 0);
    // Comparing the files byte for byte shows that build undoes each escape that dump wrote.
    EXPECT_EQ(dir.read("again.dat"), dir.read("names.dat"));
}

TEST_F(KelmSync, DumpShowsTheCurveAsTheDemoLoadsIt) {
    // Keys out of order and a repeated time: sorted, the repeat dropped, later modes unapplied.
    dir.write("odd.dat", SyncBytes{}
                             .u32(1)
                             .name("c")
                             .u32(4)
                             .key(0.0f, 0.0f)
                             .key(2.0f, 0.2f, exponential, oneone)
                             .key(2.0f, 0.9f, smoothstep, valone)
                             .key(1.0f, 0.1f, minexponential, zeroval)
                             .bytes);
    RunResult dumped = run({"dump", "odd.dat"});
    ASSERT_EQ(dumped.status, 0);
    // The key at time 1 lands in the stretch from 0 to 2, which is already exponential oneone, so
    // both halves show that mode and its own minexponential zeroval is lost. At time 2 the first
    // value, 0.2, stays and 0.9 is dropped.
    EXPECT_EQ(dumped.out,
              "controller \"c\"\nkey 0 0\nkey 1 0.100000001 exponential oneone\nkey 2 0.200000003 exponential oneone\n");
}

TEST_F(KelmSync, EvalPrintsOneValuePerTimeInOrder) {
    dir.write("curves.txt", kCanonical);
    ASSERT_EQ(run({"build", "curves.txt", "out.dat"}).status, 0);

    RunResult r = run({"eval", "out.dat", "Postprocessor: blur factor", "-1", "0.5", "1", "7"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Before the first key its value 0 holds, and after the last key 0.5 holds. At 0.5 smoothstep
    // is 3 * 0.25 - 2 * 0.125 = 0.5, and half of the way from 0 to 0.5 is 0.25.
    EXPECT_EQ(r.out, "0\n0.25\n0.5\n0.5\n");
    EXPECT_EQ(r.err, "");

    // Shape 9 leaves the value alone, so the time inside it repeats the previous result.
    r = run({"eval", "out.dat", "Stars", "3.5", "4.5", "-3", "4.5"});
    EXPECT_EQ(r.status, 0);
    // 3.5 lies in the linear oneone stretch, where both ends are 1, and 4.5 then repeats that 1.
    // -3 is before the first key and gives 1.5, which the second 4.5 repeats, so the order of the
    // times matters.
    EXPECT_EQ(r.out, "1\n1\n1.5\n1.5\n");

}

TEST_F(KelmSync, EvalOfANameTheFileLacksSaysSoAndNamesTheControllersThere) {
    dir.write("curves.txt", kCanonical);
    ASSERT_EQ(run({"build", "curves.txt", "out.dat"}).status, 0);
    expectOneLineError(run({"eval", "out.dat", "not there", "-1", "0", "100"}), 1,
                       "kelm-sync: out.dat: no controller \"not there\"; it has: \"Postprocessor: blur factor\", "
                       "\"Stars\", \"empty\"\n");
    // Names are compared exactly, as the demo finds them.
    expectOneLineError(run({"eval", "out.dat", "stars", "1"}), 1, "no controller \"stars\"");
    // Four zero bytes are a controller count of 0: a valid file with nothing in it, which gets its
    // own wording.
    dir.write("none.dat", std::string(4, '\0'));
    expectOneLineError(run({"eval", "none.dat", "a", "1"}), 1, "none.dat: no controller \"a\"; the file has no controllers");
}

TEST_F(KelmSync, UnreadableFilesGiveOneLineAndStatusOne) {
    const std::string good = SyncBytes{}.u32(1).name("a").u32(2).key(0.0f, 0.0f).key(1.0f, 1.0f, 1, 1).bytes;
    // The last key loses three bytes, so the file is shorter than its key count of 2 promises, and
    // the message names that count.
    dir.write("cut.dat", good.substr(0, good.size() - 3));
    dir.write("badname.dat", SyncBytes{}.u32(1).u32(0).u32(0).u32(0).bytes);
    // On Linux a folder can be opened for reading and fail only at the read, so its check asks
    // just for the name in the message.
    std::filesystem::create_directory("folder.dat");

    expectOneLineError(run({"dump", "missing.dat"}), 1, "missing.dat: cannot be opened");
    expectOneLineError(run({"dump", "folder.dat"}), 1, "folder.dat");
    expectOneLineError(run({"dump", "cut.dat"}), 1, "cut.dat: key count 2");
    expectOneLineError(run({"eval", "badname.dat", "a", "1"}), 1, "badname.dat: name length 0");
    expectOneLineError(run({"build", "missing.txt", "out.dat"}), 1, "missing.txt: cannot be opened");
    EXPECT_FALSE(std::filesystem::exists("out.dat"));
}

TEST_F(KelmSync, MalformedTextNamesTheLineAndLeavesTheOutputAlone) {
    // Every case below builds onto this file; finding "old" afterwards shows that the text is
    // checked before the output is touched.
    dir.write("out.dat", "old");
    struct Case {
        std::string text;
        std::string part;
    };
    // Line numbers count comments and blank lines too. A first key with a shape is as wrong as a
    // later key without one. The limits are tried one step past the edge: 4294967296 is one more
    // than 32 bits hold, and a name of 512 bytes is one over 511. An \x escape needs two digits
    // and must not give a zero byte.
    const Case cases[] = {
        {"key 0 0\n", "t.txt:1: key before the first controller"},
        {"controller \"a\"\nkey 0\n", "t.txt:2:"},
        {"# c\ncontroller \"a\"\nkey 0 0\nkey 1 1\n", "t.txt:4:"},
        {"controller \"a\"\nkey 0 0 linear valval\n", "t.txt:2:"},
        {"controller \"a\"\nkey 0 0\nkey 1 1 wobbly valval\n", "t.txt:3: bad shape \"wobbly\""},
        {"controller \"a\"\nkey 0 0\nkey 1 1 linear 4294967296\n", "t.txt:3: bad endpoints"},
        {"controller \"a\"\nkey zero 0\n", "t.txt:2: bad time"},
        {"controller \"a\"\nkey 0 1x\n", "t.txt:2: bad value"},
        {"controller \"a\n", "t.txt:1: name has no closing quote"},
        {"controller \"a\\q\"\n", "t.txt:1: bad escape"},
        {"controller \"a\\x0\"\n", "t.txt:1: bad escape"},
        {"controller \"a\\x00b\"\n", "t.txt:1: name holds a zero byte"},
        {"controller \"" + std::string(512, 'n') + "\"\n", "t.txt:1: name longer than 511"},
        {"controller a\n", "t.txt:1:"},
        {"\n\ncontroller \"a\"\ncontroller \"a\"\n", "t.txt:4: controller \"a\" already given on line 3"},
        {"curve \"a\"\n", "t.txt:1: unknown keyword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dir.write("t.txt", c.text);
        expectOneLineError(run({"build", "t.txt", "out.dat"}), 1, c.part);
        EXPECT_EQ(dir.read("out.dat"), "old");
    }
}

TEST_F(KelmSync, FailedWriteLeavesTheOldFile) {
    // This text is valid, so the errors below can come only from writing the output.
    dir.write("t.txt", "controller \"a\"\n");
    // The folder is not empty, so the later check also shows that its content was left in place.
    std::filesystem::create_directories("target.dat/inside");
    expectOneLineError(run({"build", "t.txt", "target.dat"}), 1,
                       "target.dat: not written, a folder, not a regular file; refused");
    EXPECT_TRUE(std::filesystem::is_directory("target.dat/inside"));
    expectOneLineError(run({"build", "t.txt", "no/such/dir/x.dat"}), 1, "x.dat");
}

TEST_F(KelmSync, WrongArgumentsPrintUsageWithStatusTwo) {
    // A valid file with no controllers, so opening it cannot be the reason for the status.
    dir.write("e.dat", std::string(4, '\0'));
    const std::vector<std::vector<std::string>> cases = {
        {}, {"dump"}, {"dump", "a", "b"}, {"build", "t.txt"}, {"eval", "e.dat", "name"}, {"frobnicate", "x"}, {"--help", "x"}};
    for (const auto& args : cases) expectOneLineError(run(args), 2, "usage: kelm-sync");
    expectOneLineError(run({"frobnicate", "x"}), 2,
                       "kelm-sync: unknown command \"frobnicate\"; usage: kelm-sync dump FILE | kelm-sync build");
    // "a" is not in e.dat, which alone would give status 1. Status 2 shows that all times are
    // parsed before the lookup, and the good time 1 prints nothing.
    expectOneLineError(run({"eval", "e.dat", "a", "1", "soon"}), 2, "not a time");
}

}  // namespace
}  // namespace kelm
