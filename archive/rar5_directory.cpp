/*
 * Builds the member list of a RAR5 archive by walking its block headers from the signature onwards
 * and stepping over the data areas. readDirectory checks the signature and hands over to Scanner,
 * whose run() alternates readHeader, which turns the bytes at a position into a checked plain
 * header, with parseHeader, which stores what is needed and gives the next position. An archive
 * encryption header sets keys_, and from then on headers are decrypted before they are parsed.
 * Damage stops the walk but keeps the members found so far, so callers must look at scanError as
 * well as the error argument.
 */
#include "archive/rar5_directory.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "archive/rar5_crypto.h"
#include "archive/rar5_format.h"

namespace kelm::rar5 {

namespace {

// One header's bytes after its CRC, and where the block's data area lies.
struct RawHeader {
    // The same layout for plain and encrypted headers, without CRC, IV or padding, so parseHeader
    // need not know which it was.
    std::vector<std::uint8_t> body;  // from the size vint to the end of the extra area
    std::uint64_t dataStart = 0;
};

// Walks one archive once. It holds references to the source, the password and the directory, which
// must outlive it; the directory is filled as the walk goes on.
class Scanner {
public:
    Scanner(const ArchiveSource& source, const std::string& password, const ArchiveReadOptions& options,
            Directory& dir)
        : source_(source),
          archiveSize_(source.size),
          password_(password),
          kdfCountLimit_(std::clamp(options.kdfCountLimit, 0, kMaxKdfCount)),
          dir_(dir) {}

    // Ends at the end header, at the end of the archive or at the first error; a missing end
    // header is not an error. Every accepted header moves pos forward, since dataStart lies past
    // the header just read, so the loop cannot stall.
    void run() {
        std::uint64_t pos = sizeof kSignature;
        bool first = true;
        while (pos < archiveSize_) {
            RawHeader raw;
            const ArchiveError error = readHeader(pos, raw, first);
            if (error != ArchiveError::None) {
                dir_.scanError = error;
                return;
            }
            first = false;
            std::uint64_t next = 0;
            bool end = false;
            if (!parseHeader(raw, next, end)) {
                // A cause that parseHeader has already recorded, such as a wrong password, must
                // not be overwritten by the general one.
                if (dir_.scanError == ArchiveError::None) dir_.scanError = ArchiveError::DamagedHeader;
                return;
            }
            if (end) return;
            // True once, right after the encryption header was parsed: keys_ is set but the flag
            // is not yet.
            if (keys_ && !dir_.headersEncrypted) {
                dir_.headersEncrypted = true;
                first = true;  // the next header is the first one encrypted
            }
            pos = next;
        }
    }

private:
    // Expects pos below the archive size, which run() ensures. A size field of 50 takes one byte,
    // so bodyLen is 51 and the data area starts at pos + 55: 4 bytes of CRC, then the body.
    ArchiveError readHeader(std::uint64_t pos, RawHeader& raw, bool firstOfKind) {
        if (keys_) return readEncryptedHeader(pos, raw, firstOfKind);
        // Room for the CRC and the longest size field, 10 bytes. Near the end of the archive fewer
        // are read, but the CRC and one byte more must be there.
        std::uint8_t head[4 + 10] = {};
        const std::size_t headLen = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, archiveSize_ - pos));
        if (!source_.read(pos, head, headLen) || headLen < 5) return ArchiveError::DamagedHeader;
        Cursor c(head + 4, headLen - 4);
        std::uint64_t size = 0;
        if (!c.vint(size) || size == 0 || size > kMaxHeaderSize) return ArchiveError::DamagedHeader;
        const std::uint64_t bodyLen = c.position() + size;
        // The 5 bytes required above keep this subtraction from wrapping. The test comes before
        // the resize, so a false size cannot ask for more memory than the archive has bytes.
        if (bodyLen > archiveSize_ - pos - 4) return ArchiveError::DamagedHeader;
        raw.body.resize(static_cast<std::size_t>(bodyLen));
        if (!source_.read(pos + 4, raw.body.data(), raw.body.size())) return ArchiveError::DamagedHeader;
        if (crc32(raw.body.data(), raw.body.size()) != getU32(head)) return ArchiveError::DamagedHeader;
        raw.dataStart = pos + 4 + bodyLen;
        return ArchiveError::None;
    }

