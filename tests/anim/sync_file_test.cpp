/*
 * Exercises saving a ControllerSet as a sync file and reading it back, mostly through
 * writeSyncFile and readSyncFile, with walkSyncFile and the size functions also called directly.
 * Input files are built field by field with SyncBytes or written by a set, and results are
 * compared as snapshots, file bytes or file sizes. Two rules run through the failure tests: a
 * refused read leaves the set equal to the snapshot taken before it, and a refused write leaves
 * what was at the path. The fixture collects debug text, which grows through a test unless
 * cleared, so that refusals can be checked for their reason.
 */
#include "anim/sync_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "anim/controller_set.h"
#include "platform/debug_output.h"
#include "archive/protected_access.h"
#include "tests/anim/sync_bytes.h"
#include "tests/support/data_archive.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::snapshot;
using test::SyncBytes;

// Shared fixture: a work folder for the relative paths used below, and a listener that appends
// debug output to one string.
class SyncFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener captures this, so it must not outlive the fixture; TearDown takes it out
        // before the object is destroyed.
        setDebugOutputListener([this](const char* text) { debug += text; });
    }
    void TearDown() override { setDebugOutputListener(nullptr); }

    // Debug text other than the protected-access lines.
    std::string syncDebug() const {
        // Splits the collected text at newlines and drops lines that start with the
        // protected-access prefix. Each line kept ends in a newline even if the source text did
        // not, so counting newlines in the result counts lines.
        std::string out;
        std::size_t start = 0;
        while (start < debug.size()) {
            std::size_t end = debug.find('\n', start);
            if (end == std::string::npos) end = debug.size();
            const std::string line = debug.substr(start, end - start);
            if (line.rfind("Protected Access: ", 0) != 0) out += line + "\n";
            // For a last line without a newline, end is debug.size(), so start moves one past it
            // and the loop ends.
            start = end + 1;
        }
        return out;
    }

    test::ScopedWorkDir dir;
    std::string debug;
};

// A set with a bit of everything, used as the "before" state of failed reads.
void fillSample(ControllerSet& set) {
    Controller& a = set.find("Postprocessor: blur factor");
    a.addKey(0.0f, 0.0f);
    a.addKey(1.0f, 0.5f);
    a.addKey(3.0f, 0.25f);
    a.setSegmentMode(0, smoothstep, valval);
    a.setSegmentMode(1, 9, 12);  // unknown codes travel as they are
    // A controller without keys, written as a record with key count 0. The damage case
    // secondRecordBad uses the same name, so applying its first record would show up as an added
    // key.
    set.find("Empty");
    // Names are handled as bytes: this one holds a two-byte UTF-8 letter and a control byte, 16
    // bytes in all, or 17 with the zero byte.
    Controller& b = set.find("Stars: speed \xC3\xA9\x01");
    b.addKey(-2.0f, 1.5f);
    b.addKey(10.0f, -1.0f);
    b.setSegmentMode(0, minexponential, oneone);
    // Evaluating sets the controller's value, which the file does not hold, so snapshots can also
    // show whether a failed read disturbed it.
    b.evaluate(0.0f);
}

// 81 bytes: 4 for the controller count, 54 for "first" (4 + 6 + 4 + 8 + 2 * 16) and 23 for
// "second" (4 + 7 + 4 + 8). The truncation and archive tests cut this image, so its layout matters
// to them.
std::string sampleFileBytes() {
    return SyncBytes{}
        .u32(2)
        .name("first")
        .u32(3)
        .key(0.0f, 0.1f)
        .key(1.0f, 0.2f, exponential, valone)
        .key(2.0f, 0.3f, smoothstep, zeroval)
        .name("second")
        .u32(1)
        .key(4.0f, 0.9f)
        .bytes;
}

