#pragma once
// The keys of one sync file record as the curve holds them after each was
// added in file order (addKey, then setSegmentMode with the stored codes),
// found with one sort instead of one insertion per key: inserting costs the
// square of the keys when a file stores them in falling order.
//
// The outcome is the same in every case: keys in time order, keys of equal
// time in file order; a key whose time equals the latest so far (or a NaN) is
// dropped, and from the first dropped key on no stored mode is applied; a key
// put in front of later ones gets a copy of segment 0's mode.
#include <cstdint>
#include <vector>

#include "anim/controller.h"

namespace kelm {

struct StoredKey {
    float time = 0.0f;
    float value = 0.0f;
    // The segment ending at this key in the file; 0 for the first key, which stores none.
    std::uint32_t shape = 0;
    std::uint32_t endpoints = 0;
};

struct Curve {
    std::vector<Keyframe> keys;
    std::vector<SegmentMode> segments;  // one fewer than keys, or none
};

void curveFromStoredKeys(const std::vector<StoredKey>& stored, Curve& out);

}  // namespace kelm
