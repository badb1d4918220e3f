#pragma once
// Where an encoded video goes: bytes written in order, with seeks back to fill
// in sizes and reads of what was written (MP4 moves its index to the front). The real one is a file; tests use one
// that fails as a full disk does.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelm {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // All of the bytes or false, with the reason in `error`.
    virtual bool write(const std::uint8_t* data, std::size_t size, std::string& error) = 0;
    // As lseek: the new position, or -1 with the reason in `error`.
    virtual std::int64_t seek(std::int64_t offset, int whence, std::string& error) = 0;
    // Bytes in the sink so far, or -1.
    virtual std::int64_t size() = 0;
    // Up to `size` bytes from `offset` back, without moving the write
    // position (an MP4's index is moved to the front this way): the count
    // read, 0 at the end, or -1 with the reason in `error`.
    virtual std::int64_t readAt(std::int64_t offset, std::uint8_t* data, std::size_t size, std::string& error) = 0;
};

}  // namespace kelm
