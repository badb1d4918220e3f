#pragma once
// Writes RAR5 archives of stored members, plain or AES-256 encrypted (file data
// and optionally every header), for the data pack and for tests. The archive
// appears at its path only when finish() succeeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archive/rar5_crypto.h"

namespace kelm {

struct ArchiveWriteOptions {
    std::string password;         // empty: a plain archive
    bool encryptHeaders = false;  // needs a password
    // Set: salt and IVs follow from the seed, so the same inputs give the same bytes.
    std::optional<std::uint64_t> seed;
    int kdfCount = 15;  // 2^15 PBKDF2 rounds, as the RAR tool uses
};

class ArchiveWriter {
public:
    ArchiveWriter() = default;
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    bool open(const std::string& path, const ArchiveWriteOptions& options);
    // `name` is stored as given ("data/demo.ini"); mtime in Unix seconds, optional.
    bool add(const std::string& name, const std::uint8_t* data, std::size_t size,
             std::optional<std::uint32_t> mtime = std::nullopt);
    bool finish();

    // Why the last call failed; never holds the password.
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& why);
    void randomBytes(std::uint8_t* out, std::size_t size);
    bool writeHeader(const std::vector<std::uint8_t>& body);
    bool writeBytes(const std::uint8_t* data, std::size_t size);
    void discard();

    ArchiveWriteOptions options_;
    std::string path_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
    std::uint8_t salt_[16] = {};
    // A copy: the process-wide key cache may drop entries while we write.
    std::optional<rar5::DerivedKeys> keys_;
    std::uint64_t randomCounter_ = 0;
    std::string error_;
};

}  // namespace kelm
