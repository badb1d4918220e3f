#include "anim/stored_keys.h"

#include <algorithm>
#include <cstddef>

namespace kelm {

namespace {

// setSegmentMode's rule: a code of 0 leaves the segment's own.
void apply(SegmentMode& mode, const StoredKey& key) {
    if (key.shape != 0) mode.shape = key.shape;
    if (key.endpoints != 0) mode.endpoints = key.endpoints;
}

}  // namespace

// Inserting key j at the first key later than it gives the curve a segment
// that starts at that key (its start key), except when j goes last: then
// the segment starts at the key that was last. So every key but the final
// last one owns one segment, and the segments follow their keys' order.
// While no key has been dropped, the stored mode of entry j lands on the
// last segment of the list, the one starting at the second-latest key.
void curveFromStoredKeys(const std::vector<StoredKey>& stored, Curve& out) {
    out.keys.clear();
    out.segments.clear();
    const std::size_t n = stored.size();
    if (n == 0) return;
    std::vector<SegmentMode> owned(n);
    std::vector<std::size_t> kept{0};
    kept.reserve(n);
    std::size_t latest = 0;         // the key that is last in time
    std::size_t secondLatest = n;   // the key before it; n while there is one key
    std::size_t lastSegment = n;    // the key owning the list's last segment
    SegmentMode firstSegment;       // segment 0's mode, copied by keys put in front
    bool dropped = false;
    for (std::size_t j = 1; j < n; ++j) {
        const float t = stored[j].time;
        if (t > stored[latest].time) {
            owned[latest] = SegmentMode{};
            lastSegment = latest;
            secondLatest = latest;
            latest = j;
        } else if (stored[latest].time > t) {
            // With one key the list is empty, and the new segment is the default.
            owned[j] = kept.size() == 1 ? SegmentMode{} : firstSegment;
            if (secondLatest == n || t >= stored[secondLatest].time) {
                secondLatest = j;
                lastSegment = j;
            }
        } else {
            dropped = true;  // equal to the latest, or not a number
            continue;
        }
        kept.push_back(j);
        if (!dropped) apply(owned[lastSegment], stored[j]);
        // Segment 0 never changes after the first one is made: keys put in
        // front copy it, and a stored mode reaches it only while it is the
        // only segment.
        if (kept.size() == 2) firstSegment = owned[lastSegment];
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&](std::size_t a, std::size_t b) { return stored[a].time < stored[b].time; });
    out.keys.reserve(kept.size());
    for (const std::size_t k : kept) out.keys.push_back(Keyframe{stored[k].time, stored[k].value});
    out.segments.reserve(kept.size() - 1);
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) out.segments.push_back(owned[kept[i]]);
}

}  // namespace kelm
