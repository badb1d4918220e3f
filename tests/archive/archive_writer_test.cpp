// Archives written by the writer, read back by our reader and checked by two
// independent RAR readers (7z and lsar/unar), plus tampered copies.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/blake2sp.h"
#include "archive/archive_reader.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

// Letters and digits only, because it is put unquoted into shell commands for 7z. The capital W
// matters too: the wrong-password test tries the same word with a small w.
constexpr const char* kPassword = "pa55Word";

// Content is held in a std::string, which carries zero bytes as well, so the pseudo-random members
// survive unchanged as long as the length is taken from size().
struct Member {
    std::string name;
    std::string bytes;
};

// An absent file gives an empty string. Where absence itself is the point, as with never.rar, the
// test asks fs::exists instead.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces an existing file. The stream is closed on return, so a reader or an outside tool
// started next sees all the bytes.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Repeatable filler from a linear congruential generator modulo 2^32. The byte is taken from bits
// 23 to 30, since the low bits of such a generator repeat after short periods. Seed 1 steps to
// 1103527590, which shifted right by 23 is 131, so the first byte is 0x83. A shorter string from
// the same seed is a prefix of a longer one.
std::string pseudoRandom(std::size_t size, std::uint32_t seed) {
    std::string s(size, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return s;
}

// Runs open, add and finish in the order the writer needs, giving up at the first failure. An
// early return destroys the writer without finish, which leaves no archive at the path. The last
// argument to add is a constant, so it cannot make two archives differ when a test compares them
// byte for byte.
bool writeArchive(const std::string& path, const ArchiveWriteOptions& options, const std::vector<Member>& members) {
    ArchiveWriter writer;
    if (!writer.open(path, options)) return false;
    for (const Member& m : members)
        if (!writer.add(m.name, reinterpret_cast<const std::uint8_t*>(m.bytes.data()), m.bytes.size(), 1700000000u))
            return false;
    return writer.finish();
}

// Runs a command, returning its exit status and (through `output`) what it printed.
int run(const std::string& command, std::string* output = nullptr) {
    // Standard error is merged into the pipe, so a failed check can print the tool's complaint
    // along with its normal output.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    // Comes after reading to the end: closing the pipe while the command still prints would end it
    // with SIGPIPE. The call also waits for the command, so files it writes are complete on
    // return.
    const int status = ::pclose(pipe);
    if (output) *output = text;
    // Gives -1 when a signal ended the command, the same value as for a pipe that could not be
    // opened. The shell's own 127 for an unknown command passes through as an exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One way of protecting an archive. An empty password means no encryption, and encryptHeaders
// needs a password, since the writer refuses to open otherwise. The label becomes part of a test
// name, where gtest accepts letters, digits and underscores.
struct Layout {
    const char* label;
    const char* password;
    bool encryptHeaders;
};

struct Contents {
    const char* label;
    std::vector<Member> members;
};

// Builds the sets anew on each call and is indexed by position, both by the test and by the
// function that names it. The Range(0, 5) below must match the number of sets: a larger end would
// index past the vector, a smaller one would skip the last set.
std::vector<Contents> contentSets() {
    std::vector<Member> many;
    // Sizes grow by 37, from an empty file_0 to 1443 bytes in file_39, so the lengths fall at many
    // different offsets within a 16-byte cipher block.
    for (int i = 0; i < 40; ++i) many.push_back({"many/file_" + std::to_string(i) + ".txt", pseudoRandom(i * 37, i)});
    // Each set aims at one edge. An empty member is followed by a full one, which is lost if the
    // reader misjudges where zero bytes of data end. The 70000 bytes of z.bin do not fit a 16-bit
    // length. The sizes 15, 16 and 17 lie around the AES block, taking 16, 16 and 32 bytes once
    // padded.
    return {
        {"single", {{"data/demo.ini", "[Demo]\nwidth=1280\n"}}},
        {"empty", {{"empty.txt", ""}, {"after_empty.bin", pseudoRandom(16, 3)}}},
        {"nested", {{"a/b/c/deep.txt", "deep"}, {"a/top.txt", "top"}, {"z.bin", pseudoRandom(70000, 9)}}},
        {"blockEdges", {{"15", pseudoRandom(15, 1)}, {"16", pseudoRandom(16, 2)}, {"17", pseudoRandom(17, 3)}}},
        {"many", many},
    };
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<Layout, int>> {};

TEST_P(RoundTrip, ReadBackByOurReaderAnd7zAndUnar) {
    const auto& [layout, contentIndex] = GetParam();
    const Contents contents = contentSets()[contentIndex];
    // Has to come before any file is written: the relative names used from here on, in this
    // process and in the tools it starts, resolve inside this folder.
    test::ScopedWorkDir dir;
    ArchiveWriteOptions options;
    options.password = layout.password;
    options.encryptHeaders = layout.encryptHeaders;
    ASSERT_TRUE(writeArchive("out.rar", options, contents.members));

    std::vector<ArchiveMemberInfo> listed;
    ASSERT_EQ(listArchiveMembers("out.rar", layout.password, listed), ArchiveError::None);
    ASSERT_EQ(listed.size(), contents.members.size());
    // Compares by index, so the listing must keep the order in which the members were added.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Member& m = contents.members[i];
        EXPECT_EQ(listed[i].name, m.name);
        EXPECT_EQ(listed[i].size, m.bytes.size());
        EXPECT_FALSE(listed[i].compressed);
        // Expected for each member, whichever of the two encrypting layouts is used, because one
        // password covers the whole archive.
        EXPECT_EQ(listed[i].encrypted, *layout.password != '\0');
        std::vector<std::uint8_t> out;
        ASSERT_EQ(extractArchiveMember("out.rar", m.name, layout.password, out), ArchiveError::None) << m.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), m.bytes) << m.name;
    }

    const std::string pw = std::string(layout.password);
    std::string log;
    EXPECT_EQ(run("7z t -p" + pw + " out.rar", &log), 0) << log;
    EXPECT_NE(log.find("Everything is Ok"), std::string::npos) << log;
    // The quotes keep an empty password as an argument of its own. Without them the plain layout
    // would make lsar take out.rar for the password.
    EXPECT_EQ(run("lsar -t -p '" + pw + "' out.rar", &log), 0) << log;
    // The count is checked as well as the exit status, so members that lsar did not see cannot
    // pass unnoticed.
    EXPECT_NE(log.find(std::to_string(contents.members.size()) + " passed, 0 failed"), std::string::npos) << log;

    // Their extracted bytes too, not only their checksum verdicts.
    ASSERT_EQ(run("7z x -y -p" + pw + " -ox7z out.rar", &log), 0) << log;
    // The option -D stops unar from adding an enclosing folder, so a/top.txt lands at
    // xunar/a/top.txt, the same relative path that 7z produces under x7z.
    ASSERT_EQ(run("unar -q -f -o xunar -D -p '" + pw + "' out.rar", &log), 0) << log;
    for (const Member& m : contents.members) {
        EXPECT_EQ(fileBytes(fs::path("x7z") / m.name), m.bytes) << "7z: " << m.name;
        EXPECT_EQ(fileBytes(fs::path("xunar") / m.name), m.bytes) << "unar: " << m.name;
    }
}

