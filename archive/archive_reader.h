#pragma once
// Reads one member of a RAR5 archive into memory: stored members, plain or
// AES-256 encrypted, headers encrypted or not. Member names match ignoring
// letter case, with "/" and "\" alike.
//
// The reader takes the archive's bytes (in memory, or any reader of byte
// ranges); the forms taking a path read a file and are what the program uses.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kelm {

enum class ArchiveError {
    None,
    CannotOpen,        // archive missing or unreadable
    NotRar5,           // no RAR5 signature
    DamagedHeader,     // a header is cut short, fails its CRC or is malformed
    WrongPassword,     // password check value does not match (or no password given)
    MemberNotFound,
    CompressedMember,  // compression is not supported
    ChecksumMismatch,  // data CRC or keyed checksum does not match
    UnsupportedMember, // a symbolic link, or data split across volumes
};

// A short, human-readable reason ("wrong password", ...), never the password.
const char* archiveErrorText(ArchiveError error);

struct ArchiveMemberInfo {
    std::string name;
    std::uint64_t size = 0;
    bool compressed = false;
    bool encrypted = false;
    bool isDirectory = false;
};

// Where an archive's bytes come from: its length, and a reader that fills
// `out` with `size` bytes from `offset`, false when they cannot be read.
struct ArchiveSource {
    std::uint64_t size = 0;
    std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t size)> read;
};

// A source over bytes in memory; the bytes must outlive it.
ArchiveSource archiveSourceFromBytes(std::span<const std::uint8_t> bytes);

// The highest key-derivation count the format allows: 2^24 PBKDF2 rounds.
constexpr int kArchiveMaxKdfCount = 24;

struct ArchiveReadOptions {
    // A header or member asking for more key-derivation rounds (2^count) is
    // refused as damaged, before any round is computed.
    int kdfCountLimit = kArchiveMaxKdfCount;
};

// On failure `out` is left empty. Each call parses the archive's headers.
ArchiveError extractArchiveMember(const ArchiveSource& archive, const std::string& memberName,
                                  const std::string& password, std::vector<std::uint8_t>& out,
                                  const ArchiveReadOptions& options = {});

// Every file member in archive order (directories too), for listing and
// checking. Returns the first problem met; members read before it are listed.
ArchiveError listArchiveMembers(const ArchiveSource& archive, const std::string& password,
                                std::vector<ArchiveMemberInfo>& out, const ArchiveReadOptions& options = {});

// The same from the archive file at a path, the single operation the demo
// uses. Regular files only, never waiting on a FIFO. The parsed headers are
// kept while the file stays as it was (size, times, inode), so extracting
// many members of one archive reads its headers once.
ArchiveError extractArchiveMember(const std::string& archivePath, const std::string& memberName,
                                  const std::string& password, std::vector<std::uint8_t>& out);
ArchiveError listArchiveMembers(const std::string& archivePath, const std::string& password,
                                std::vector<ArchiveMemberInfo>& out);

// The password setting: KELM_ARCHIVE_PASSWORD when set, else the build's default.
const std::string& archivePassword();

}  // namespace kelm
