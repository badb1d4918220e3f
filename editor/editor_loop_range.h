#pragma once
// A passage played again and again: "[" and "]" set its ends at the play
// position, "\" clears it. While both ends are set, playback that reaches
// the end goes back to the start.
namespace kelm {

struct LoopRange {
    // Setting one end past the other drops the other.
    void setStart(float t);
    void setEnd(float t);
    void clear() { hasStart = hasEnd = false; }
    bool active() const { return hasStart && hasEnd; }

    // Where playback goes after moving from `before` to `now`: the loop's
    // start when it reached the end on the way (or stood on it), else `now`.
    // An end past `timelineEnd` counts from there, where playback stops.
    // Sets `wrapped` when it goes back.
    float follow(float before, float now, float timelineEnd, bool& wrapped) const;

    float start = 0.0f;
    float end = 0.0f;
    bool hasStart = false;
    bool hasEnd = false;
};

}  // namespace kelm