// Three layouts by five content sets give 15 tests.
INSTANTIATE_TEST_SUITE_P(Archives, RoundTrip,
                         ::testing::Combine(::testing::Values(Layout{"plain", "", false},
                                                              Layout{"encrypted", kPassword, false},
                                                              Layout{"encryptedHeaders", kPassword, true}),
                                            ::testing::Range(0, 5)),
                         [](const auto& paramInfo) {
                             // Joins both labels, as in encrypted_nested, which keeps the names
                             // unique as gtest requires.
                             return std::string(std::get<0>(paramInfo.param).label) + "_" +
                                    contentSets()[std::get<1>(paramInfo.param)].label;
                         });

TEST(ArchiveWriter, WrongPasswordIsRefusedByUsAndBy7z) {
    test::ScopedWorkDir dir;
    for (bool headers : {false, true}) {
        ArchiveWriteOptions options;
        options.password = kPassword;
        options.encryptHeaders = headers;
        const std::string name = headers ? "h.rar" : "e.rar";
        ASSERT_TRUE(writeArchive(name, options, {{"secret.txt", "top secret"}}));
        std::vector<std::uint8_t> out;
        // Differs from the real password in the case of one letter. The refusal must also leave
        // `out` empty.
        EXPECT_EQ(extractArchiveMember(name, "secret.txt", "pa55word", out), ArchiveError::WrongPassword);
        EXPECT_TRUE(out.empty());
        // Giving no password counts as a wrong one, even with encrypted headers, where the reader
        // cannot see whether the member exists.
        EXPECT_EQ(extractArchiveMember(name, "secret.txt", "", out), ArchiveError::WrongPassword);
        EXPECT_NE(run("7z t -pwrongpass " + name), 0);
        // The right password comes last, to show that the refusals before it leave nothing behind
        // that blocks a later call. The capitals also check that name lookup ignores case in
        // encrypted archives.
        EXPECT_EQ(extractArchiveMember(name, "SECRET.TXT", kPassword, out), ArchiveError::None);
    }
}