// The four bytes are a controller count of 0. Since reading merges, a file with no records removes
// nothing from a filled set.
TEST_F(SyncFile, EmptySetWritesFourZeroBytesAndReadingThemChangesNothing) {
    ControllerSet empty;
    ASSERT_TRUE(empty.writeSyncFile("data/demosynch.dat"));
    EXPECT_EQ(dir.read("data/demosynch.dat"), std::string(4, '\0'));

    ControllerSet set;
    fillSample(set);
    const auto before = snapshot(set);
    EXPECT_TRUE(set.readSyncFile("data/demosynch.dat"));
    EXPECT_EQ(snapshot(set), before);
}

// Expected offsets: count at 0, name length at 4, name at 8, its zero byte at 34, key count at 35,
// first key at 39, second key at 47. The name length 27 is the 26 letters plus the zero byte.
TEST_F(SyncFile, WritesTheDocumentedLayoutByteForByte) {
    ControllerSet set;
    Controller& c = set.find("Postprocessor: blur factor");
    c.addKey(0.0f, 0.0f);
    c.addKey(1.0f, 0.5f);
    c.setSegmentMode(0, smoothstep, valval);
    ASSERT_TRUE(set.writeSyncFile("data/demosynch.dat"));

    const std::string expected = SyncBytes{}
                                     .u32(1)
                                     .u32(27)
                                     .raw("Postprocessor: blur factor")
                                     .raw(std::string(1, '\0'))
                                     .u32(2)
                                     .key(0.0f, 0.0f)
                                     .key(1.0f, 0.5f, 2, 1)
                                     .bytes;
    ASSERT_EQ(expected.size(), 63u);
    EXPECT_EQ(dir.read("data/demosynch.dat"), expected);
    // Spot-check little-endian encoding of 0.5f (0x3F000000) at its offset.
    const std::string bytes = dir.read("data/demosynch.dat");
    // The second key starts at 47 with its time, so its value is at 51. The explicit length 4 is
    // needed because a plain literal would end at the first zero byte.
    EXPECT_EQ(bytes.substr(51, 4), std::string("\x00\x00\x00\x3F", 4));
}

TEST_F(SyncFile, WriteThenReadGivesTheSameSetAndKeepsTheFile) {
    ControllerSet set;
    fillSample(set);
    ASSERT_TRUE(set.writeSyncFile("data/demosynch.dat"));

    ControllerSet back;
    ASSERT_TRUE(back.readSyncFile("data/demosynch.dat"));
    auto expected = snapshot(set);
    for (auto& c : expected) c.value = 0.0f;  // values are not stored
    EXPECT_EQ(snapshot(back), expected);
    EXPECT_TRUE(std::filesystem::is_regular_file("data/demosynch.dat"));
    // Nothing left beside the file by the atomic write.
    int entries = 0;
    // The cast to void only silences the unused variable warning; the comma expression then counts
    // the entry.
    for (const auto& e : std::filesystem::directory_iterator("data")) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(syncDebug(), "");
}

// The new file is 14 bytes (4 + 4 + 2 + 4) against 1000 old ones, so any remainder of the old
// contents would make the comparison fail.
TEST_F(SyncFile, WriteReplacesAnExistingFile) {
    dir.write("data/demosynch.dat", std::string(1000, 'x'));
    ControllerSet set;
    set.find("a");
    ASSERT_TRUE(set.writeSyncFile("data/demosynch.dat"));
    EXPECT_EQ(dir.read("data/demosynch.dat"), SyncBytes{}.u32(1).name("a").u32(0).bytes);
}

TEST_F(SyncFile, OutOfOrderKeysComeBackSortedThroughAddKey) {
    dir.write("data/s.dat", SyncBytes{}
                                .u32(1)
                                .name("c")
                                .u32(3)
                                .key(0.0f, 0.0f)
                                .key(2.0f, 0.2f, exponential, oneone)
                                .key(1.0f, 0.1f, smoothstep, valone)
                                .bytes);
    ControllerSet set;
    ASSERT_TRUE(set.readSyncFile("data/s.dat"));
    const auto got = snapshot(set);
    ASSERT_EQ(got.size(), 1u);
    // The key at 1 s is inserted between the others with a copy of segment 0, then
    // its stored mode lands on segment 1.
    const std::vector<test::KeySnapshot> keys = {
        {0.0f, 0.0f, 0, 0}, {1.0f, 0.1f, exponential, oneone}, {2.0f, 0.2f, smoothstep, valone}};
    EXPECT_EQ(got[0].keys, keys);
}

