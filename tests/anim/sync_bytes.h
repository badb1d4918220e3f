/*
 * SyncBytes appends fields to one string through calls that return the builder, so a chain can end
 * in .bytes. Counts and lengths are not checked against what follows, which lets tests write
 * damaged images. snapshot copies a set into plain values, so one taken before a read can be
 * compared with one taken after it.
 */
#pragma once
// Builds sync file images by hand for tests, and snapshots a whole set for comparison.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "anim/controller_set.h"

namespace kelm::test {

struct SyncBytes {
    std::string bytes;

    SyncBytes& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // Copies the bit pattern, so 0.5f goes out as 00 00 00 3F.
    SyncBytes& f32(float f) {
        std::uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    SyncBytes& raw(const std::string& s) {
        bytes += s;
        return *this;
    }
    // Name length, name and zero byte.
    SyncBytes& name(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size() + 1));
        bytes += s;
        bytes.push_back('\0');
        return *this;
    }
    // The first key of a record, 8 bytes; later keys carry a mode and take 16.
    SyncBytes& key(float t, float v) { return f32(t).f32(v); }
    SyncBytes& key(float t, float v, std::uint32_t shape, std::uint32_t endpoints) {
        return f32(t).f32(v).u32(shape).u32(endpoints);
    }
};

struct KeySnapshot {
    float time;
    float value;
    std::uint32_t shape;
    std::uint32_t endpoints;
    bool operator==(const KeySnapshot&) const = default;
};

struct ControllerSnapshot {
    std::string name;
    float value;
    unsigned segments;
    std::vector<KeySnapshot> keys;  // shape and endpoints of the segment ending at the key
    bool operator==(const ControllerSnapshot&) const = default;
};

inline std::vector<ControllerSnapshot> snapshot(const ControllerSet& set) {
    std::vector<ControllerSnapshot> out;
    for (unsigned i = 0; i < set.count(); ++i) {
        const Controller& c = *set.controllerAt(i);
        ControllerSnapshot s{c.name(), c.value(), c.segmentCount(), {}};
        for (unsigned j = 0; j < c.keyCount(); ++j) {
            // No segment ends at key 0, so it gets 0, 0; the condition also keeps the unsigned j -
            // 1 from wrapping.
            const SegmentMode mode = j > 0 ? c.segmentMode(j - 1) : SegmentMode{0, 0};
            KeySnapshot k{c.keyTime(j), c.keyValue(j), mode.shape, mode.endpoints};
            s.keys.push_back(k);
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace kelm::test