TEST(ArchiveWriter, EncryptedArchiveHidesContentAndHeaderArchiveHidesNames) {
    test::ScopedWorkDir dir;
    ArchiveWriteOptions options;
    options.password = kPassword;
    const std::vector<Member> members = {{"visible_name.txt", "plain words plain words plain words"}};
    ASSERT_TRUE(writeArchive("e.rar", options, members));
    options.encryptHeaders = true;
    ASSERT_TRUE(writeArchive("h.rar", options, members));
    const std::string e = fileBytes("e.rar"), h = fileBytes("h.rar");
    EXPECT_EQ(e.find("plain words"), std::string::npos);
    // With readable headers the name is expected in the clear. This also shows that the search
    // works on the archive, so the failed searches around it mean something.
    EXPECT_NE(e.find("visible_name.txt"), std::string::npos);
    EXPECT_EQ(h.find("plain words"), std::string::npos);
    EXPECT_EQ(h.find("visible_name.txt"), std::string::npos);
    // The password must not be stored in the file as text.
    EXPECT_EQ(e.find(kPassword), std::string::npos);
}

TEST(ArchiveWriter, SeedGivesTheSameBytesAndNoSeedFreshSalts) {
    test::ScopedWorkDir dir;
    const std::vector<Member> members = {{"a.txt", "same"}, {"b.txt", "same"}};
    ArchiveWriteOptions options;
    options.password = kPassword;
    // A seed fixes what the writer otherwise draws at random. The archives s1 and s2 must then
    // match although their file names differ, while s3 with seed 43 must not.
    options.seed = 42;
    ASSERT_TRUE(writeArchive("s1.rar", options, members));
    ASSERT_TRUE(writeArchive("s2.rar", options, members));
    options.seed = 43;
    ASSERT_TRUE(writeArchive("s3.rar", options, members));
    // Without a seed, two runs on the same input have to give different files.
    options.seed.reset();
    ASSERT_TRUE(writeArchive("r1.rar", options, members));
    ASSERT_TRUE(writeArchive("r2.rar", options, members));
    EXPECT_EQ(fileBytes("s1.rar"), fileBytes("s2.rar"));
    EXPECT_NE(fileBytes("s1.rar"), fileBytes("s3.rar"));
    EXPECT_NE(fileBytes("r1.rar"), fileBytes("r2.rar"));
    std::vector<std::uint8_t> out;
    // A seeded archive must still be an ordinary readable one, not just a repeatable one.
    EXPECT_EQ(extractArchiveMember("s3.rar", "b.txt", kPassword, out), ArchiveError::None);
}

TEST(ArchiveWriter, IdenticalMembersGetDifferentCiphertext) {
    // A fresh IV per member: equal plain blocks must not show as equal cipher blocks.
    test::ScopedWorkDir dir;
    ArchiveWriteOptions options;
    options.password = kPassword;
    // 64 bytes are four whole cipher blocks, so the ciphertext needs no padding and has the same
    // length.
    const std::string block(64, 'x');
    ASSERT_TRUE(writeArchive("e.rar", options, {{"one", block}, {"two", block}}));
    const std::string bytes = fileBytes("e.rar");
    const std::size_t endHeader = 8;
    // The last member's data ends where the 8-byte end header begins, so the 64 bytes before that
    // header are the ciphertext of "two".
    const std::string second = bytes.substr(bytes.size() - endHeader - 64, 64);
    // The search returns the first match. Finding the bytes at their own position means that no
    // earlier copy exists; had both members shared key and IV, the search would have stopped at
    // the data of "one".
    EXPECT_EQ(bytes.find(second), bytes.size() - endHeader - 64) << "ciphertext repeated earlier in the archive";
}

