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
// Far above any real curve data (a four-minute demo's file is a few hundred KB):
// the one bound of a sync file, so that a damaged or hostile one cannot claim
// unbounded memory. A controller may hold any number of keys within it; the
// editor refuses an edit that would make the set's file larger.
constexpr std::size_t kSyncFileMaxBytes = std::size_t(16) << 20;

class ControllerSet;

// The size of the file writeSyncFile makes of the set.
std::uint64_t syncFileBytes(const ControllerSet& set);
// Bytes that `keys` more keys add to a controller that holds `held` keys.
std::uint64_t syncFileBytesOfKeys(unsigned held, std::uint64_t keys);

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