// A stored mode goes to the segment numbered by the key's place in the file, less one, not by its
// place in the curve. The third key repeats 1 s and is dropped, and its mode aims at segment 1,
// which does not exist yet. The fourth key then creates segment 1 with the default mode, while its
// own codes aim at segment 2, which never exists.
TEST_F(SyncFile, RepeatedTimeIsDroppedAndLaterModesDoNotApply) {
    dir.write("data/s.dat", SyncBytes{}
                                .u32(1)
                                .name("c")
                                .u32(4)
                                .key(0.0f, 0.1f)
                                .key(1.0f, 0.2f, smoothstep, valone)
                                .key(1.0f, 0.9f, exponential, oneone)
                                .key(2.0f, 0.3f, minexponential, zeroval)
                                .bytes);
    ControllerSet set;
    ASSERT_TRUE(set.readSyncFile("data/s.dat"));
    const auto got = snapshot(set);
    const std::vector<test::KeySnapshot> keys = {
        {0.0f, 0.1f, 0, 0}, {1.0f, 0.2f, smoothstep, valone}, {2.0f, 0.3f, linear, valval}};
    EXPECT_EQ(got[0].keys, keys);
    EXPECT_EQ(got[0].segments, 2u);
}

// A code of 0 leaves that half of the mode alone, and the two halves are treated separately: the
// last key stores shape 0 with valone and ends up as linear with valone.
TEST_F(SyncFile, StoredZeroCodesKeepTheDefaultMode) {
    dir.write("data/s.dat", SyncBytes{}
                                .u32(1)
                                .name("c")
                                .u32(3)
                                .key(0.0f, 0.1f)
                                .key(1.0f, 0.2f, 0, 0)
                                .key(2.0f, 0.3f, 0, valone)
                                .bytes);
    ControllerSet set;
    ASSERT_TRUE(set.readSyncFile("data/s.dat"));
    const auto got = snapshot(set);
    EXPECT_EQ(got[0].keys[1], (test::KeySnapshot{1.0f, 0.2f, linear, valval}));
    EXPECT_EQ(got[0].keys[2], (test::KeySnapshot{2.0f, 0.3f, linear, valone}));
}

// The stored length says how many bytes to step over, while the name stops at the first zero byte
// within them. So length 6 with "ab", zero, "cd", zero gives "ab", and the next record still
// starts after all six bytes. Without a zero byte the whole field is the name.
TEST_F(SyncFile, NamesAreTheBytesBeforeTheFirstZero) {
    std::string longest(511, 'n');
    dir.write("data/s.dat", SyncBytes{}
                                .u32(3)
                                .u32(6)
                                .raw(std::string("ab\0cd\0", 6))
                                .u32(0)
                                .u32(3)
                                .raw("xyz")  // no zero byte at all
                                .u32(0)
                                .name(longest)  // length 512, the most a reader holds
                                .u32(0)
                                .bytes);
    ControllerSet set;
    ASSERT_TRUE(set.readSyncFile("data/s.dat"));
    ASSERT_EQ(set.count(), 3u);
    EXPECT_EQ(set.nameAt(0), "ab");
    EXPECT_EQ(set.nameAt(1), "xyz");
    EXPECT_EQ(set.nameAt(2), longest);
}

