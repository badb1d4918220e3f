#pragma once
// Little-endian fields read from a byte range; every read checks what is left
// and a failed read consumes nothing. No graphics, so any parser may use it.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelm {

inline std::uint16_t loadU16Le(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t loadU32Le(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t offset() const { return offset_; }
    std::size_t remaining() const { return size_ - offset_; }

    bool u8(std::uint8_t& out) {
        if (remaining() < 1) return false;
        out = data_[offset_++];
        return true;
    }
    bool u32(std::uint32_t& out) {
        if (remaining() < 4) return false;
        out = loadU32Le(data_ + offset_);
        offset_ += 4;
        return true;
    }
    bool f32(float& out) {
        std::uint32_t bits = 0;
        if (!u32(bits)) return false;
        std::memcpy(&out, &bits, 4);
        return true;
    }
    bool f32s(float* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (!f32(out[i])) return false;
        return true;
    }
    // The next n bytes without consuming them; null when fewer are left.
    const std::uint8_t* peek(std::size_t n) const { return remaining() < n ? nullptr : data_ + offset_; }
    // The next n bytes, consumed; null (and nothing consumed) when fewer are left.
    const std::uint8_t* take(std::size_t n) {
        const std::uint8_t* p = peek(n);
        if (p) offset_ += n;
        return p;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

}  // namespace kelm
