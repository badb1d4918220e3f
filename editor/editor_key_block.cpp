#include "editor/editor_key_block.h"

#include <algorithm>

namespace kelm {

namespace {

// The last key has no segment of its own: it gets the default mode.
SegmentMode modeOf(const Controller& c, unsigned segment) {
    return segment < c.segmentCount() ? c.segmentMode(segment) : SegmentMode{};
}

struct Entry {
    Keyframe key;
    SegmentMode out;  // the segment that begins at this key
};

}  // namespace

std::vector<std::uint32_t> blockIndices(const Controller& c, const std::vector<std::uint32_t>& selection) {
    std::vector<std::uint32_t> indices;
    for (std::uint32_t k : selection)
        if (k < c.keyCount()) indices.push_back(k);
    // unique drops only adjacent duplicates, so the sort comes first; the binary search in
    // moveKeys relies on the same order.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

KeyBlock copyKeys(const Controller& c, const std::vector<std::uint32_t>& selection) {
    KeyBlock block;
    const std::vector<std::uint32_t> indices = blockIndices(c, selection);
    if (indices.empty()) return block;
    const float first = c.keyTime(indices.front());
    for (std::size_t j = 0; j < indices.size(); ++j) {
        block.keys.push_back(Keyframe{c.keyTime(indices[j]) - first, c.keyValue(indices[j])});
        if (j + 1 < indices.size()) block.segments.push_back(modeOf(c, indices[j]));
    }
    return block;
}

unsigned pasteKeys(Controller& c, const KeyBlock& block, float at, float latest) {
    std::vector<Entry> pasted;
    for (std::size_t j = 0; j < block.keys.size(); ++j) {
        const float t = at + block.keys[j].time;
        // Block times ascend, so the first key past latest ends the paste: with at 5, latest 6 and
        // block times 0, 1, 2, the keys at 5 and 6 go in. A NaN time stops it too.
        if (!(t <= latest)) break;
        pasted.push_back(Entry{Keyframe{t, block.keys[j].value}, SegmentMode{}});
    }
    if (pasted.empty()) return 0;

    const unsigned n = c.keyCount();
    std::vector<Entry> merged;
    merged.reserve(n + pasted.size());
    for (unsigned i = 0; i < n; ++i) merged.push_back(Entry{Keyframe{c.keyTime(i), c.keyValue(i)}, modeOf(c, i)});

    // Between pasted keys, the block's modes; after the last one, the mode of
    // the segment it lands in (that of the key at or before it).
    for (std::size_t j = 0; j + 1 < pasted.size(); ++j) pasted[j].out = block.segments[j];
    const float last = pasted.back().key.time;
    // merged is in time order, so the last hit wins. This must run before the erase below, which
    // may remove the very key that supplies the mode. With no such key the default mode stays.
    for (const Entry& e : merged)
        if (e.key.time <= last) pasted.back().out = e.out;

    auto replaced = [&](const Entry& e) {
        return std::any_of(pasted.begin(), pasted.end(), [&](const Entry& p) { return p.key.time == e.key.time; });
    };
    merged.erase(std::remove_if(merged.begin(), merged.end(), replaced), merged.end());
    merged.insert(merged.end(), pasted.begin(), pasted.end());
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Entry& a, const Entry& b) { return a.key.time < b.key.time; });

    c.clearKeys();
    std::vector<SegmentMode> outs;
    outs.reserve(merged.size());
    for (const Entry& e : merged) {
        // Two keys of one time cannot both stay (the sync file keeps the first).
        if (!outs.empty() && !(e.key.time > c.keyTime(c.keyCount() - 1))) continue;
        c.addKey(e.key.time, e.key.value);
        // outs grows only together with addKey, so a skipped key does not shift the modes of later
        // ones.
        outs.push_back(e.out);
    }
    for (unsigned i = 0; i + 1 < outs.size(); ++i) c.setSegmentMode(i, outs[i].shape, outs[i].endpoints);
    return static_cast<unsigned>(pasted.size());
}

float moveKeys(Controller& c, const std::vector<std::uint32_t>& indices, const std::vector<float>& fromTimes,
               float delta, float latest) {
    if (indices.empty() || indices.size() != fromTimes.size()) return 0.0f;
    const unsigned n = c.keyCount();
    auto inBlock = [&](unsigned k) { return std::binary_search(indices.begin(), indices.end(), k); };
    // The range allowed for delta: fromTimes 2 and 3 with latest 10 give -2 to 7, and an outside
    // key at 3.5 lowers hi to 0.499.
    float lo = -fromTimes.front();
    float hi = latest - fromTimes.back();
    for (std::size_t j = 0; j < indices.size(); ++j) {
        const unsigned k = indices[j];
        if (k > 0 && !inBlock(k - 1)) lo = std::max(lo, c.keyTime(k - 1) + kBlockGap - fromTimes[j]);
        if (k + 1 < n && !inBlock(k + 1)) hi = std::min(hi, c.keyTime(k + 1) - kBlockGap - fromTimes[j]);
    }
    // Where the block already lies closer than that, it may at least stay.
    lo = std::min(lo, 0.0f);
    // With lo <= 0 <= hi, clamp also gets the ordered bounds it requires.
    hi = std::max(hi, 0.0f);
    const float current = c.keyTime(indices.front()) - fromTimes.front();
    // Only NaN differs from itself; it keeps the block at its present offset.
    const float d = delta == delta ? std::clamp(delta, lo, hi) : current;
    // Keys are moved from the leading end, so that none meets one not yet moved.
    if (d >= current) {
        // Keys at 1 and 2 going 1.5 later: 2 becomes 3.5 first, then 1 becomes 2.5 without
        // crossing it.
        for (std::size_t j = indices.size(); j-- > 0;) c.setKeyTime(indices[j], fromTimes[j] + d);
    } else {
        for (std::size_t j = 0; j < indices.size(); ++j) c.setKeyTime(indices[j], fromTimes[j] + d);
    }
    return d;
}

}  // namespace kelm