// Matching goes by name. A controller named in the file has its keys replaced, one that is not
// named keeps its own, and references taken before the read must still refer to the same objects
// afterwards.
TEST_F(SyncFile, ReadMergesIntoTheSetKeepingIdentities) {
    ControllerSet set;
    Controller& second = set.find("second");
    Controller& keep = set.find("keep");
    Controller& first = set.find("first");
    first.addKey(7.0f, 0.7f);
    first.addKey(8.0f, 0.8f);
    first.addKey(9.0f, 0.9f);
    keep.addKey(5.0f, 0.5f);
    // Gives "first" an evaluated value before the read, so the check for 0.0f further down also
    // covers the reset of the value, not just the keys.
    first.evaluate(8.5f);

    dir.write("data/s.dat", sampleFileBytes());
    ASSERT_TRUE(set.readSyncFile("data/s.dat"));
    ASSERT_EQ(set.count(), 3u);
    EXPECT_EQ(&set.find("first"), &first);
    EXPECT_EQ(&set.find("second"), &second);
    EXPECT_EQ(set.nameAt(0), "second");  // set order stays, file order does not matter

    const std::vector<test::KeySnapshot> firstKeys = {
        {0.0f, 0.1f, 0, 0}, {1.0f, 0.2f, exponential, valone}, {2.0f, 0.3f, smoothstep, zeroval}};
    const auto got = snapshot(set);
    EXPECT_EQ(got[2].keys, firstKeys);  // replaced, not added to
    EXPECT_EQ(got[2].value, 0.0f);
    EXPECT_EQ(got[0].keys, (std::vector<test::KeySnapshot>{{4.0f, 0.9f, 0, 0}}));
    EXPECT_EQ(got[1].keys, (std::vector<test::KeySnapshot>{{5.0f, 0.5f, 0, 0}}));  // not in the file
}

// Names unknown to the set are appended in file order, and a later find appends after them, which
// is also the order the writer uses.
TEST_F(SyncFile, NewControllersFromTheFileAndLaterLookupsAreAppendedInOrder) {
    dir.write("data/s.dat", sampleFileBytes());
    ControllerSet set;
    set.find("old");
    ASSERT_TRUE(set.readSyncFile("data/s.dat"));
    set.find("late");
    ASSERT_EQ(set.count(), 4u);
    EXPECT_EQ(set.nameAt(0), "old");
    EXPECT_EQ(set.nameAt(1), "first");
    EXPECT_EQ(set.nameAt(2), "second");
    EXPECT_EQ(set.nameAt(3), "late");

    ASSERT_TRUE(set.writeSyncFile("data/out.dat"));
    const std::string written = dir.read("data/out.dat");
    // The last record must be "late" alone: 4 bytes of length, 5 of name with its zero byte and 4
    // of key count, 13 in all, with nothing after it.
    const std::string tail = SyncBytes{}.name("late").u32(0).bytes;
    ASSERT_GE(written.size(), tail.size());
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
}

using test::writeDataArchive;

// With no file on disk the read takes the archive's copy, which must be gone from the disk once
// the read returns.
TEST_F(SyncFile, ArchivedCopyIsReadAndDeletedAfterwards) {
    writeDataArchive({{"data/demosynch.dat", sampleFileBytes()}});
    ControllerSet set;
    ASSERT_TRUE(set.readSyncFile("data/demosynch.dat"));
    ASSERT_EQ(set.count(), 2u);
    EXPECT_EQ(set.nameAt(0), "first");
    EXPECT_EQ(set.controllerAt(0)->keyCount(), 3u);
    EXPECT_FALSE(std::filesystem::exists("data/demosynch.dat"));
    EXPECT_NE(debug.find("Protected Access: data/demosynch.dat --- VALID"), std::string::npos);
}

// Twenty bytes reach through the count, the name "first" and the key count (18 bytes) and stop 2
// bytes into the first key. The parse fails, yet the unpacked copy has to be removed just as after
// a good read.
TEST_F(SyncFile, DamagedArchivedCopyIsRejectedAndStillDeleted) {
    writeDataArchive({{"data/demosynch.dat", sampleFileBytes().substr(0, 20)}});
    ControllerSet set;
    EXPECT_FALSE(set.readSyncFile("data/demosynch.dat"));
    EXPECT_EQ(set.count(), 0u);
    EXPECT_FALSE(std::filesystem::exists("data/demosynch.dat"));
    EXPECT_NE(syncDebug().find("Sync file data/demosynch.dat: "), std::string::npos);
}