    // An IV, then the header (CRC and all) encrypted and padded to 16 bytes.
    ArchiveError readEncryptedHeader(std::uint64_t pos, RawHeader& raw, bool firstOfKind) {
        // Without a check value, the first header's CRC is the only password test.
        const ArchiveError cryptFailure = (firstOfKind && !headerCheck_) ? ArchiveError::WrongPassword
                                                                         : ArchiveError::DamagedHeader;
        if (archiveSize_ - pos < kIvSize + 16) return ArchiveError::DamagedHeader;
        std::uint8_t iv[kIvSize];
        std::uint8_t block[16];
        if (!source_.read(pos, iv, sizeof iv) || !source_.read(pos + kIvSize, block, sizeof block))
            return ArchiveError::DamagedHeader;
        // The header's length is itself encrypted, so the first block is decrypted alone to learn
        // how much to read. Its 12 bytes after the CRC hold any size field in full.
        if (!aesCbcDecrypt(keys_->key.data(), iv, block, sizeof block)) return ArchiveError::DamagedHeader;
        Cursor c(block + 4, sizeof block - 4);
        std::uint64_t size = 0;
        if (!c.vint(size) || size == 0 || size > kMaxHeaderSize) return cryptFailure;
        const std::uint64_t total = 4 + c.position() + size;
        // Rounds up to whole AES blocks: a size field of 50 gives a total of 4 + 1 + 50 = 55 and
        // padded 64. The CRC covers total without its own 4 bytes, the padding not at all.
        const std::uint64_t padded = (total + 15) / 16 * 16;
        if (padded > archiveSize_ - pos - kIvSize) return cryptFailure;
        std::vector<std::uint8_t> plain(static_cast<std::size_t>(padded));
        if (!source_.read(pos + kIvSize, plain.data(), plain.size())) return ArchiveError::DamagedHeader;
        // Starts again from the IV with the first block included, since the trial above worked on
        // a separate buffer.
        if (!aesCbcDecrypt(keys_->key.data(), iv, plain.data(), plain.size())) return ArchiveError::DamagedHeader;
        if (crc32(plain.data() + 4, static_cast<std::size_t>(total - 4)) != getU32(plain.data())) return cryptFailure;
        raw.body.assign(plain.begin() + 4, plain.begin() + static_cast<std::ptrdiff_t>(total));
        raw.dataStart = pos + kIvSize + padded;
        return ArchiveError::None;
    }

    // Sets next to the position after the block's data area, or end at the end header. False stops
    // the scan; scanError is set here only when the reason is something other than damage.
    bool parseHeader(const RawHeader& raw, std::uint64_t& next, bool& end) {
        Cursor c(raw.body.data(), raw.body.size());
        std::uint64_t size = 0, type = 0, flags = 0, extraSize = 0, dataSize = 0;
        // Read again just to step over it; readHeader has already checked the value and sized the
        // body by it.
        c.vint(size);
        c.vint(type);
        c.vint(flags);
        if (flags & kHasExtraArea) c.vint(extraSize);
        if (flags & kHasDataArea) c.vint(dataSize);
        if (!c.ok() || extraSize > c.remaining()) return false;
        // Written as a subtraction because dataStart + dataSize could overflow with a huge
        // dataSize. Once it holds, next is at most the archive size.
        if (dataSize > archiveSize_ || raw.dataStart > archiveSize_ - dataSize) return false;
        next = raw.dataStart + dataSize;
        // The type-specific fields end where the extra area begins.
        Cursor fields(raw.body.data() + c.position(), c.remaining() - static_cast<std::size_t>(extraSize));
        // Located from the end of the body: with 60 bytes and an extraSize of 10 it starts at
        // offset 50. Bytes between the known fields and that point are left unread.
        Cursor extra(raw.body.data() + raw.body.size() - extraSize, static_cast<std::size_t>(extraSize));
        switch (type) {
            case kEncryptionHeader: return parseEncryptionHeader(fields);
            case kFileHeader: return parseFileHeader(fields, extra, flags, raw.dataStart, dataSize);
            case kEndHeader: end = true; return true;
            default: return true;  // main, service and unknown headers carry nothing we need
        }
    }