TEST(ArchiveWriter, FailsCleanlyWithoutLeavingFiles) {
    test::ScopedWorkDir dir;
    ArchiveWriter writer;
    ArchiveWriteOptions options;
    options.encryptHeaders = true;  // but no password
    EXPECT_FALSE(writer.open("x.rar", options));
    EXPECT_FALSE(writer.error().empty());
    // Reuses the writer whose open was just refused. The folder does not exist, so this open has
    // to fail as well.
    EXPECT_FALSE(writer.open("no_such_dir/x.rar", ArchiveWriteOptions{}));
    {
        // Lives in a block of its own so that its destructor runs before the check for never.rar.
        // Without finish, destruction has to discard what was written.
        ArchiveWriter abandoned;
        ASSERT_TRUE(abandoned.open("never.rar", ArchiveWriteOptions{}));
        // A null pointer is accepted together with size 0.
        ASSERT_TRUE(abandoned.add("a", nullptr, 0));
    }
    EXPECT_FALSE(fs::exists("never.rar"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before comparing. The two expected
    // entries are the folders that the work directory starts with.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"data", "editor"})) << "temporary files left behind";
}

struct TamperCase {
    const char* label;
    const char* password;
    bool encryptHeaders;
    bool inHeader;  // else in the member's data
    ArchiveError expected;
};

class Tamper : public ::testing::TestWithParam<TamperCase> {};

// Writes a one-member archive, changes one bit in a chosen region and reads it back. The offsets
// are counted from the end of the file, where the layout is known, so the test needs no header
// parsing.
TEST_P(Tamper, FlippedByteIsReportedNotReturned) {
    const TamperCase& c = GetParam();
    test::ScopedWorkDir dir;
    ArchiveWriteOptions options;
    options.password = c.password;
    options.encryptHeaders = c.encryptHeaders;
    const std::string content = pseudoRandom(100, 5);
    ASSERT_TRUE(writeArchive("good.rar", options, {{"member.bin", content}}));
    std::string bytes = fileBytes("good.rar");

    // The end header is 8 bytes, or an IV and one block when headers are encrypted.
    const std::size_t endSize = c.encryptHeaders ? 32 : 8;
    // Encryption pads the 100 bytes to whole 16-byte blocks: seven blocks, 112 bytes.
    const std::size_t dataSize = *c.password ? 112 : 100;
    const std::size_t dataStart = bytes.size() - endSize - dataSize;
    // Six bytes before the data is still inside the member's header, in its last cipher block when
    // headers are encrypted. Offset 50 lies well within the data, clear of the padding that starts
    // at 100.
    const std::size_t at = c.inHeader ? dataStart - 6 : dataStart + 50;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    writeBytes("bad.rar", bytes);

    std::vector<std::uint8_t> out;
    EXPECT_EQ(extractArchiveMember("bad.rar", "member.bin", c.password, out), c.expected);
    EXPECT_TRUE(out.empty());
    // The other readers agree that something is wrong.
    EXPECT_NE(run("7z t -p" + std::string(c.password) + " bad.rar"), 0);
}

// Both regions in each of the three layouts. Damage to data has to show as ChecksumMismatch and
// damage to a header as DamagedHeader. Neither may show as WrongPassword, which would send a user
// looking for a mistake in a correct password.
INSTANTIATE_TEST_SUITE_P(Archives, Tamper,
                         ::testing::Values(
                             TamperCase{"plainData", "", false, false, ArchiveError::ChecksumMismatch},
                             TamperCase{"encryptedData", kPassword, false, false, ArchiveError::ChecksumMismatch},
                             TamperCase{"headerEncryptedData", kPassword, true, false, ArchiveError::ChecksumMismatch},
                             TamperCase{"plainHeader", "", false, true, ArchiveError::DamagedHeader},
                             TamperCase{"encryptedHeader", kPassword, false, true, ArchiveError::DamagedHeader},
                             TamperCase{"headerEncryptedHeader", kPassword, true, true, ArchiveError::DamagedHeader}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

TEST(ArchiveReader, TruncatedArchivesNeverReturnBytes) {
    test::ScopedWorkDir dir;
    ArchiveWriteOptions options;
    options.password = kPassword;
    const std::string content = pseudoRandom(300, 8);
    ASSERT_TRUE(writeArchive("full.rar", options, {{"m", content}}));
    const std::string bytes = fileBytes("full.rar");
    // Stops before a cut that would remove just the 8-byte end header, because the member would
    // then still be whole. The bound is written as a sum since a subtraction could wrap below
    // zero. Steps of 7 share no factor with 16, so the cuts fall at varied places within a cipher
    // block, and the first one leaves an empty file.
    for (std::size_t length = 0; length + 8 < bytes.size(); length += 7) {
        const std::string name = "cut" + std::to_string(length) + ".rar";
        writeBytes(name, bytes.substr(0, length));
        std::vector<std::uint8_t> out;
        const ArchiveError error = extractArchiveMember(name, "m", kPassword, out);
        // Which error comes back depends on where the cut falls, so the test asks just that there
        // is one.
        EXPECT_NE(error, ArchiveError::None) << "cut at " << length;
        EXPECT_TRUE(out.empty());
    }
}

std::vector<std::uint8_t> asBytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

class FromBytes : public ::testing::TestWithParam<Layout> {};

TEST_P(FromBytes, ReadsAsTheFileAndEveryCallReadsTheBytesAnew) {
    const Layout& layout = GetParam();
    test::ScopedWorkDir dir;
    ArchiveWriteOptions options;
    options.password = layout.password;
    options.encryptHeaders = layout.encryptHeaders;
    // Both archives use the same seed, which leaves the member contents as the one deliberate
    // difference between them.
    options.seed = 7;
    const std::vector<Member> first = {{"data/demo.ini", "[Demo]\n"}, {"a/b.bin", pseudoRandom(300, 4)}};
    // Same names and sizes, other bytes: the archive has the same length.
    const std::vector<Member> second = {{"data/demo.ini", "[Next]\n"}, {"a/b.bin", pseudoRandom(300, 5)}};
    ASSERT_TRUE(writeArchive("first.rar", options, first));
    ASSERT_TRUE(writeArchive("second.rar", options, second));
    std::vector<std::uint8_t> bytes = asBytes(fileBytes("first.rar"));
    const std::vector<std::uint8_t> secondBytes = asBytes(fileBytes("second.rar"));
    // Required before the later copy: it writes all of secondBytes into `bytes`, and a longer
    // second archive would run past the end.
    ASSERT_EQ(bytes.size(), secondBytes.size());
    // The source reads through to this vector and holds no copy, as the second half of the test
    // relies on. The vector must therefore outlive the source and must not be reallocated, which
    // is why its contents are later overwritten in place.
    const ArchiveSource archive = archiveSourceFromBytes(bytes);

    std::vector<ArchiveMemberInfo> listed;
    ASSERT_EQ(listArchiveMembers(archive, layout.password, listed), ArchiveError::None);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "data/demo.ini");
    EXPECT_EQ(listed[1].name, "a/b.bin");
    EXPECT_EQ(listed[1].size, 300u);
    std::vector<std::uint8_t> out;
    for (const Member& m : first) {
        ASSERT_EQ(extractArchiveMember(archive, m.name, layout.password, out), ArchiveError::None) << m.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), m.bytes) << m.name;
    }
    // Lookup treats a backslash as a slash, besides ignoring case, so this finds data/demo.ini.
    EXPECT_EQ(extractArchiveMember(archive, "DATA\\Demo.INI", layout.password, out), ArchiveError::None);
    EXPECT_EQ(extractArchiveMember(archive, "missing.txt", layout.password, out), ArchiveError::MemberNotFound);
    if (*layout.password) {
        EXPECT_EQ(extractArchiveMember(archive, "a/b.bin", "wrong", out), ArchiveError::WrongPassword);
        EXPECT_TRUE(out.empty());
    }

    // Nothing is kept between calls: the same buffer with other contents reads as those.
    std::copy(secondBytes.begin(), secondBytes.end(), bytes.begin());
    // Buffer address, names and sizes are all unchanged here, so a reader that remembered a
    // listing or a member under any of them would return the first set.
    for (const Member& m : second) {
        ASSERT_EQ(extractArchiveMember(archive, m.name, layout.password, out), ArchiveError::None) << m.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), m.bytes) << m.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, FromBytes,
                         ::testing::Values(Layout{"plain", "", false}, Layout{"encrypted", kPassword, false},
                                           Layout{"encryptedHeaders", kPassword, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

TEST(ArchiveReader, KeyDerivationCountAboveTheLimitIsRefusedAsDamaged) {
    test::ScopedWorkDir dir;
    for (bool headers : {false, true}) {
        SCOPED_TRACE(headers ? "encrypted headers" : "encrypted member");
        ArchiveWriteOptions options;
        options.password = kPassword;
        options.encryptHeaders = headers;
        // Stands for 2^10 = 1024 rounds, the value that the limits below are set around.
        options.kdfCount = 10;
        ASSERT_TRUE(writeArchive("k.rar", options, {{"m.txt", "counted"}}));
        const std::vector<std::uint8_t> bytes = asBytes(fileBytes("k.rar"));
        const ArchiveSource archive = archiveSourceFromBytes(bytes);
        struct Case {
            int limit;
            ArchiveError expected;
        };
        // The limit is inclusive: 9 refuses a count of 10, while 10 accepts it. Limits at and
        // above kArchiveMaxKdfCount accept it as well. A refusal is DamagedHeader although the
        // password is right, so it does not look like a mistyped one.
        for (const Case& c : {Case{9, ArchiveError::DamagedHeader}, Case{0, ArchiveError::DamagedHeader},
                              Case{10, ArchiveError::None}, Case{kArchiveMaxKdfCount, ArchiveError::None},
                              Case{kArchiveMaxKdfCount + 5, ArchiveError::None}}) {
            ArchiveReadOptions read;
            read.kdfCountLimit = c.limit;
            std::vector<std::uint8_t> out;
            EXPECT_EQ(extractArchiveMember(archive, "m.txt", kPassword, out, read), c.expected) << c.limit;
            // A refused read must give nothing, so the expected text is empty for the
            // DamagedHeader cases.
            EXPECT_EQ(std::string(out.begin(), out.end()), c.expected == ArchiveError::None ? "counted" : "")
                << c.limit;
        }
        // The path form reads with the format's full range.
        std::vector<std::uint8_t> out;
        EXPECT_EQ(extractArchiveMember("k.rar", "m.txt", kPassword, out), ArchiveError::None);
    }
}

TEST(ArchiveReader, SourceThatCannotBeReadGivesNoBytes) {
    test::ScopedWorkDir dir;
    ASSERT_TRUE(writeArchive("d.rar", ArchiveWriteOptions{}, {{"m.bin", pseudoRandom(500, 2)}}));
    const std::vector<std::uint8_t> bytes = asBytes(fileBytes("d.rar"));
    const ArchiveSource whole = archiveSourceFromBytes(bytes);
    // The data lies just before the 8-byte end header: refuse any read that reaches into it.
    const std::uint64_t dataStart = bytes.size() - 8 - 500;
    // The copy keeps everything but the read function, so the archive looks intact until its data
    // is asked for.
    ArchiveSource failing = whole;
    failing.read = [&whole, dataStart](std::uint64_t offset, std::uint8_t* out, std::size_t size) {
        // Overlap test on half-open ranges. A read that ends exactly at dataStart, or starts at
        // the end header, still goes through, so the member is found and just the read of its data
        // fails.
        if (offset < dataStart + 500 && offset + size > dataStart) return false;
        return whole.read(offset, out, size);
    };
    std::vector<std::uint8_t> out{1};
    EXPECT_EQ(extractArchiveMember(failing, "m.bin", "", out), ArchiveError::CannotOpen);
    EXPECT_TRUE(out.empty());
    // A source made without a read function must be reported as CannotOpen, not called.
    EXPECT_EQ(extractArchiveMember(ArchiveSource{}, "m.bin", "", out), ArchiveError::CannotOpen);
    std::vector<ArchiveMemberInfo> listed;
    EXPECT_EQ(listArchiveMembers(ArchiveSource{}, "", listed), ArchiveError::CannotOpen);
    // Reading through the intact source still works after the failures, and it fills the vector
    // they had emptied.
    EXPECT_EQ(extractArchiveMember(whole, "m.bin", "", out), ArchiveError::None);
    EXPECT_EQ(out.size(), 500u);
}

TEST(Blake2sp, MatchesSevenZip) {
    test::ScopedWorkDir dir;
    // Lengths around the edges of the tree hash: 64 is one BLAKE2s block and 512 is one block for
    // each of the 8 leaves. Zero checks empty input, and 100001 ends partway through a block.
    for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 511u, 512u, 513u, 4096u, 100001u}) {
        const std::string data = pseudoRandom(size, static_cast<std::uint32_t>(size));
        writeBytes("in.bin", data);
        std::string log;
        ASSERT_EQ(run("7z h -scrcBLAKE2sp in.bin", &log), 0) << log;
        const auto digest = rar5::blake2sp(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        char hex[65];
        // Each call writes two digits and a terminator, and the next call overwrites that
        // terminator. The last one lands at index 64, which is why the buffer holds 65.
        for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_NE(log.find(std::string("BLAKE2sp for data:") ), std::string::npos) << log;
        EXPECT_NE(log.find(hex), std::string::npos) << "size " << size << "\n" << log;
    }
}

}  // namespace
}  // namespace kelm
