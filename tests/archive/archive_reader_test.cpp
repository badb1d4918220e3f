// The reader against real archives made by the RAR tool.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/rar5_crypto.h"
#include "tests/support/case_name.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::fixturePath;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, which the caller's size check catches.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One extraction and its expected outcome. An empty password stands for none given, content is
// null where only the size is compared, and size plays no part when an error is expected.
struct FixtureCase {
    const char* archive;
    const char* member;
    const char* password;
    ArchiveError expected;
    std::size_t size;       // checked on success
    const char* content;    // checked on success when set
};

class FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, BehavesAsDocumented) {
    KELM_REQUIRE_SHARED_FIXTURES();
    const FixtureCase& c = GetParam();
    // Starts with stale bytes, so the emptiness check below proves that a failure clears the
    // vector instead of leaving it untouched.
    std::vector<std::uint8_t> out{1, 2, 3};
    const ArchiveError error = extractArchiveMember(fixturePath(std::string("rar/") + c.archive), c.member,
                                                    c.password, out);
    EXPECT_EQ(error, c.expected) << c.archive << " " << c.member << ": " << archiveErrorText(error);
    if (c.expected == ArchiveError::None) {
        EXPECT_EQ(out.size(), c.size);
        if (c.content) {
            EXPECT_EQ(asText(out), c.content);
        }
    } else {
        EXPECT_TRUE(out.empty()) << "a failed extraction must hand back no bytes";
    }
}

// The rows cover name lookup that ignores the case of ASCII letters, links that yield their
// target's bytes, and refusals with their codes. An empty password on an encrypted member counts
// as a wrong one, yet c.txt in rar5_encrypted.rar opens without any. A compressed member is
// refused even with the right password, and the damaged archive gives DamagedHeader with a
// password or without.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureTest,
    ::testing::Values(
        FixtureCase{"rar5_stored.rar", "helloworld.txt", "", ArchiveError::None, 29, "hello libarchive test suite!\n"},
        FixtureCase{"rar5_stored.rar", "HelloWorld.TXT", "", ArchiveError::None, 29, "hello libarchive test suite!\n"},
        FixtureCase{"rar5_stored.rar", "missing.txt", "", ArchiveError::MemberNotFound, 0, nullptr},
        FixtureCase{"rar5_stored_manyfiles.rar", "make_uue.tcl", "", ArchiveError::None, 405, nullptr},
        FixtureCase{"rar5_stored_manyfiles.rar", "CEBULA.txt", "", ArchiveError::None, 814, nullptr},
        FixtureCase{"rar5_stored_manyfiles.rar", "Test.Bin", "", ArchiveError::None, 1200, nullptr},
        FixtureCase{"rar5_unicode.rar", "\xF0\x9F\x91\x8B\xF0\x9F\x8C\x8E.txt", "", ArchiveError::None, 13,
                    "Hello, world!"},
        // A hard link and a symbolic link to the member above.
        FixtureCase{"rar5_unicode.rar", "\xE2\x92\xBD\xE2\x93\x90\xE2\x93\xA1\xE2\x93\x93 "
                                        "\xE2\x93\x81\xE2\x93\x98\xE2\x93\x9D\xE2\x93\x9A.txt",
                    "", ArchiveError::None, 13, "Hello, world!"},
        FixtureCase{"rar5_unicode.rar", "\xF0\x9D\x92\xAE\xF0\x9D\x93\x8E\xF0\x9D\x93\x82\xF0\x9D\x92\xB7"
                                        "\xF0\x9D\x91\x9C\xF0\x9D\x93\x81\xF0\x9D\x92\xBE\xF0\x9D\x92\xB8 "
                                        "\xF0\x9D\x90\xBF\xF0\x9D\x92\xBE\xF0\x9D\x93\x83\xF0\x9D\x93\x80.txt",
                    "", ArchiveError::None, 13, "Hello, world!"},
        FixtureCase{"rarfile_rar5-psw.rar", "stest2.txt", "password", ArchiveError::None, 2048, nullptr},
        FixtureCase{"rarfile_rar5-psw.rar", "stest1.txt", "password", ArchiveError::CompressedMember, 0, nullptr},
        FixtureCase{"rarfile_rar5-psw.rar", "stest2.txt", "passwore", ArchiveError::WrongPassword, 0, nullptr},
        FixtureCase{"rarfile_rar5-psw.rar", "stest2.txt", "", ArchiveError::WrongPassword, 0, nullptr},
        FixtureCase{"rarfile_rar5-hpsw.rar", "stest2.txt", "password", ArchiveError::None, 2048, nullptr},
        FixtureCase{"rarfile_rar5-hpsw.rar", "STEST1.TXT", "password", ArchiveError::CompressedMember, 0, nullptr},
        FixtureCase{"rarfile_rar5-hpsw.rar", "stest2.txt", "wrong", ArchiveError::WrongPassword, 0, nullptr},
        FixtureCase{"rarfile_rar5-hpsw.rar", "stest2.txt", "", ArchiveError::WrongPassword, 0, nullptr},
        FixtureCase{"rar5_encrypted.rar", "a.txt", "password", ArchiveError::None, 18, "This is from a.txt"},
        FixtureCase{"rar5_encrypted.rar", "c.txt", "", ArchiveError::None, 18, "This is from c.txt"},
        FixtureCase{"rar5_encrypted.rar", "b.txt", "password", ArchiveError::CompressedMember, 0, nullptr},
        FixtureCase{"rar5_encrypted.rar", "d.txt", "password", ArchiveError::CompressedMember, 0, nullptr},
        FixtureCase{"rar5_compressed.rar", "test.bin", "", ArchiveError::CompressedMember, 0, nullptr},
        FixtureCase{"rar5_only_crypt_exfld.rar", "file.txt", "password", ArchiveError::DamagedHeader, 0, nullptr},
        FixtureCase{"rar5_only_crypt_exfld.rar", "file.txt", "", ArchiveError::DamagedHeader, 0, nullptr},
        FixtureCase{"rarfile_stest_plain.txt", "stest2.txt", "password", ArchiveError::NotRar5, 0, nullptr},
        FixtureCase{"no_such_archive.rar", "a.txt", "", ArchiveError::CannotOpen, 0, nullptr}),
    // Several members of one archive share a name but for their letters' case
    // or their non-ASCII letters: the number keeps the names apart.
    [](const auto& i) {
        const FixtureCase& c = i.param;
        std::string archive = c.archive;
        // Drops the extension: rar5_stored.rar becomes rar5_stored. A name without a dot would
        // stay whole, because rfind then gives npos.
        archive = archive.substr(0, archive.rfind('.'));
        // The suffix tells only whether a password is given, not which one, so the rows with
        // "password" and "passwore" differ by their index alone.
        return test::caseName(i.index, "_", archive, "_", c.member, c.password[0] ? "_Password" : "");
    });