    // Turns the password into the keys for the headers that follow. A check value that does not
    // match ends the scan with WrongPassword before any header is decrypted.
    bool parseEncryptionHeader(Cursor& c) {
        if (keys_) return false;  // only one, before everything else
        std::uint64_t version = 0, flags = 0;
        std::uint8_t count = 0;
        std::uint8_t salt[kSaltSize];
        c.vint(version);
        c.vint(flags);
        c.u8(count);
        c.bytes(salt, sizeof salt);
        std::uint8_t check[12] = {};
        if (flags & kCryptHasCheckValue) c.bytes(check, sizeof check);
        // The count must pass before deriveKeys runs, because the derivation takes 2^count rounds.
        if (!c.ok() || version != 0 || count > kdfCountLimit_) return false;
        if (password_.empty()) {
            dir_.headersEncrypted = true;
            dir_.scanError = ArchiveError::WrongPassword;
            return false;
        }
        const DerivedKeys& keys = deriveKeys(password_, salt, count);
        // A damaged check record is passed over, not refused. headerCheck_ then stays false, and
        // the CRC of the first encrypted header decides whether the password fits.
        if ((flags & kCryptHasCheckValue) && checkRecordIntact(check)) {
            headerCheck_ = true;
            if (std::memcmp(check, keys.check.data(), kCheckValueSize) != 0) {
                dir_.headersEncrypted = true;
                dir_.scanError = ArchiveError::WrongPassword;
                return false;
            }
        }
        keys_ = keys;
        return true;
    }

