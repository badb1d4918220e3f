/*
 * Holds a curve as keys and the segments between them, edits it, and turns it into one float at a
 * given time. Each editing method takes a new revision through changed before it looks at its
 * arguments, so a refused edit costs a revision too. evaluate stores its result in value_; moving
 * a key or setting its value does not refresh that, so the edit shows after the next evaluate.
 */
#include "anim/controller.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>

namespace kelm {

float clampValue(float x, float lo, float hi) {
    if (lo > x) return lo;
    if (hi < x) return hi;
    return x;
}

float smoothStep(float e0, float e1, float x) {
    const float t = (x - e0) / (e1 - e0);
    if (t < 0.0f) return 0.0f;
    if (t > 1.0f) return 1.0f;
    const float r = t * t * (3.0f - 2.0f * t);
    return r;
}

namespace {

void segmentEnds(std::uint32_t endpoints, float k0, float k1, float& a, float& b) {
    switch (endpoints) {
    case valval: a = k0; b = k1; break;
    case valzero: a = k0; b = 0.0f; break;
    case valone: a = k0; b = 1.0f; break;
    case zeroval: a = 0.0f; b = k1; break;
    case oneval: a = 1.0f; b = k1; break;
    case oneone: a = 1.0f; b = 1.0f; break;
    default: a = 0.0f; b = 0.0f; break;  // zerozero and unknown codes
    }
}

}  // namespace

Controller::Controller(std::string name) : name_(std::move(name)) { changed(); }

void Controller::changed() {
    // One count serves all controllers, so a kept drawing cannot match a later controller at the
    // same address. Relaxed order is enough, as the number guards no other data.
    static std::atomic<std::uint64_t> last{0};
    revision_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Controller::evaluate(float time) {
    const std::size_t n = keys_.size();
    if (n == 0) return;

    // Full pass on purpose: the last key at or before time wins, whatever the order.
    // Kept as running maxima of (index + 1), four apart, so the pass has no branch
    // and no long dependency chain; 0 means no key qualified.
    const Keyframe* k = keys_.data();
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    std::uint32_t m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    std::uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        m0 = k[i].time <= time ? i + 1 : m0;
        m1 = k[i + 1].time <= time ? i + 2 : m1;
        m2 = k[i + 2].time <= time ? i + 3 : m2;
        m3 = k[i + 3].time <= time ? i + 4 : m3;
    }
    // The up to three keys left over have higher indices than those before, so overwriting m0
    // keeps its maximum: of six keys, the last two go in as 5 and 6.
    for (; i < count; ++i) m0 = k[i].time <= time ? i + 1 : m0;
    const std::uint32_t found = std::max(std::max(m0, m1), std::max(m2, m3));
    // found is one-based, so 0 turns into n, a position no key has; before the first key, that
    // key's value then holds.
    const std::size_t c = found == 0 ? n : found - 1;

    if (c == n) {
        value_ = keys_[0].value;
        return;
    }
    if (c == n - 1) {
        value_ = keys_[n - 1].value;
        return;
    }

    // Segments never fall short of keys - 1 through the editing operations;
    // the default mode stands in should that ever change.
    const SegmentMode mode = c < segments_.size() ? segments_[c] : SegmentMode{};
    const Keyframe& k0 = keys_[c];
    const Keyframe& k1 = keys_[c + 1];
    float a = 0.0f;
    float b = 0.0f;
    segmentEnds(mode.endpoints, k0.value, k1.value, a, b);

    // Key c is the last one at or before time, so key c + 1 is later and the divisor is above
    // zero: keys at 2 and 6 with time 3 give u = 0.25.
    const float u = (time - k0.time) / (k1.time - k0.time);
    switch (mode.shape) {
    case linear:
        value_ = (1.0f - u) * a + u * b;
        break;
    case smoothstep:
        value_ = a + smoothStep(0.0f, 1.0f, u) * (b - a);
        break;
    case exponential: {
        const float sq = u * u;
        value_ = a + smoothStep(0.0f, 1.0f, sq) * (b - a);
        break;
    }
    // The mirror image of exponential, rising early instead of late: at u = 0.5 the blend is
    // 0.84375 here and 0.15625 there.
    case minexponential: {
        const float v = 1.0f - u;
        const float sq = v * v;
        value_ = a + smoothStep(0.0f, 1.0f, 1.0f - sq) * (b - a);
        break;
    }
    default:
        break;  // an unknown shape leaves the value alone
    }
}

float Controller::keyTime(unsigned i) const { return i < keys_.size() ? keys_[i].time : 0.0f; }

float Controller::keyValue(unsigned i) const { return i < keys_.size() ? keys_[i].value : 0.0f; }

float Controller::segmentEndTime(unsigned i) const {
    const std::size_t next = std::size_t(i) + 1;
    return next < keys_.size() ? keys_[next].time : 0.0f;
}

SegmentMode Controller::segmentMode(unsigned i) const {
    if (i >= segments_.size()) return SegmentMode{0, 0};
    return SegmentMode{segments_[i].shape, segments_[i].endpoints};
}

void Controller::setSegmentMode(unsigned i, std::uint32_t shape, std::uint32_t endpoints) {
    changed();
    if (i >= segments_.size()) return;
    if (shape != 0) segments_[i].shape = shape;
    if (endpoints != 0) segments_[i].endpoints = endpoints;
}

void Controller::addKey(float time, float value) {
    changed();
    const Keyframe key{time, value};
    if (keys_.empty()) {
        keys_.push_back(key);
        return;
    }
    if (time > keys_.back().time) {
        segments_.push_back(SegmentMode{});
        keys_.push_back(key);
        return;
    }

    std::size_t i = 0;
    while (i < keys_.size() && !(keys_[i].time > time)) ++i;
    if (i == keys_.size()) return;  // same time as the last key

    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(i), key);
    // Segments running one short of position i (or shorter) get the default at the end;
    // otherwise the new segment copies segment 0.
    if (segments_.empty() || i > segments_.size()) {
        segments_.push_back(SegmentMode{});
    } else {
        // With keys at 1, 5 and 9 and segments A and B, a key at 3 goes to i = 1 and the segments
        // become A, A, B, so B still runs from 5 to 9.
        const SegmentMode copy = segments_[0];
        segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(i), copy);
    }
}

