/*
 * Keeps written bytes in a vector with a file-like position, so tests can inspect the output or
 * make writes fail. write and seek share the position, while readAt leaves it alone.
 */
#pragma once
// A ByteSink in memory that can run out of room after a given number of
// bytes, as a full disk does.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "video/byte_sink.h"

namespace kelm::test {

class MemorySink : public ByteSink {
public:
    explicit MemorySink(std::size_t room = std::numeric_limits<std::size_t>::max()) : room_(room) {}

    bool write(const std::uint8_t* data, std::size_t size, std::string& error) override {
        // The limit is on the end position, not on the total written, so going back to overwrite
        // costs no room. With room 10 and position 8, 4 bytes fail and nothing is stored.
        if (position_ + size > room_) {
            error = "cannot write the test file: No space left on device";
            return false;
        }
        // A seek past the end leaves a gap that resize fills with zeros: 3 bytes, a seek to 5 and
        // a 2-byte write give 7 bytes.
        if (position_ + size > bytes_.size()) bytes_.resize(position_ + size);
        std::memcpy(bytes_.data() + position_, data, size);
        position_ += size;
        return true;
    }

    std::int64_t seek(std::int64_t offset, int whence, std::string& error) override {
        const std::int64_t base = whence == SEEK_CUR ? static_cast<std::int64_t>(position_)
                                  : whence == SEEK_END ? static_cast<std::int64_t>(bytes_.size())
                                                       : 0;
        // A refused seek keeps the old position.
        if (base + offset < 0) {
            error = "seek before the start";
            return -1;
        }
        position_ = static_cast<std::size_t>(base + offset);
        return static_cast<std::int64_t>(position_);
    }

    std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }

    std::int64_t readAt(std::int64_t offset, std::uint8_t* data, std::size_t size, std::string&) override {
        // Clamping to the end gives a short count near it and 0 at or past it, without an error.
        const std::size_t from = std::min(bytes_.size(), static_cast<std::size_t>(offset));
        const std::size_t n = std::min(size, bytes_.size() - from);
        if (n > 0) std::memcpy(data, bytes_.data() + from, n);
        return static_cast<std::int64_t>(n);
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    void saveAs(const std::string& path) const {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes_.data()),
                                                    static_cast<std::streamsize>(bytes_.size()));
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::size_t room_;
};

}  // namespace kelm::test
