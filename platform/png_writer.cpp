/*
 * Encodes an image as PNG in memory and, for writePng, hands the finished bytes to
 * writeFileAtomically. encodePng filters the rows one by one into a single buffer, compresses that
 * buffer with zlib in one call, and wraps the result in the IHDR, IDAT and IEND chunks. The
 * filtered and the compressed image are both held in full, which is why the size is limited before
 * anything is allocated.
 */
#include "platform/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/file_io.h"

namespace kelm {
namespace {

// PNG stores integers with the high byte first: 640 becomes 00 00 02 80.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
              std::size_t size) {
    putU32(out, std::uint32_t(size));
    // Kept as an index, since the inserts below may move the buffer; the pointer is taken once
    // they are done.
    std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    // The CRC covers the type and the data, not the length.
    std::size_t remaining = out.size() - typeAt;
    const std::uint8_t* p = out.data() + typeAt;
    // zlib's length type can be narrower than size_t, so the CRC is carried across pieces of at
    // most 1 GiB.
    while (remaining > 0) {
        uInt n = remaining > (1u << 30) ? (1u << 30) : uInt(remaining);
        crc = crc32(crc, p, n);
        p += n;
        remaining -= n;
    }
    putU32(out, std::uint32_t(crc));
}

// Picks the neighbour (left a, above b, above left c) nearest to a + b - c. For 10, 20 and 12 the
// estimate is 18, so b wins. Ties must go to a, then b, as decoders resolve them the same way.
int paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

// Filters one row with each of the five PNG filters and keeps the one with the
// smallest sum of absolute differences, the usual heuristic for good deflate.
void filterRow(const std::uint8_t* row, const std::uint8_t* prev, std::size_t rowBytes, int bpp,
               std::vector<std::uint8_t>& scratch, std::vector<std::uint8_t>& out) {
    // Holds the five candidate rows side by side; the caller passes the same buffer for each row
    // to save allocations.
    scratch.resize(5 * rowBytes);
    std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
    int bestType = 0;
    for (int type = 0; type < 5; ++type) {
        std::uint8_t* f = scratch.data() + type * rowBytes;
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The left neighbour is the same channel one pixel back, hence `bpp` bytes. Neighbours
            // outside the image count as 0.
            int a = i >= std::size_t(bpp) ? row[i - bpp] : 0;
            int b = prev ? prev[i] : 0;
            int c = (prev && i >= std::size_t(bpp)) ? prev[i - bpp] : 0;
            int x = row[i];
            int v = 0;
            switch (type) {
                case 0: v = x; break;
                case 1: v = x - a; break;
                case 2: v = x - b; break;
                case 3: v = x - ((a + b) >> 1); break;
                default: v = x - paeth(a, b, c); break;
            }
            // Differences wrap modulo 256, and the decoder adds them back the same way. For x = 3
            // and a = 5 the byte is 254, which counts as 2 in the sum.
            f[i] = std::uint8_t(v);
            int s = std::int8_t(f[i]);
            sum += std::uint64_t(s < 0 ? -s : s);
        }
        // The strict comparison gives ties to the lowest filter number, so an all-zero first row
        // gets filter 0.
        if (sum < best) {
            best = sum;
            bestType = type;
        }
    }
    out.push_back(std::uint8_t(bestType));
    const std::uint8_t* f = scratch.data() + bestType * rowBytes;
    out.insert(out.end(), f, f + rowBytes);
}

}  // namespace

// `out` is cleared first, so `pixels` must not point into it. It stays empty on every false
// return.
bool encodePng(int width, int height, int channels, const std::uint8_t* pixels,
               std::vector<std::uint8_t>& out) {
    out.clear();
    if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4) return false;
    // Keep the raw image well inside what one deflate call and size_t handle.
    const std::uint64_t rowBytes64 = std::uint64_t(width) * std::uint64_t(channels);
    // The extra byte per row is its filter number: 1920 x 1080 in RGB makes 5761 * 1080 = 6221880
    // bytes. The product fits 64 bits even for the largest int sizes.
    const std::uint64_t raw64 = (rowBytes64 + 1) * std::uint64_t(height);
    if (raw64 > (std::uint64_t(1) << 30)) return false;
    const std::size_t rowBytes = std::size_t(rowBytes64);

    std::vector<std::uint8_t> filtered;
    filtered.reserve(std::size_t(raw64));
    std::vector<std::uint8_t> scratch;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + std::size_t(y) * rowBytes;
        // Points at the original pixels, not the filtered ones, because decoders predict from
        // restored rows.
        const std::uint8_t* prev = y > 0 ? row - rowBytes : nullptr;
        filterRow(row, prev, rowBytes, channels, scratch, filtered);
    }

    // The worst-case size goes in, and compress2 replaces it with the real one, to which the
    // buffer is then cut.
    uLongf packedSize = compressBound(uLong(filtered.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);

    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Indexed by the channel count; the check above keeps slot 0 from being used.
    static const std::uint8_t colourTypes[5] = {0, 0, 4, 2, 6};
    out.insert(out.end(), signature, signature + 8);
    std::vector<std::uint8_t> header;
    putU32(header, std::uint32_t(width));
    putU32(header, std::uint32_t(height));
    header.push_back(8);                      // bit depth
    header.push_back(colourTypes[channels]);  // colour type
    header.push_back(0);                      // deflate
    header.push_back(0);                      // adaptive filtering
    header.push_back(0);                      // no interlace
    putChunk(out, "IHDR", header.data(), header.size());
    putChunk(out, "IDAT", packed.data(), packed.size());
    putChunk(out, "IEND", nullptr, 0);
    return true;
}

bool writePng(const std::string& path, int width, int height, int channels,
              const std::uint8_t* pixelsTopRowFirst, std::string* why) {
    std::vector<std::uint8_t> bytes;
    if (!encodePng(width, height, channels, pixelsTopRowFirst, bytes)) {
        if (why) *why = "not a picture that PNG can hold";
        return false;
    }
    return writeFileAtomically(path, bytes.data(), bytes.size(), AtomicWrite{Durability::Unsynced, why});
}

}  // namespace kelm
