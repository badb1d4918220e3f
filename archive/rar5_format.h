#pragma once
// The RAR5 block layout shared by the reader and the writer: signature, header
// and record numbers, variable-length integers and a bounds-checked cursor.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

namespace kelm::rar5 {

constexpr std::uint8_t kSignature[8] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};

// Headers larger than this are damaged by definition; it bounds every header read.
constexpr std::uint64_t kMaxHeaderSize = 2 * 1024 * 1024;

enum HeaderType : std::uint64_t {
    kMainHeader = 1,
    kFileHeader = 2,
    kServiceHeader = 3,
    kEncryptionHeader = 4,
    kEndHeader = 5,
};

// Common header flags.
constexpr std::uint64_t kHasExtraArea = 0x0001;
constexpr std::uint64_t kHasDataArea = 0x0002;
constexpr std::uint64_t kDataFromPreviousVolume = 0x0008;
constexpr std::uint64_t kDataToNextVolume = 0x0010;

// Main header archive flags.
constexpr std::uint64_t kArchiveHasVolumeNumber = 0x0002;

// File header flags.
constexpr std::uint64_t kFileIsDirectory = 0x0001;
constexpr std::uint64_t kFileHasUnixTime = 0x0002;
constexpr std::uint64_t kFileHasCrc = 0x0004;
constexpr std::uint64_t kFileSizeUnknown = 0x0008;

// File header extra records.
constexpr std::uint64_t kRecordEncryption = 0x01;
constexpr std::uint64_t kRecordHash = 0x02;
constexpr std::uint64_t kRecordRedirection = 0x05;

// Encryption record / header flags.
constexpr std::uint64_t kCryptHasCheckValue = 0x0001;
constexpr std::uint64_t kCryptUseMac = 0x0002;

constexpr std::uint64_t kRedirectUnixSymlink = 1;
constexpr std::uint64_t kRedirectWindowsSymlink = 2;
constexpr std::uint64_t kRedirectHardLink = 4;
constexpr std::uint64_t kRedirectFileCopy = 5;

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kIvSize = 16;
constexpr std::size_t kCheckValueSize = 8;
constexpr std::size_t kCheckSumSize = 4;
constexpr int kMaxKdfCount = kArchiveMaxKdfCount;  // 2^24 rounds

// Reads little-endian fields and vints from a byte range; every read is
// checked, and after the first failure all reads fail.
class Cursor {
public:
    Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool vint(std::uint64_t& value);
    bool u8(std::uint8_t& value);
    bool u32(std::uint32_t& value);
    bool u64(std::uint64_t& value);
    bool bytes(std::uint8_t* out, std::size_t count);
    bool skip(std::uint64_t count);
    // Points at the next `count` bytes and consumes them.
    bool view(std::uint64_t count, const std::uint8_t*& out);

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    bool ok() const { return ok_; }

private:
    bool fail() { ok_ = false; return false; }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

void putVint(std::vector<std::uint8_t>& out, std::uint64_t value);
std::size_t vintSize(std::uint64_t value);
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value);
std::uint32_t getU32(const std::uint8_t* p);

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

// Member names compare ignoring ASCII letter case, with "\" read as "/".
std::string foldMemberName(const std::string& name);

}  // namespace kelm::rar5