// The two sources differ in content, one controller against two, so the count and name show which
// was read. A file that was already on disk belongs to the user of the set and must not be deleted
// like an unpacked copy.
TEST_F(SyncFile, FileOnDiskWinsOverTheArchiveAndStays) {
    writeDataArchive({{"data/demosynch.dat", sampleFileBytes()}});
    const std::string own = SyncBytes{}.u32(1).name("authored").u32(1).key(2.0f, 0.5f).bytes;
    dir.write("data/demosynch.dat", own);
    ControllerSet set;
    ASSERT_TRUE(set.readSyncFile("data/demosynch.dat"));
    ASSERT_EQ(set.count(), 1u);
    EXPECT_EQ(set.nameAt(0), "authored");
    EXPECT_EQ(dir.read("data/demosynch.dat"), own);
}

// Nothing was opened here, so the reason appears on a protected-access line; the test therefore
// searches debug itself, since syncDebug would filter that line out.
TEST_F(SyncFile, MissingFileReturnsFalseAndChangesNothing) {
    ControllerSet set;
    fillSample(set);
    const auto before = snapshot(set);
    EXPECT_FALSE(set.readSyncFile("data/nothing.dat"));
    EXPECT_EQ(snapshot(set), before);
    EXPECT_NE(debug.find("Protected Access: data/nothing.dat --- ERROR"), std::string::npos);
}

// One byte over the bound is the smallest size refused; a file of exactly kSyncFileMaxBytes is
// read in the size bound test further down.
TEST_F(SyncFile, OversizedFileIsRefusedUnread) {
    // Sparse, so the test costs no disk; a valid start shows the size alone decides.
    dir.write("data/big.dat", sampleFileBytes());
    std::filesystem::resize_file("data/big.dat", kSyncFileMaxBytes + 1);
    ControllerSet set;
    fillSample(set);
    const auto before = snapshot(set);
    EXPECT_FALSE(set.readSyncFile("data/big.dat"));
    EXPECT_EQ(snapshot(set), before);
    EXPECT_NE(syncDebug().find("Sync file data/big.dat: larger than " + std::to_string(kSyncFileMaxBytes) + " bytes"),
              std::string::npos);
}

// Cuts the 81-byte sample at lengths 0 to 80, so the end falls once at each possible place, inside
// a field or between two. A cut after the first record is complete, such as at 58, must still
// leave that record unapplied.
TEST_F(SyncFile, EveryTruncationIsRejectedWithoutTouchingTheSet) {
    const std::string full = sampleFileBytes();
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        dir.write("data/cut.dat", full.substr(0, length));
        ControllerSet set;
        fillSample(set);
        const auto before = snapshot(set);
        // Text from earlier rounds would otherwise still be there and break the check for exactly
        // one line.
        debug.clear();
        EXPECT_FALSE(set.readSyncFile("data/cut.dat"));
        EXPECT_EQ(snapshot(set), before);
        const std::string line = syncDebug();
        EXPECT_EQ(line.rfind("Sync file data/cut.dat: ", 0), 0u) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    }
    // Reading the uncut bytes shows that the failures above came from the cutting and not from the
    // sample.
    dir.write("data/cut.dat", full);
    ControllerSet set;
    EXPECT_TRUE(set.readSyncFile("data/cut.dat"));
}

// One controller "a" with n keys stored in falling time order.
std::string manyKeys(std::uint32_t n) {
    // Key j has time n - j, so with n = 3 the stored times are 3, 2, 1. The first key is written
    // without a mode, as the format requires.
    SyncBytes b;
    b.u32(1).name("a").u32(n);
    for (std::uint32_t j = 0; j < n; ++j) {
        const float t = static_cast<float>(n - j);
        if (j == 0)
            b.key(t, 0.5f);
        else
            b.key(t, 0.5f, linear, valval);
    }
    return b.bytes;
}

// One damaged image and the text its refusal must contain. The label becomes part of the test
// name, so it has to be unique and made of letters, digits or underscores; bytes is a std::string
// because the images contain zero bytes.
struct DamageCase {
    const char* label;
    std::string bytes;
    const char* problem;  // part of the debug line
};