    // Adds one member in archive order. The fields have no tags, so each must be read in turn even
    // if unused, as with attributes, mtime and hostOs; the flags say whether the time and CRC are
    // there.
    bool parseFileHeader(Cursor& c, Cursor& extra, std::uint64_t headerFlags, std::uint64_t dataStart,
                         std::uint64_t dataSize) {
        MemberEntry m;
        std::uint64_t fileFlags = 0, attributes = 0, compression = 0, hostOs = 0, nameLength = 0;
        std::uint32_t mtime = 0;
        c.vint(fileFlags);
        c.vint(m.size);
        c.vint(attributes);
        if (fileFlags & kFileHasUnixTime) c.u32(mtime);
        if (fileFlags & kFileHasCrc) c.u32(m.crc);
        c.vint(compression);
        c.vint(hostOs);
        c.vint(nameLength);
        const std::uint8_t* name = nullptr;
        // view fails when nameLength runs past the fields, so the name cannot reach into the extra
        // area.
        if (!c.view(nameLength, name)) return false;
        m.name.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameLength));
        if (m.name.find('\0') != std::string::npos) return false;
        m.folded = foldMemberName(m.name);
        m.directory = (fileFlags & kFileIsDirectory) != 0;
        m.hasCrc = (fileFlags & kFileHasCrc) != 0;
        // The method is held in bits 7 to 9: a compression value of 384 (3 times 128) gives method
        // 3.
        m.method = (compression >> 7) & 7;
        m.dataOffset = dataStart;
        m.packedSize = dataSize;
        // Such a member stays in the list, marked, so that it can be told apart from one that is
        // not in the archive.
        if ((fileFlags & kFileSizeUnknown) || (headerFlags & (kDataFromPreviousVolume | kDataToNextVolume)))
            m.unsupported = true;
        if (!parseFileExtra(extra, m)) return false;
        dir_.members.push_back(std::move(m));
        return true;
    }

    // Reads records until the extra area is used up. Each gets a cursor limited to its own size,
    // so a bad record cannot read into the next, and unknown types or trailing bytes are skipped.
    // False rejects the header and with it ends the scan.
    bool parseFileExtra(Cursor& c, MemberEntry& m) {
        while (c.remaining() > 0) {
            std::uint64_t size = 0;
            const std::uint8_t* record = nullptr;
            if (!c.vint(size) || size == 0 || !c.view(size, record)) return false;
            Cursor r(record, static_cast<std::size_t>(size));
            std::uint64_t type = 0;
            r.vint(type);
            if (type == kRecordEncryption) {
                std::uint64_t version = 0, flags = 0;
                std::uint8_t count = 0;
                r.vint(version);
                r.vint(flags);
                r.u8(count);
                r.bytes(m.crypt.salt.data(), kSaltSize);
                r.bytes(m.crypt.iv.data(), kIvSize);
                if (flags & kCryptHasCheckValue) {
                    std::uint8_t check[12];
                    r.bytes(check, sizeof check);
                    // Stricter than the archive encryption header: here a check record whose
                    // checksum does not fit rejects the header.
                    if (r.ok() && !checkRecordIntact(check)) return false;
                    std::memcpy(m.crypt.check.data(), check, kCheckValueSize);
                }
                // The same limit as for the archive header, applied before the count is stored, so
                // later key derivation for this member stays within it.
                if (!r.ok() || version != 0 || count > kdfCountLimit_) return false;
                m.crypt.present = true;
                m.crypt.hasCheck = (flags & kCryptHasCheckValue) != 0;
                m.crypt.useMac = (flags & kCryptUseMac) != 0;
                m.crypt.kdfCount = count;
            } else if (type == kRecordHash) {
                std::uint64_t hashType = 0;
                r.vint(hashType);
                // Other hash types are ignored and the member is kept without a BLAKE2 digest.
                if (hashType == 0) {
                    r.bytes(m.blake2.data(), m.blake2.size());
                    m.hasBlake2 = r.ok();
                }
            } else if (type == kRecordRedirection) {
                std::uint64_t redirType = 0, flags = 0, length = 0;
                const std::uint8_t* target = nullptr;
                r.vint(redirType);
                r.vint(flags);
                r.vint(length);
                if (!r.view(length, target)) return false;
                if (redirType == kRedirectHardLink || redirType == kRedirectFileCopy ||
                    redirType == kRedirectUnixSymlink || redirType == kRedirectWindowsSymlink) {
                    m.redirect = true;
                    // True for the two symbolic link types, false for hard links and file copies;
                    // the target text is stored as found.
                    m.redirectRelative = redirType == kRedirectUnixSymlink || redirType == kRedirectWindowsSymlink;
                    m.redirectTarget.assign(reinterpret_cast<const char*>(target), static_cast<std::size_t>(length));
                } else {
                    m.unsupported = true;  // junctions
                }
            }
            if (!r.ok()) return false;
        }
        return c.ok();
    }

    const ArchiveSource& source_;
    std::uint64_t archiveSize_;
    const std::string& password_;
    int kdfCountLimit_;
    Directory& dir_;
    std::optional<DerivedKeys> keys_;  // set once an archive encryption header is read (a copy: the cache may drop it)
    // Set once an intact check value has been read; a header that fails to decrypt then means
    // damage, not a wrong password.
    bool headerCheck_ = false;
};

}  // namespace

// Returns null with error set only when the source cannot be read from or has no RAR5 signature.
// Later trouble leaves error at None and returns the directory with its scanError set and the
// members read until then.
std::shared_ptr<const Directory> readDirectory(const ArchiveSource& source, const std::string& password,
                                               const ArchiveReadOptions& options, ArchiveError& error) {
    error = ArchiveError::None;
    if (!source.read) {
        error = ArchiveError::CannotOpen;
        return nullptr;
    }
    std::uint8_t signature[sizeof kSignature] = {};
    if (source.size < sizeof kSignature || !source.read(0, signature, sizeof signature) ||
        std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
        error = ArchiveError::NotRar5;
        return nullptr;
    }
    auto dir = std::make_shared<Directory>();
    Scanner(source, password, options, *dir).run();
    return dir;
}

}  // namespace kelm::rar5
