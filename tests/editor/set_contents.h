/*
 * Copies a controller set into plain vectors that a test can compare with a single ==. contentsOf
 * adds one entry per controller to each vector, in index order, so sets with equal curves in a
 * different order compare unequal.
 */
#pragma once
// Everything the sync file holds of a controller set, to compare two sets.
#include <cstdint>
#include <string>
#include <vector>

#include "anim/controller_set.h"

namespace kelm::test {

struct SetContents {
    std::vector<std::string> names;
    std::vector<std::vector<float>> times, values;
    std::vector<std::vector<std::uint32_t>> modes;  // shape * 16 + endpoints per segment
    bool operator==(const SetContents&) const = default;
};

inline SetContents contentsOf(const ControllerSet& set) {
    SetContents s;
    for (unsigned i = 0; i < set.count(); ++i) {
        const Controller& c = *set.controllerAt(i);
        s.names.push_back(c.name());
        s.times.emplace_back();
        s.values.emplace_back();
        s.modes.emplace_back();
        for (unsigned k = 0; k < c.keyCount(); ++k) {
            s.times.back().push_back(c.keyTime(k));
            s.values.back().push_back(c.keyValue(k));
            // A segment joins key k to the next, so the last key has none: 3 keys give 3 times and
            // 2 modes.
            if (k + 1 < c.keyCount()) {
                const SegmentMode mode = c.segmentMode(k);
                s.modes.back().push_back(mode.shape * 16 + mode.endpoints);
            }
        }
    }
    return s;
}

}  // namespace kelm::test