// Adds GetParam to the same work folder and listener, without turning the plain SyncFile tests
// into parameterised ones.
class SyncFileDamage : public SyncFile, public ::testing::WithParamInterface<DamageCase> {};

// Besides the reason, the debug text has to name the file, so that a message can be traced to its
// source.
TEST_P(SyncFileDamage, IsRejectedWithAReasonAndTheSetUnchanged) {
    dir.write("data/bad.dat", GetParam().bytes);
    ControllerSet set;
    fillSample(set);
    const auto before = snapshot(set);
    EXPECT_FALSE(set.readSyncFile("data/bad.dat"));
    EXPECT_EQ(snapshot(set), before);
    EXPECT_NE(syncDebug().find(GetParam().problem), std::string::npos) << syncDebug();
    EXPECT_NE(syncDebug().find("data/bad.dat"), std::string::npos);
}

// Several expected texts end in a space after the number, so that 513 cannot match the start of a
// longer number. The huge counts and lengths are 0xFFFFFFFF, far beyond what the few bytes after
// them could hold. In keyCountOneShort the record claims 3 keys but holds 8 + 16 bytes, enough for
// only two.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncFileDamage,
    ::testing::Values(
        DamageCase{"empty", "", "ends early"},
        DamageCase{"nameLengthZero", SyncBytes{}.u32(1).u32(0).u32(0).u32(0).bytes, "name length 0 "},
        DamageCase{"nameLength513", SyncBytes{}.u32(1).u32(513).raw(std::string(513, 'a')).u32(0).bytes,
                   "name length 513 "},
        // Read back it would be a name the writer refuses, so the set could not be saved again.
        DamageCase{"nameWithoutZeroIn512", SyncBytes{}.u32(1).u32(512).raw(std::string(512, 'a')).u32(0).bytes,
                   "name of controller record 0 is longer than 511 bytes"},
        DamageCase{"nameLengthHuge", SyncBytes{}.u32(1).u32(0xFFFFFFFFu).u32(0).u32(0).bytes,
                   "name length 4294967295 "},
        DamageCase{"hugeControllerCount", SyncBytes{}.u32(0xFFFFFFFFu).name("a").u32(0).bytes,
                   "controller count 4294967295"},
        DamageCase{"hugeKeyCount", SyncBytes{}.u32(1).name("a").u32(0xFFFFFFFFu).key(0.0f, 0.0f).bytes,
                   "key count 4294967295"},
        DamageCase{"keyCountOneShort",
                   SyncBytes{}.u32(1).name("a").u32(3).key(0.0f, 0.0f).key(1.0f, 0.0f, 1, 1).bytes, "key count 3"},
        // The second record is damaged: the first must not have been applied either.
        DamageCase{"secondRecordBad",
                   SyncBytes{}.u32(2).name("Empty").u32(1).key(0.0f, 1.0f).u32(600).raw(std::string(600, 'b')).u32(0).bytes,
                   "name length 600 of controller record 1"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

TEST_F(SyncFile, FailedWriteToADirectoryLeavesItAndSaysSo) {
    ControllerSet set;
    fillSample(set);
    // The target path itself becomes a folder, and one that is not empty; checking for inner
    // afterwards shows that its contents were left alone.
    std::filesystem::create_directories("data/demosynch.dat/inner");
    EXPECT_FALSE(set.writeSyncFile("data/demosynch.dat"));
    EXPECT_TRUE(std::filesystem::is_directory("data/demosynch.dat/inner"));
    EXPECT_NE(syncDebug().find("Sync file data/demosynch.dat: not written, a folder, not a regular file; refused"),
              std::string::npos)
        << syncDebug();
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator("data")) (void)e, ++entries;
    // The single entry is the demosynch.dat folder.
    EXPECT_EQ(entries, 1);  // no temporary left behind
}

TEST_F(SyncFile, AControllerWithManyKeysStoredFallingIsReadSorted) {
    // Past the 16,384 keys this reader once refused, in the slowest order for
    // insertion one by one; every controller of the file is read with it.
    const std::uint32_t n = 16385;
    std::string bytes = manyKeys(n);
    // The controller count is stored low byte first, so changing the first byte from 1 to 2 is
    // enough to announce the record appended next.
    bytes[0] = 2;  // a second controller follows
    bytes += SyncBytes{}.name("b").u32(1).key(3.0f, 0.25f).bytes;
    dir.write("data/many.dat", bytes);
    ControllerSet set;
    ASSERT_TRUE(set.readSyncFile("data/many.dat"));
    Controller& a = set.find("a");
    ASSERT_EQ(a.keyCount(), n);
    // The file holds times 16385 down to 1, so after sorting key i has time i + 1.
    for (unsigned i = 0; i < n; ++i) ASSERT_EQ(a.keyTime(i), static_cast<float>(i + 1)) << i;
    EXPECT_EQ(a.segmentCount(), n - 1);
    EXPECT_EQ(set.find("b").keyCount(), 1u);
    ASSERT_TRUE(set.writeSyncFile("data/demosynch.dat"));
    // Equal sizes mean that no key or record was lost: sorting changes the order of the keys but
    // not the bytes they take.
    EXPECT_EQ(std::filesystem::file_size("data/demosynch.dat"), bytes.size());
}

// One controller with an 11-byte name and `keys` keys in rising time: 16
// bytes a key, and 16 for the count, the name with its length and zero byte,
// the key count and the first key's missing mode together; so 1,048,575 keys
// make a file of exactly the bound.
void fillToTheBound(ControllerSet& set, std::uint32_t keys) {
    Controller& c = set.find("abcdefghijk");
    // Whole numbers in this range are exact as floats, so the times are all distinct. A repeated
    // time would be dropped and the file would fall short of the bound.
    for (std::uint32_t i = 0; i < keys; ++i) c.addKey(static_cast<float>(i), 0.5f);
}

// Checks both sides of the limit, with the reader and writer agreeing on it: whatever the writer
// accepts at the bound must also be readable.
TEST_F(SyncFile, ASetAtTheSizeBoundIsSavedAndReadBackAndOneKeyMoreIsNotWritten) {
    constexpr std::uint32_t kAtTheBound = 1048575;
    ControllerSet set;
    fillToTheBound(set, kAtTheBound);
    EXPECT_EQ(syncFileBytes(set), kSyncFileMaxBytes);
    ASSERT_TRUE(set.writeSyncFile("data/demosynch.dat"));
    EXPECT_EQ(std::filesystem::file_size("data/demosynch.dat"), kSyncFileMaxBytes);
    ControllerSet back;
    ASSERT_TRUE(back.readSyncFile("data/demosynch.dat"));
    EXPECT_EQ(back.find("abcdefghijk").keyCount(), kAtTheBound);

    // 2e7 is later than the last time, 1048574, so the key is appended rather than dropped as a
    // repeat, and adds 16 bytes: 16777216 + 16 = 16777232.
    set.find("abcdefghijk").addKey(2e7f, 0.5f);
    EXPECT_EQ(syncFileBytes(set), kSyncFileMaxBytes + 16);
    EXPECT_FALSE(set.writeSyncFile("data/demosynch.dat"));
    EXPECT_NE(syncDebug().find("Sync file data/demosynch.dat: not written, the controllers take 16777232 bytes, more "
                               "than the 16777216 a sync file may hold"),
              std::string::npos)
        << syncDebug();
    EXPECT_EQ(std::filesystem::file_size("data/demosynch.dat"), kSyncFileMaxBytes) << "the last good file stays";
}

// syncFileBytes has to match the writer exactly, because the size limit is stated in terms of it;
// the same 142 is therefore checked against the file on disk.
TEST_F(SyncFile, TheSizeOfASetIsWhatTheWriterWrites) {
    ControllerSet set;
    EXPECT_EQ(syncFileBytes(set), 4u);
    fillSample(set);
    // 4 + (4 + 27 + 4 + 8 + 2 * 16) + (4 + 6 + 4) + (4 + 17 + 4 + 8 + 16)
    EXPECT_EQ(syncFileBytes(set), 142u);
    ASSERT_TRUE(set.writeSyncFile("data/demosynch.dat"));
    EXPECT_EQ(std::filesystem::file_size("data/demosynch.dat"), 142u);
    // The first argument is the number of the key to start from, the second how many keys to
    // count. Starting at 0, three keys take 8 + 16 + 16 = 40, as the first has no mode; starting
    // at 2, all three have one and take 48.
    EXPECT_EQ(syncFileBytesOfKeys(0, 0), 0u);
    EXPECT_EQ(syncFileBytesOfKeys(0, 1), 8u);
    EXPECT_EQ(syncFileBytesOfKeys(0, 3), 40u);
    EXPECT_EQ(syncFileBytesOfKeys(2, 3), 48u);
}

// Tries three causes of failure: a folder that does not exist, no room for the temporary's name,
// and a folder without write permission.
TEST_F(SyncFile, FailedWriteLeavesTheOldFileIntact) {
    ControllerSet set;
    fillSample(set);

    // Missing folder.
    EXPECT_FALSE(set.writeSyncFile("nowhere/demosynch.dat"));
    EXPECT_FALSE(std::filesystem::exists("nowhere"));

    // A name at the file-name limit leaves no room for the temporary beside it,
    // so the write fails after the old file has been found in place.
    const std::string longName = "editor/" + std::string(255, 'k');
    dir.write(longName, "old contents");
    EXPECT_FALSE(set.writeSyncFile(longName));
    EXPECT_EQ(dir.read(longName), "old contents");

    if (geteuid() != 0) {  // root writes anywhere
        dir.write("editor/demosynch.dat", "old contents");
        // Without write permission on the folder no temporary can be created in it, even though
        // the old file could still be opened.
        ASSERT_EQ(chmod("editor", 0555), 0);
        EXPECT_FALSE(set.writeSyncFile("editor/demosynch.dat"));
        // Gives the permission back so that the folder can be cleared later. The check before it
        // is an EXPECT, not an ASSERT, so a failure there does not skip this line.
        chmod("editor", 0755);
        EXPECT_EQ(dir.read("editor/demosynch.dat"), "old contents");
    }
}

// With its zero byte a name of 511 takes 512 bytes, the longest the reader accepts, while one of
// 512 would need 513. The second write is refused as a whole, so the file read back is the one
// from the first write, with a single controller.
TEST_F(SyncFile, NameTooLongToReadBackIsNotWritten) {
    dir.write("data/demosynch.dat", "old contents");
    ControllerSet set;
    set.find(std::string(511, 'a'));
    ASSERT_TRUE(set.writeSyncFile("data/demosynch.dat"));
    set.find(std::string(512, 'b'));
    EXPECT_FALSE(set.writeSyncFile("data/demosynch.dat"));
    ControllerSet back;
    ASSERT_TRUE(back.readSyncFile("data/demosynch.dat"));
    EXPECT_EQ(back.count(), 1u);
}

// The walk needs no ControllerSet: it takes the bytes and calls the visitor in file order,
// beginRecord before the keys of that record.
TEST_F(SyncFile, WalkReportsEveryKeyToAVisitor) {
    struct Log : SyncFileVisitor {
        std::string text;
        void beginRecord(const std::string& name) override { text += "[" + name + "]"; }
        void key(std::uint32_t j, float t, float, std::uint32_t s, std::uint32_t e) override {
            // Logs the key's number, its time and then both codes side by side. Converting the
            // time to int loses nothing, as the sample uses whole seconds.
            text += std::to_string(j) + ":" + std::to_string(int(t)) + ":" + std::to_string(s) + std::to_string(e) + " ";
        }
    } log;
    const std::string bytes = sampleFileBytes();
    std::string problem;
    ASSERT_TRUE(walkSyncFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &log, problem));
    // "1:1:33" is key 1 at 1 s with exponential and valone, both 3. A first key stores no mode and
    // is reported with codes 0 and 0, and numbering starts again at 0 in each record.
    EXPECT_EQ(log.text, "[first]0:0:00 1:1:33 2:2:24 [second]0:4:00 ");
}

}  // namespace
}  // namespace kelm
