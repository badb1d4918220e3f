#pragma once
// Reads one member of a RAR5 archive into memory: stored members, plain or
// AES-256 encrypted, headers encrypted or not. Member names match ignoring
// letter case, with "/" and "\" alike.
#include <cstdint>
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

// The single operation the demo uses. On failure `out` is left empty.
ArchiveError extractArchiveMember(const std::string& archivePath, const std::string& memberName,
                                  const std::string& password, std::vector<std::uint8_t>& out);

// Every file member in archive order (directories too), for listing and
// checking. Returns the first problem met; members read before it are listed.
ArchiveError listArchiveMembers(const std::string& archivePath, const std::string& password,
                                std::vector<ArchiveMemberInfo>& out);

// The password setting: KELM_ARCHIVE_PASSWORD when set, else the build's default.
const std::string& archivePassword();

}  // namespace kelm
