#pragma once
// The synchronisation file's layout: a u32 controller count, then per controller
// a u32 name length (bytes plus the zero byte), the name, a u32 key count and the
// keys (time, value as f32; from the second key on also the u32 shape and
// endpoints of the segment ending there). Little-endian, no header.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelm {

// The reader's name buffer: 511 name bytes and the zero byte.
constexpr std::uint32_t kSyncNameLengthMax = 512;
// Far above any real curve data (a four-minute demo's file is a few hundred KB).
// Reading goes key by key through the controllers' insertion, which costs the
// square of the keys when a file stores them in falling order, so both bounds
// keep a damaged or hostile file to a few seconds at worst.
constexpr std::size_t kSyncFileMaxBytes = std::size_t(16) << 20;
constexpr std::uint32_t kSyncKeysPerControllerMax = 16384;

// Callbacks of walkSyncFile; each record's keys follow its beginRecord.
struct SyncFileVisitor {
    virtual ~SyncFileVisitor() = default;
    virtual void beginRecord(const std::string& name) = 0;
    // shape and endpoints are 0 for the first key, which stores none.
    virtual void key(std::uint32_t index, float time, float value, std::uint32_t shape, std::uint32_t endpoints) = 0;
};

// Walks a whole file image. With a damaged file it returns false and says why in
// problem; the visitor may then have seen part of the file, so callers that must
// stay unchanged walk once without a visitor (nullptr) before applying.
bool walkSyncFile(const std::uint8_t* data, std::size_t size, SyncFileVisitor* visitor, std::string& problem);

}  // namespace kelm
