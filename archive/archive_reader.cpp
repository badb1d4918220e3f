/*
 * Lists archive members and extracts those stored without compression, from a path or from any
 * ArchiveSource. The extract and list calls clear their output, obtain a Directory and pass it to
 * extractMember or listMembers; the path versions get it through ArchiveFile, which may reuse a
 * parsed one, while the others parse it on each call. Extraction finds the member by folded name,
 * follows at most one link, then reads, decrypts and checks the data. The caller receives the
 * bytes only after the checks pass.
 */
#include "archive/archive_reader.h"

#include <cstdlib>
#include <cstring>

#include "archive/archive_file.h"
#include "archive/blake2sp.h"
#include "archive/rar5_crypto.h"
#include "archive/rar5_directory.h"
#include "archive/rar5_format.h"

namespace kelm {

namespace {

using rar5::MemberEntry;

// Expects a name already folded by foldMemberName. The first match wins when names repeat, and the
// pointer is good only as long as the directory lives.
const MemberEntry* findMember(const rar5::Directory& dir, const std::string& folded) {
    for (const MemberEntry& m : dir.members)
        if (m.folded == folded) return &m;
    return nullptr;
}

// Where a link points inside the archive; empty when it leaves the archive
// (absolute paths, drive letters, too many "..").
std::string linkTarget(const MemberEntry& link) {
    std::string target = rar5::foldMemberName(link.redirectTarget);
    // Redirects that are not relative name a member from the archive's root, so the folded name is
    // looked up as it is.
    if (!link.redirectRelative) return target;
    if (target.empty() || target[0] == '/' || target.find(':') != std::string::npos) return {};
    // A relative target starts from the link's own folder: link docs/a/link with target ../b.txt
    // joins to docs/a/../b.txt and ends as docs/b.txt.
    const std::size_t slash = link.folded.rfind('/');
    const std::string joined = (slash == std::string::npos ? std::string() : link.folded.substr(0, slash + 1)) + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

// Reads, decrypts and verifies one member whose data lies in `source`.
ArchiveError extractEntry(const ArchiveSource& archive, const MemberEntry& m, const MemberEntry& source,
                          const std::string& password, std::vector<std::uint8_t>& out) {
    if (source.unsupported || source.redirect) return ArchiveError::UnsupportedMember;
    if (source.method != 0) return ArchiveError::CompressedMember;
    const bool encrypted = source.crypt.present;
    // The scan has bounded packedSize by the archive's real size.
    if (encrypted) {
        // AES-CBC works on whole 16-byte blocks, so 20 bytes of content take 32 packed ones. The
        // size must not exceed packedSize, or the resize after decryption would append zeros
        // instead of cutting off padding.
        if (source.packedSize % 16 != 0 || source.size > source.packedSize) return ArchiveError::DamagedHeader;
    } else if (source.size != source.packedSize) {
        return ArchiveError::DamagedHeader;
    }
    // A redirect that is not relative must state the size of the data it refers to. Without a link
    // both entries are the same one and this passes.
    if (m.size != source.size && !m.redirectRelative) return ArchiveError::DamagedHeader;

    const rar5::DerivedKeys* keys = nullptr;
    if (encrypted) {
        if (password.empty()) return ArchiveError::WrongPassword;
        keys = &rar5::deriveKeys(password, source.crypt.salt.data(), source.crypt.kdfCount);
        // Catches a wrong password before the data is read. Without a stored check value, it can
        // show only as a mismatch in the checksums below.
        if (source.crypt.hasCheck && keys->check != source.crypt.check) return ArchiveError::WrongPassword;
    }

    std::vector<std::uint8_t> data(static_cast<std::size_t>(source.packedSize));
    if (!data.empty() && !archive.read(source.dataOffset, data.data(), data.size())) return ArchiveError::CannotOpen;
    if (keys) {
        if (!rar5::aesCbcDecrypt(keys->key.data(), source.crypt.iv.data(), data.data(), data.size()))
            return ArchiveError::DamagedHeader;
        data.resize(static_cast<std::size_t>(source.size));
    }

    // With useMac the stored sums depend on the password-derived keys, so the computed ones are
    // converted the same way before comparing.
    const bool mac = keys && source.crypt.useMac;
    if (source.hasCrc) {
        std::uint32_t crc = rar5::crc32(data.data(), data.size());
        if (mac) crc = rar5::macCrc32(*keys, crc);
        if (crc != source.crc) return ArchiveError::ChecksumMismatch;
    }
    if (source.hasBlake2) {
        std::array<std::uint8_t, 32> digest = rar5::blake2sp(data.data(), data.size());
        if (mac) digest = rar5::macDigest(*keys, digest.data());
        if (digest != source.blake2) return ArchiveError::ChecksumMismatch;
    }
    out = std::move(data);
    return ArchiveError::None;
}

// Encryption, method and checksums come from the entry that holds the data, so a link is read with
// its target's settings.
ArchiveError extractMember(const ArchiveSource& archive, const rar5::Directory& dir, const std::string& memberName,
                           const std::string& password, std::vector<std::uint8_t>& out) {
    const MemberEntry* m = findMember(dir, rar5::foldMemberName(memberName));
    if (!m || m->directory) {
        // A member hidden behind a damaged header or a wrong header password is not "not found".
        return dir.scanError != ArchiveError::None ? dir.scanError : ArchiveError::MemberNotFound;
    }
    const MemberEntry* source = m;
    if (m->redirect) {
        // One step only: a link to a link is refused, so cycles cannot arise.
        const std::string target = linkTarget(*m);
        if (target.empty()) return ArchiveError::UnsupportedMember;
        source = findMember(dir, target);
        if (!source || source->directory) return ArchiveError::MemberNotFound;
    }
    return extractEntry(archive, *m, *source, password, out);
}

// Members that could be read are listed even when the scan hit an error; the caller gets both.
// Appends to the output, which the callers have cleared.
ArchiveError listMembers(const rar5::Directory& dir, std::vector<ArchiveMemberInfo>& out) {
    for (const MemberEntry& m : dir.members) {
        ArchiveMemberInfo info;
        info.name = m.name;
        info.size = m.size;
        info.compressed = m.method != 0;
        info.encrypted = m.crypt.present;
        info.isDirectory = m.directory;
        out.push_back(std::move(info));
    }
    return dir.scanError;
}

}  // namespace

// There is no default case, so compilers that check enum switches can point out a new error
// without a text; the last return covers values outside the enum.
const char* archiveErrorText(ArchiveError error) {
    switch (error) {
        case ArchiveError::None: return "no error";
        case ArchiveError::CannotOpen: return "archive missing or unreadable";
        case ArchiveError::NotRar5: return "not a RAR5 archive";
        case ArchiveError::DamagedHeader: return "damaged header";
        case ArchiveError::WrongPassword: return "wrong password";
        case ArchiveError::MemberNotFound: return "member not found";
        case ArchiveError::CompressedMember: return "compressed member not supported";
        case ArchiveError::ChecksumMismatch: return "checksum mismatch";
        case ArchiveError::UnsupportedMember: return "link or split member not supported";
    }
    return "unknown archive error";
}

// Captures the span, not the bytes, so the caller's buffer must outlive the source.
ArchiveSource archiveSourceFromBytes(std::span<const std::uint8_t> bytes) {
    ArchiveSource source;
    source.size = bytes.size();
    source.read = [bytes](std::uint64_t offset, std::uint8_t* out, std::size_t size) {
        // Subtracting instead of adding offset and size avoids overflow, and the first test keeps
        // the subtraction from wrapping: with 100 bytes, offset 90 and size 20 fail because 20 >
        // 10.
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        if (size) std::memcpy(out, bytes.data() + offset, size);
        return true;
    };
    return source;
}

ArchiveError extractArchiveMember(const ArchiveSource& archive, const std::string& memberName,
                                  const std::string& password, std::vector<std::uint8_t>& out,
                                  const ArchiveReadOptions& options) {
    out.clear();
    ArchiveError error = ArchiveError::None;
    const auto dir = rar5::readDirectory(archive, password, options, error);
    if (!dir) return error;
    return extractMember(archive, *dir, memberName, password, out);
}

ArchiveError listArchiveMembers(const ArchiveSource& archive, const std::string& password,
                                std::vector<ArchiveMemberInfo>& out, const ArchiveReadOptions& options) {
    out.clear();
    ArchiveError error = ArchiveError::None;
    const auto dir = rar5::readDirectory(archive, password, options, error);
    if (!dir) return error;
    return listMembers(*dir, out);
}

ArchiveError extractArchiveMember(const std::string& archivePath, const std::string& memberName,
                                  const std::string& password, std::vector<std::uint8_t>& out) {
    out.clear();
    // Must stay open until extraction ends, since source() reads through its descriptor.
    const rar5::ArchiveFile file(archivePath);
    if (!file.isOpen()) return ArchiveError::CannotOpen;
    ArchiveError error = ArchiveError::None;
    const auto dir = file.directory(password, error);
    if (!dir) return error;
    return extractMember(file.source(), *dir, memberName, password, out);
}

ArchiveError listArchiveMembers(const std::string& archivePath, const std::string& password,
                                std::vector<ArchiveMemberInfo>& out) {
    out.clear();
    const rar5::ArchiveFile file(archivePath);
    if (!file.isOpen()) return ArchiveError::CannotOpen;
    ArchiveError error = ArchiveError::None;
    const auto dir = file.directory(password, error);
    if (!dir) return error;
    return listMembers(*dir, out);
}

// Read from the environment at the first call and then kept, so later changes to the variable have
// no effect. A variable that is set but empty still replaces the built-in default.
const std::string& archivePassword() {
    static const std::string password = [] {
        const char* env = std::getenv("KELM_ARCHIVE_PASSWORD");
        return std::string(env ? env : KELM_DEFAULT_ARCHIVE_PASSWORD);
    }();
    return password;
}

}  // namespace kelm
