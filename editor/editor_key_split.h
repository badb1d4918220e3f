#pragma once
// How a key added by the author (inserted on the curve, or tapped in record
// mode) joins a curve: it splits the segment it lands in and changes nothing
// else. The first half keeps the segment's shape and its start endpoint and
// ends on the new key's value; the second half starts on the new key's value
// and keeps the shape and the end endpoint. A key before the first or after
// the last one begins or ends the curve with a linear segment between key
// values. Every other key's time, value and mode stay as they were.
//
// A linear segment split at its own value is the same line; a smooth shape
// split in two passes through the same value at the new key but bends a
// little differently on each side (see the tests for how far).
#include <cstdint>

#include "anim/controller.h"

namespace kelm {

// Where a segment's value starts or ends: a key's value, or a fixed 0 or 1.
enum class EndpointSide { Value, Zero, One };

EndpointSide startSide(std::uint32_t endpoints);
EndpointSide endSide(std::uint32_t endpoints);
// The endpoints code of a segment starting on `start` and ending on a key's
// value, and of one starting on a key's value and ending on `end`.
std::uint32_t endpointsEndingOnValue(EndpointSide start);
std::uint32_t endpointsStartingOnValue(EndpointSide end);

// Adds a key at `time` with `value` as described above. Returns its index, or
// -1 when nothing was added (a key at the last key's time: addKey's rule).
int addSplittingKey(Controller& c, float time, float value);

// The same with the value the curve has at `time`, so the curve stays as it
// was at that time.
int insertKeyOnCurve(Controller& c, float time);

}  // namespace kelm