TEST(ArchiveReader, EncryptedMemberEqualsThePlainText) {
    KELM_REQUIRE_SHARED_FIXTURES();
    const std::string plain = readText(fixturePath("rar/rarfile_stest_plain.txt"));
    // Stops here if the reference text is absent or cut short, before anything is measured against
    // it.
    ASSERT_EQ(plain.size(), 2048u);
    // The second archive encrypts its headers as well as the data, so the reader has more to
    // decrypt on the way, but both must end in the same plain bytes.
    for (const char* archive : {"rar/rarfile_rar5-psw.rar", "rar/rarfile_rar5-hpsw.rar"}) {
        std::vector<std::uint8_t> out;
        ASSERT_EQ(extractArchiveMember(fixturePath(archive), "stest2.txt", "password", out), ArchiveError::None);
        EXPECT_EQ(asText(out), plain) << archive;
    }
}

TEST(ArchiveReader, StoredManyFilesMatchTheirListedCrcs) {
    KELM_REQUIRE_SHARED_FIXTURES();
    // The bytes, not just the sizes: test.bin is identical in the compressed fixture's listing.
    std::vector<std::uint8_t> out;
    ASSERT_EQ(extractArchiveMember(fixturePath("rar/rar5_stored_manyfiles.rar"), "test.bin", "", out),
              ArchiveError::None);
    std::uint32_t crc = 0;
    // zlib's crc32 computes the same CRC-32 that RAR uses; 0 is its value before any bytes have
    // been added.
    crc = static_cast<std::uint32_t>(::crc32(0, out.data(), static_cast<unsigned>(out.size())));
    EXPECT_EQ(crc, 0x7CCA70CDu);
}

