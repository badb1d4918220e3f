#pragma once
// Blocks of keys of one controller: copied out with their spacing, values and
// the modes of the segments between them, pasted into any controller at
// another time, or moved in time together.
#include <cstdint>
#include <vector>

#include "anim/controller.h"

namespace kelm {

struct KeyBlock {
    std::vector<Keyframe> keys;  // in time order, times relative to the first
    // segments[j] runs from keys[j] to keys[j + 1].
    std::vector<SegmentMode> segments;
    bool empty() const { return keys.empty(); }
};

// The indices of a selection that name keys of `c`, in order, each once.
std::vector<std::uint32_t> blockIndices(const Controller& c, const std::vector<std::uint32_t>& selection);

// The selected keys of `c`. Between two of them lies the mode of the segment
// that begins at the earlier one.
KeyBlock copyKeys(const Controller& c, const std::vector<std::uint32_t>& selection);

// Puts the block into `c` with its first key at `at`. A key of `c` at the time
// of a pasted key is replaced; keys of `c` between pasted ones stay. The
// segments between pasted keys take the block's modes; a segment that begins
// at one of the keys of `c`, or at the last pasted key, keeps the mode of the
// segment of `c` that held it. Keys that would lie after `latest` are left out.
// Returns the number of keys pasted.
unsigned pasteKeys(Controller& c, const KeyBlock& block, float at, float latest);

// Moves the keys at `indices` (as blockIndices gives them) together to
// `fromTimes` + delta, keeping them between 0 and `latest` and at least
// kBlockGap away from the keys outside the block that lie before and after
// them: a block that would pass a key stops next to it. Returns the delta
// that was applied.
constexpr float kBlockGap = 0.001f;
float moveKeys(Controller& c, const std::vector<std::uint32_t>& indices, const std::vector<float>& fromTimes,
               float delta, float latest);

}  // namespace kelm
