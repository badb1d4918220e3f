/*
 * Keeps the two ends of a loop in order and sends playback back to its start.
 */
#include "editor/editor_loop_range.h"

namespace kelm {

void LoopRange::setStart(float t) {
    start = t;
    hasStart = true;
    if (hasEnd && !(end > start)) hasEnd = false;
}

void LoopRange::setEnd(float t) {
    end = t;
    hasEnd = true;
    if (hasStart && !(start < end)) hasStart = false;
}

float LoopRange::follow(float before, float now, float timelineEnd, bool& wrapped) const {
    wrapped = false;
    if (!active()) return now;
    const float last = end < timelineEnd ? end : timelineEnd;
    if (!(start < last)) return now;
    // A move that begins past the end is left alone; one from 9 to 11 with last at 10 wraps.
    if (before <= last && now >= last) {
        wrapped = true;
        return start;
    }
    return now;
}

}  // namespace kelm