TEST(ArchiveReader, ListsNamesHiddenBehindEncryptedHeadersOnlyWithThePassword) {
    KELM_REQUIRE_SHARED_FIXTURES();
    std::vector<ArchiveMemberInfo> members;
    // With encrypted headers even the names need the password. The listing includes stest1.txt and
    // flags it as compressed, although extracting that member is refused.
    ASSERT_EQ(listArchiveMembers(fixturePath("rar/rarfile_rar5-hpsw.rar"), "password", members), ArchiveError::None);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "stest1.txt");
    EXPECT_TRUE(members[0].compressed);
    EXPECT_TRUE(members[0].encrypted);
    EXPECT_EQ(members[1].name, "stest2.txt");
    EXPECT_FALSE(members[1].compressed);
    EXPECT_EQ(members[1].size, 2048u);

    // members still holds the two entries from above, so this also shows that a failed listing
    // empties it.
    EXPECT_EQ(listArchiveMembers(fixturePath("rar/rarfile_rar5-hpsw.rar"), "nope", members),
              ArchiveError::WrongPassword);
    EXPECT_TRUE(members.empty());
}

TEST(ArchiveReader, ErrorTextsAreDistinctAndNameTheProblem) {
    // The list is kept by hand: a new error code has to be added here, or its text goes unchecked.
    // None is left out because it is no failure.
    const ArchiveError all[] = {ArchiveError::CannotOpen,       ArchiveError::NotRar5,
                                ArchiveError::DamagedHeader,    ArchiveError::WrongPassword,
                                ArchiveError::MemberNotFound,   ArchiveError::CompressedMember,
                                ArchiveError::ChecksumMismatch, ArchiveError::UnsupportedMember};
    std::vector<std::string> texts;
    for (ArchiveError e : all) {
        const std::string text = archiveErrorText(e);
        EXPECT_FALSE(text.empty());
        // Comparing with the earlier texts alone is enough, as it meets each pair once.
        for (const std::string& other : texts) EXPECT_NE(text, other);
        texts.push_back(text);
    }
    EXPECT_EQ(std::string(archiveErrorText(ArchiveError::CompressedMember)), "compressed member not supported");
    EXPECT_EQ(std::string(archiveErrorText(ArchiveError::WrongPassword)), "wrong password");
}

// With 32 bytes of output, PBKDF2 over HMAC-SHA256 has a single block, the XOR of one chain of
// hashes. 80 rounds therefore continue the chain of 64 instead of starting a new one, so a single
// pass can yield all three values.
TEST(ArchiveKeys, FollowOnePbkdf2ChainAtThreeStops) {
    const std::string password = "k3lmPack";
    const std::uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The count is the base-2 logarithm of the rounds: 6 means 1 << 6 = 64.
    const int count = 6;
    const rar5::DerivedKeys keys = rar5::deriveKeysUncached(password, salt, count);
    // The reference: runs each stop from its first round with OpenSSL's own PBKDF2.
    auto pbkdf2 = [&](int rounds) {
        std::array<std::uint8_t, 32> out{};
        PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, sizeof salt, rounds, EVP_sha256(),
                          32, out.data());
        return out;
    };
    EXPECT_EQ(keys.key, pbkdf2(64));
    EXPECT_EQ(keys.hashKey, pbkdf2(64 + 16));
    const auto value = pbkdf2(64 + 32);
    // The 32 bytes fold to 8 by XOR: byte 0 is value[0] ^ value[8] ^ value[16] ^ value[24]. The
    // array has to start at zero, or the XOR would mix in its old content.
    std::array<std::uint8_t, 8> folded{};
    for (int i = 0; i < 32; ++i) folded[i % 8] ^= value[i];
    EXPECT_EQ(keys.check, folded);
}

TEST(ArchiveKeys, AreDerivedOncePerSaltAndPassword) {
    const std::uint8_t salt[16] = {7};
    const rar5::DerivedKeys& first = rar5::deriveKeys("one", salt, 4);
    const rar5::DerivedKeys& again = rar5::deriveKeys("one", salt, 4);
    // Compares addresses, not just keys: the second call must hand back the stored entry.
    EXPECT_EQ(&first, &again);
    // first is read again after this call has derived another key, so a reference once handed out
    // has to stay valid when more keys are added.
    const rar5::DerivedKeys other = rar5::deriveKeys("two", salt, 4);
    EXPECT_NE(other.key, first.key);
}

}  // namespace
}  // namespace kelm
