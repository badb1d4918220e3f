/*
 * Keeps a copy of each controller's keys and segment modes and compares a set against it. takeAll
 * replaces all copies, while takeNamed merges chosen ones by name through put. matches and
 * differing both rest on matchesAt, which finds the copy by name, with the index as a hint, and
 * compares it in same.
 */
#include "editor/editor_saved_curves.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "anim/controller_set.h"

namespace kelm {

SavedCurves::Curve SavedCurves::capture(const Controller& c) {
    Curve curve;
    curve.name = c.name();
    const unsigned n = c.keyCount();
    curve.keys.reserve(n);
    for (unsigned i = 0; i < n; ++i) curve.keys.push_back(Keyframe{c.keyTime(i), c.keyValue(i)});
    // n keys have n - 1 segments. Written as i + 1 < n because n - 1 would wrap to a huge number
    // for a controller without keys.
    for (unsigned i = 0; i + 1 < n; ++i) {
        curve.segments.push_back(c.segmentMode(i));
    }
    return curve;
}

// Bit for bit, as the file would hold them; reads the controller in place,
// since this runs after every message.
bool SavedCurves::same(const Controller& c, const Curve& saved) {
    const unsigned n = c.keyCount();
    if (n != saved.keys.size()) return false;
    // Comparing bits makes 0.0 and -0.0 differ, and lets a NaN match itself, which == on floats
    // would not do.
    auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (unsigned i = 0; i < n; ++i) {
        if (bits(c.keyTime(i)) != bits(saved.keys[i].time) || bits(c.keyValue(i)) != bits(saved.keys[i].value))
            return false;
        if (i + 1 < n) {
            const SegmentMode mode = c.segmentMode(i);
            if (mode.shape != saved.segments[i].shape || mode.endpoints != saved.segments[i].endpoints) return false;
        }
    }
    return true;
}

const SavedCurves::Curve* SavedCurves::find(const std::string& name, std::size_t hint) const {
    // The set keeps its order, so the controller at an index is nearly always the curve there.
    if (hint < curves_.size() && curves_[hint].name == name) return &curves_[hint];
    for (const Curve& c : curves_)
        if (c.name == name) return &c;
    return nullptr;
}

void SavedCurves::put(Curve curve) {
    for (Curve& c : curves_) {
        if (c.name == curve.name) {
            c = std::move(curve);
            return;
        }
    }
    curves_.push_back(std::move(curve));
}

void SavedCurves::takeAll(const ControllerSet& set) {
    curves_.clear();
    for (unsigned i = 0; i < set.count(); ++i) curves_.push_back(capture(*set.controllerAt(i)));
}

// Goes through the set, so a name that no controller in it bears is passed over.
void SavedCurves::takeNamed(const ControllerSet& set, const std::vector<std::string>& names) {
    for (unsigned i = 0; i < set.count(); ++i) {
        const Controller& c = *set.controllerAt(i);
        if (std::find(names.begin(), names.end(), c.name()) != names.end()) put(capture(c));
    }
}

bool SavedCurves::matchesAt(const ControllerSet& set, unsigned i) const {
    const Controller& c = *set.controllerAt(i);
    const Curve* saved = find(c.name(), i);
    if (!saved) return c.keyCount() == 0;
    return same(c, *saved);
}

// Walks the set and not the copies: a stored curve whose controller is not in the set has no say.
bool SavedCurves::matches(const ControllerSet& set) const {
    for (unsigned i = 0; i < set.count(); ++i)
        if (!matchesAt(set, i)) return false;
    return true;
}

std::vector<unsigned> SavedCurves::differing(const ControllerSet& set) const {
    std::vector<unsigned> indices;
    for (unsigned i = 0; i < set.count(); ++i)
        if (!matchesAt(set, i)) indices.push_back(i);
    return indices;
}

}  // namespace kelm
