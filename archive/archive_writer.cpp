/*
 * Builds a RAR5 archive in a temporary file beside its destination and renames it into place at
 * the end. A caller opens, adds members and finishes; each step writes straight to the one open
 * file, so the order of calls is the order of blocks in the archive. With a password, the salt and
 * keys made at opening serve the whole archive, while a new IV goes with each encrypted member and
 * encrypted header. A failure at any step closes and deletes the temporary file, after which the
 * writer must be opened again.
 */
#include "archive/archive_writer.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "archive/rar5_format.h"

namespace kelm {

using namespace rar5;

namespace {
constexpr std::uint64_t kUnixHost = 1;
// Octal 0100000 marks a regular file and 0644 its permissions; the value counts as a Unix mode
// because the host field written with it says Unix.
constexpr std::uint64_t kRegularFileMode = 0100644;
}  // namespace

ArchiveWriter::~ArchiveWriter() { discard(); }

// Brings the writer back to the closed state from any point, also when nothing is open. After a
// successful finish() both the stream and the temporary name are already cleared, so the finished
// archive is not touched.
void ArchiveWriter::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    keys_.reset();
}

// Stores the reason before cleaning up and returns false for the caller to pass on. file_ is null
// afterwards, so a later add() or finish() fails as well and replaces the reason with "archive not
// open".
bool ArchiveWriter::fail(const std::string& why) {
    error_ = why;
    discard();
    return false;
}

void ArchiveWriter::randomBytes(std::uint8_t* out, std::size_t size) {
    if (!options_.seed) {
        if (RAND_bytes(out, static_cast<int>(size)) == 1) return;
        // Fall through to a counter-based fill only if the system RNG fails.
    }
    // Deterministic: SHA-256 of seed and a running counter.
    while (size > 0) {
        // Eight bytes of seed and eight of counter, both lowest byte first whatever the host's
        // byte order, then nine bytes of label.
        std::uint8_t input[16 + 9];
        const std::uint64_t seed = options_.seed.value_or(0);
        for (int i = 0; i < 8; ++i) {
            input[i] = static_cast<std::uint8_t>(seed >> (8 * i));
            input[8 + i] = static_cast<std::uint8_t>(randomCounter_ >> (8 * i));
        }
        std::memcpy(input + 16, "kelm-pack", 9);
        // Advances once per digest, not per byte: with a seed, the 16-byte salt takes half of
        // digest 0 and the next IV starts at digest 1. Adding or reordering draws therefore
        // changes the bytes of seeded archives.
        ++randomCounter_;
        std::uint8_t digest[32];
        SHA256(input, sizeof input, digest);
        const std::size_t n = std::min<std::size_t>(size, sizeof digest);
        std::memcpy(out, digest, n);
        out += n;
        size -= n;
    }
}

bool ArchiveWriter::writeBytes(const std::uint8_t* data, std::size_t size) {
    if (size && std::fwrite(data, 1, size, file_) != size) return fail("cannot write " + tempPath_);
    return true;
}

// `body` runs from the header type to the end of the extra area; the size and
// CRC go in front, and with encrypted headers an IV and AES padding around.
bool ArchiveWriter::writeHeader(const std::vector<std::uint8_t>& body) {
    // Four bytes held for the CRC, which covers the size field and the body but not itself.
    std::vector<std::uint8_t> header(4);
    putVint(header, body.size());
    header.insert(header.end(), body.begin(), body.end());
    const std::uint32_t crc = crc32(header.data() + 4, header.size() - 4);
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(crc >> (8 * i));
    if (!options_.encryptHeaders || !keys_) return writeBytes(header.data(), header.size());

    std::uint8_t iv[kIvSize];
    randomBytes(iv, sizeof iv);
    // Zeros fill up the last 16-byte AES block: 21 bytes become 32, and 32 stay 32. The size field
    // was written before this, so it still gives the unpadded length.
    header.resize((header.size() + 15) / 16 * 16, 0);
    if (!aesCbcEncrypt(keys_->key.data(), iv, header.data(), header.size())) return fail("encryption failed");
    return writeBytes(iv, sizeof iv) && writeBytes(header.data(), header.size());
}