void Controller::removeKey(unsigned i) {
    changed();
    if (i >= keys_.size()) return;
    keys_.erase(keys_.begin() + i);
    if (keys_.size() >= 2) {
        // The segment ending at the removed key goes, or the first one for key 0: without key 1 of
        // three, segment 1 joins the outer two.
        const std::size_t s = i == 0 ? 0 : std::size_t(i) - 1;
        if (s < segments_.size()) segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(s));
    }
    if (keys_.empty()) value_ = 0.0f;
}

void Controller::clearKeys() {
    changed();
    keys_.clear();
    segments_.clear();
    value_ = 0.0f;
}

// Takes both lists as they are, neither sorted nor checked, so the caller must bring the keys in
// time order.
void Controller::replaceCurve(std::vector<Keyframe> keys, std::vector<SegmentMode> segments) {
    changed();
    keys_ = std::move(keys);
    segments_ = std::move(segments);
    value_ = 0.0f;
}

// A move that would reach or pass a neighbour is ignored, so it cannot reorder keys: with keys at
// 1, 5 and 9, key 1 may go to 8 but not to 9.
void Controller::setKeyTime(unsigned i, float time) {
    changed();
    const std::size_t n = keys_.size();
    if (i >= n) return;
    if (i == 0 && n >= 2) {
        if (keys_[1].time > time) {
            keys_[0].time = time;
            return;
        }
    }
    if (i == n - 1 && n >= 2) {
        if (keys_[n - 2].time < time) {
            keys_[i].time = time;
            return;
        }
    }
    // A middle key stays strictly between its neighbours.
    if (i > 0 && n >= 3 && std::size_t(i) + 1 < n) {
        if (time > keys_[i - 1].time && time < keys_[i + 1].time) {
            keys_[i].time = time;
            return;
        }
    }
    if (n == 1) keys_[0].time = time;
}

void Controller::setKeyValue(unsigned i, float value) {
    changed();
    if (i >= keys_.size()) return;
    keys_[i].value = clampValue(value, 0.0f, 1.0f);
}

// A time on a key belongs to the segment ending there, unlike in evaluate: with keys at 1, 5 and
// 9, time 5 gives 0. Times before the first key also give 0; -1 means past the last key or fewer
// than two keys.
int Controller::segmentAt(float time) const {
    const std::size_t n = keys_.size();
    for (std::size_t i = 1; i < n; ++i)
        if (keys_[i].time >= time) return static_cast<int>(i - 1);
    return -1;
}

}  // namespace kelm
