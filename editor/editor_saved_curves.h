#pragma once
// The curves as the sync file last held them: as the run found them, as last
// saved, or as last read back. The editor's set counts as unsaved only while
// it differs from them, so an edit undone or dragged back is no change.
#include <string>
#include <vector>

#include "anim/controller.h"

namespace kelm {

class ControllerSet;

class SavedCurves {
public:
    // Every controller of the set as it is now.
    void takeAll(const ControllerSet& set);
    // The named controllers as the set now holds them; the others keep what
    // was taken before (a sync file that names only some of them was read).
    void takeNamed(const ControllerSet& set, const std::vector<std::string>& names);
    // Whether the set holds what was taken, keys and segment modes alike, as
    // the sync file would store it. A controller never taken matches when it
    // has no keys.
    bool matches(const ControllerSet& set) const;
    // The indices in the set of the controllers that do not match, in order.
    std::vector<unsigned> differing(const ControllerSet& set) const;

private:
    struct Curve {
        std::string name;
        std::vector<Keyframe> keys;
        std::vector<SegmentMode> segments;  // one per stored segment, as the file writes them
    };
    static Curve capture(const Controller& c);
    static bool same(const Controller& c, const Curve& saved);
    const Curve* find(const std::string& name, std::size_t hint) const;
    bool matchesAt(const ControllerSet& set, unsigned index) const;
    void put(Curve curve);

    std::vector<Curve> curves_;
};

}  // namespace kelm
