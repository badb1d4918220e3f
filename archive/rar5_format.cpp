/*
 * Reads and writes the little-endian integers and seven-bit groups of RAR5 headers, and supplies
 * the CRC-32 and name folding that go with them. Fixed-size reads pass through view, which checks
 * the bounds and moves the position for them, while vint checks byte by byte. A failed read marks
 * the cursor failed, so a caller can read several fields in a row and test ok once.
 */
#include "archive/rar5_format.h"

#include <zlib.h>

#include <cstring>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace kelm::rar5 {

// The low seven bits come first and a set top bit means another byte follows: 0xAC 0x02 gives 44 +
// (2 << 7) = 300. After a failure value may hold a partial sum.
bool Cursor::vint(std::uint64_t& value) {
    value = 0;
    if (!ok_) return false;
    // Ten bytes carry 70 bits; anything longer is not a vint.
    for (int shift = 0, i = 0; i < 10; ++i, shift += 7) {
        if (pos_ >= size_) return fail();
        const std::uint8_t byte = data_[pos_++];
        if (shift == 63 && (byte & 0x7E) != 0) return fail();  // would overflow 64 bits
        value |= std::uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return fail();
}

bool Cursor::u8(std::uint8_t& value) { return bytes(&value, 1); }

bool Cursor::u32(std::uint32_t& value) {
    std::uint8_t b[4];
    if (!bytes(b, 4)) return false;
    value = getU32(b);
    return true;
}

bool Cursor::u64(std::uint64_t& value) {
    std::uint8_t b[8];
    if (!bytes(b, 8)) return false;
    value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | b[i];
    return true;
}

bool Cursor::bytes(std::uint8_t* out, std::size_t count) {
    const std::uint8_t* p = nullptr;
    if (!view(count, p)) return false;
    if (count) std::memcpy(out, p, count);
    return true;
}

bool Cursor::skip(std::uint64_t count) {
    const std::uint8_t* p = nullptr;
    return view(count, p);
}

// The count is compared with what is left, not added to the position, since a huge 64-bit count
// would wrap the sum. The pointer borrows the caller's buffer.
bool Cursor::view(std::uint64_t count, const std::uint8_t*& out) {
    if (!ok_ || count > size_ - pos_) return fail();
    out = data_ + pos_;
    pos_ += static_cast<std::size_t>(count);
    return true;
}

void putVint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value) byte |= 0x80;
        out.push_back(byte);
    } while (value);
}

// Zero still takes one byte, matching the do loop in putVint; 300 takes two.
std::size_t vintSize(std::uint64_t value) {
    std::size_t n = 1;
    while (value >>= 7) ++n;
    return n;
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) { appendU32Le(out, value); }

std::uint32_t getU32(const std::uint8_t* p) { return loadU32Le(p); }

// Passing an earlier result as crc continues the sum over the next piece of data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    // zlib takes uInt lengths; feed large buffers in pieces.
    while (size > 0) {
        const uInt chunk = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        crc = static_cast<std::uint32_t>(::crc32(crc, data, chunk));
        data += chunk;
        size -= chunk;
    }
    return crc;
}

std::string foldMemberName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) {
        if (c == '\\') c = '/';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

}  // namespace kelm::rar5