bool ArchiveWriter::open(const std::string& path, const ArchiveWriteOptions& options) {
    discard();
    error_.clear();
    options_ = options;
    path_ = path;
    // Starting from zero makes a seeded archive independent of what this object wrote earlier.
    randomCounter_ = 0;
    if (options_.encryptHeaders && options_.password.empty()) return fail("encrypted headers need a password");
    if (options_.kdfCount < 0 || options_.kdfCount > kMaxKdfCount) return fail("KDF count out of range");

    // The same folder as the destination keeps the later rename within one file system, where it
    // replaces the target in one step.
    std::string pattern = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail("cannot create a file beside " + path + ": " + std::strerror(errno));
    tempPath_ = pattern;
    ::fchmod(fd, 0644);  // mkstemp's 0600 would carry over to the archive
    file_ = ::fdopen(fd, "wb");
    // Without a stream, discard() has nothing to close, so the descriptor is closed by hand; the
    // file itself is unlinked through tempPath_.
    if (!file_) {
        ::close(fd);
        return fail("cannot write " + tempPath_);
    }

    if (!options_.password.empty()) {
        randomBytes(salt_, sizeof salt_);
        keys_ = deriveKeys(options_.password, salt_, options_.kdfCount);
    }
    if (!writeBytes(kSignature, sizeof kSignature)) return false;

    if (options_.encryptHeaders) {
        std::vector<std::uint8_t> body;
        putVint(body, kEncryptionHeader);
        putVint(body, 0);  // header flags
        putVint(body, 0);  // AES-256
        putVint(body, kCryptHasCheckValue);
        body.push_back(static_cast<std::uint8_t>(options_.kdfCount));
        body.insert(body.end(), salt_, salt_ + sizeof salt_);
        const auto check = checkRecord(*keys_);
        body.insert(body.end(), check.begin(), check.end());
        // This one header stays plain: it says how to decrypt the rest.
        const bool encrypt = options_.encryptHeaders;
        // writeHeader() consults this option, so it is switched off for one call and put back
        // before the result is looked at.
        options_.encryptHeaders = false;
        const bool ok = writeHeader(body);
        options_.encryptHeaders = encrypt;
        if (!ok) return false;
    }

    std::vector<std::uint8_t> main;
    putVint(main, kMainHeader);
    putVint(main, 0);  // header flags
    putVint(main, 0);  // archive flags
    return writeHeader(main);
}

bool ArchiveWriter::add(const std::string& name, const std::uint8_t* data, std::size_t size,
                        std::optional<std::uint32_t> mtime) {
    if (!file_) return fail("archive not open");
    if (name.empty() || name.size() > 4096 || name.find('\0') != std::string::npos)
        return fail("unusable member name");
    const bool encrypted = keys_.has_value();

    // A copy, because padding and encryption change the bytes in place.
    std::vector<std::uint8_t> payload(data, data + size);
    std::uint32_t crc = crc32(payload.data(), payload.size());
    std::vector<std::uint8_t> extra;
    if (encrypted) {
        std::uint8_t iv[kIvSize];
        randomBytes(iv, sizeof iv);
        std::vector<std::uint8_t> record;
        putVint(record, kRecordEncryption);
        putVint(record, 0);  // AES-256
        putVint(record, kCryptHasCheckValue | kCryptUseMac);
        record.push_back(static_cast<std::uint8_t>(options_.kdfCount));
        record.insert(record.end(), salt_, salt_ + sizeof salt_);
        record.insert(record.end(), iv, iv + sizeof iv);
        const auto check = checkRecord(*keys_);
        record.insert(record.end(), check.begin(), check.end());
        // The size in front of the record counts what follows it, not itself.
        putVint(extra, record.size());
        extra.insert(extra.end(), record.begin(), record.end());

        // Keyed CRC: the stored checksum tells nothing about the plain data.
        crc = macCrc32(*keys_, crc);
        // The padding enters the data area but not the member's size: 20 bytes are stored as 32,
        // with 32 written as the data size and 20 as the unpacked size, which tells a reader where
        // to cut.
        payload.resize((payload.size() + 15) / 16 * 16, 0);
        if (!aesCbcEncrypt(keys_->key.data(), iv, payload.data(), payload.size())) return fail("encryption failed");
    }

    std::vector<std::uint8_t> body;
    // RAR5 fixes the order of these fields, and only the flags announce the optional ones, so a
    // flag and its field must depend on the same condition.
    putVint(body, kFileHeader);
    putVint(body, (extra.empty() ? 0 : kHasExtraArea) | kHasDataArea);
    if (!extra.empty()) putVint(body, extra.size());
    putVint(body, payload.size());
    putVint(body, kFileHasCrc | (mtime ? kFileHasUnixTime : 0));
    putVint(body, size);
    putVint(body, kRegularFileMode);
    if (mtime) putU32(body, *mtime);
    putU32(body, crc);
    putVint(body, 0);  // compression: version 0, method 0 (stored)
    putVint(body, kUnixHost);
    putVint(body, name.size());
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), extra.begin(), extra.end());
    return writeHeader(body) && writeBytes(payload.data(), payload.size());
}

bool ArchiveWriter::finish() {
    if (!file_) return fail("archive not open");
    std::vector<std::uint8_t> end;
    putVint(end, kEndHeader);
    putVint(end, 0);  // header flags
    putVint(end, 0);  // not a volume
    if (!writeHeader(end)) return false;
    // The contents are forced to disk before the rename, so the final name does not appear ahead
    // of the data.
    const bool flushed = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    const bool closed = std::fclose(file_) == 0;
    // fclose() ends the stream even when it reports an error; clearing the pointer keeps discard()
    // from closing it twice.
    file_ = nullptr;
    if (!flushed || !closed) return fail("cannot write " + tempPath_);
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0)
        return fail("cannot rename into " + path_ + ": " + std::strerror(errno));
    tempPath_.clear();
    keys_.reset();
    return true;
}

}  // namespace kelm
