// Choosing what the editor shows and which keys it works on: the shown
// controller, the segment, the selection and the steps between keys, the
// value view, the entry line for a key's time and value, and the markers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "editor/editor.h"
#include "platform/file_io.h"

namespace kelm {

namespace {

// The play position counts as on a key or marker this close to it.
constexpr float kOnItSeconds = 0.0005f;
// Shift+M takes the marker nearest the play position within this.
constexpr float kMarkerReach = 1.0f;

std::string seconds(float t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3fs", static_cast<double>(t));
    return text;
}

}  // namespace

// An index outside the set, or no set at all, leaves the shown controller and the selection as
// they were. The timeline gets its controller before fitValues, which fits the value view to it
// and rebuilds the timeline.
void Editor::showController(int index) {
    ControllerSet* set = demo_.controllerSet();
    if (!set || index < 0 || static_cast<unsigned>(index) >= set->count()) return;
    chosenControllerIndex_ = index;
    currentController_ = set->controllerAt(static_cast<unsigned>(index));
    timeline_.controller = currentController_;
    // The selected and hovered keys are indices into the former controller's keys and would point
    // at unrelated keys of the new one.
    selectedKeys_.clear();
    hoveredKey_ = -1;
    fitValues();
    updateStatus();
}

// The editor and the timeline each hold the segment's number; both are set here so that they agree
// before the rebuild.
void Editor::selectSegment(int segment) {
    selectedSegment_ = timeline_.highlightedSegment = segment;
    timeline_.rebuild();
}

// Without a controller the value view goes back to its defaults. The rebuild is part of this, so
// callers need none of their own.
void Editor::fitValues() {
    if (currentController_)
        timeline_.values.fit(*currentController_);
    else
        timeline_.values = ValueView{};
    timeline_.rebuild();
}

void Editor::selectOnly(unsigned key) { selectedKeys_.assign(1, key); }

// Needs a shown controller and a key below its keyCount(); nothing is checked here, so
// stepSelection and selectEndKey check before they call.
void Editor::seekToKey(unsigned key) {
    const float t = currentController_->keyTime(key);
    seekTo(t);
    timeline_.bringIntoView(t);
}

void Editor::selectAllInView() {
    if (!currentController_) return;
    selectedKeys_.clear();
    for (unsigned i = 0; i < currentController_->keyCount(); ++i) {
        const float x = timeline_.timeToX(currentController_->keyTime(i));
        // The visible part of the timeline is x from 0 to 1, so keys exactly on either edge are
        // taken. They are added in index order, which makes the last one in view the key that
        // openKeyEntry reads its text from.
        if (0.0f <= x && x <= 1.0f) selectedKeys_.push_back(i);
    }
    const std::size_t n = selectedKeys_.size();
    notice_.show(std::to_string(n) + (n == 1 ? " key" : " keys") + " of " + currentController_->name() +
                     " selected (those in view)",
                 EditorNotice::Kind::Done);
}

// Steps outwards from the selection: with keys 3 and 5 selected, back goes to 2 and forward to 6.
// At either end it returns false and leaves the selection and play position alone.
bool Editor::stepSelection(int direction) {
    if (!currentController_ || currentController_->keyCount() == 0) return false;
    const int n = static_cast<int>(currentController_->keyCount());
    int target = -1;
    int lo = n, hi = -1;
    for (std::uint32_t k : selectedKeys_) {
        // An index beyond the last key is ignored. If no valid one is left, hi stays -1 and the
        // step starts from the play position.
        if (static_cast<int>(k) >= n) continue;
        lo = std::min(lo, static_cast<int>(k));
        hi = std::max(hi, static_cast<int>(k));
    }
    if (hi >= 0) {
        target = direction < 0 ? lo - 1 : hi + 1;
    } else {
        // Nothing selected: from the play position.
        const float now = demo_.clock().now();
        // Each match overwrites the one before, so the loop's direction decides which key wins:
        // counting up ends on the last key before now, counting down on the first one after. With
        // keys at 1, 2 and 3 and the play position at 2, back finds the key at 1 and forward the
        // one at 3; kOnItSeconds keeps the key at 2 out even when the position is slightly off.
        if (direction < 0) {
            for (int i = 0; i < n; ++i)
                if (currentController_->keyTime(static_cast<unsigned>(i)) < now - kOnItSeconds) target = i;
        } else {
            for (int i = n - 1; i >= 0; --i)
                if (currentController_->keyTime(static_cast<unsigned>(i)) > now + kOnItSeconds) target = i;
        }
    }
    // Covers a step past either end as well as a search that found no key.
    if (target < 0 || target >= n) return false;
    selectOnly(static_cast<unsigned>(target));
    seekToKey(static_cast<unsigned>(target));
    return true;
}

bool Editor::selectEndKey(bool last) {
    // The empty case has to go first: keyCount() is unsigned, and 0 - 1 would wrap to a huge
    // index.
    if (!currentController_ || currentController_->keyCount() == 0) return false;
    const unsigned k = last ? currentController_->keyCount() - 1 : 0;
    selectOnly(k);
    seekToKey(k);
    return true;
}

// Opens the entry line with the present figures of the key selected last. One key offers its time
// and value; several offer a value alone, since keys must keep different times. The purpose given
// to open tells confirmEntry how to read the answer.
void Editor::openKeyEntry() {
    if (!currentController_ || selectedKeys_.empty()) {
        notice_.show("no key selected: click one, then Enter", EditorNotice::Kind::Failed);
        return;
    }
    char text[64];
    const std::uint32_t k = selectedKeys_.back();
    if (k >= currentController_->keyCount()) return;
    if (selectedKeys_.size() == 1) {
        std::snprintf(text, sizeof text, "%.3f %.4f", static_cast<double>(currentController_->keyTime(k)),
                      static_cast<double>(currentController_->keyValue(k)));
        entryLine_.open(EditorEntryLine::Purpose::KeyTimeValue,
                        "key " + std::to_string(k + 1) + " of " + currentController_->name() + ", time and value:",
                        text);
    } else {
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(currentController_->keyValue(k)));
        entryLine_.open(EditorEntryLine::Purpose::KeyValues,
                        "value of the " + std::to_string(selectedKeys_.size()) + " selected keys:", text);
    }
}

// Input that is refused shows a notice and returns with the line still open, so that the author
// can correct it. The line closes once the input is accepted, or when there is no key left to
// apply it to.
void Editor::confirmEntry() {
    const EditorEntryLine::Purpose purpose = entryLine_.purpose;
    // Handled before the test for selected keys, because a marker needs neither a controller nor a
    // selection.
    if (purpose == EditorEntryLine::Purpose::MarkerName) {
        std::string name = entryLine_.text;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        if (!MarkerList::validName(name)) {
            notice_.show("a marker's name is 1 to " + std::to_string(MarkerList::kNameMaxBytes) + " characters",
                         EditorNotice::Kind::Failed);
            return;
        }
        entryLine_.close();
        addMarker(markerEntryTime_, name);
        return;
    }
    // The controller or selection may have changed since the line was opened.
    if (!currentController_ || selectedKeys_.empty()) {
        entryLine_.close();
        return;
    }
    const bool single = purpose == EditorEntryLine::Purpose::KeyTimeValue;
    float time = 0.0f, value = 0.0f;
    if (!parseTimeAndValue(entryLine_.text, single, time, value)) {
        notice_.show(single ? "type a time in seconds and a value, such as 12.5 0.3; ESC gives up"
                            : "type a value, such as 0.3; ESC gives up",
                     EditorNotice::Kind::Failed);
        return;
    }
    Controller& c = *currentController_;
    const unsigned n = c.keyCount();
    if (single) {
        const unsigned k = selectedKeys_.back();
        if (k >= n) {
            entryLine_.close();
            return;
        }
        // The neighbours limit the time, or 0 and the timeline's end where there is none. With
        // keys at 1, 2 and 4, the middle one may go to 1.5 or 3.9 but not to 1 or 4.
        const float earliest = k > 0 ? c.keyTime(k - 1) : 0.0f;
        const bool hasNext = k + 1 < n;
        const float latest = hasNext ? c.keyTime(k + 1) : timelineEnd();
        // Strict against a neighbouring key, inclusive at the timeline's ends. This keeps the keys
        // in time order, so the index k still names the same key after its time is set; the lines
        // below and stepSelection depend on that.
        const bool inside = (k > 0 ? time > earliest : time >= 0.0f) && (hasNext ? time < latest : time <= latest);
        if (!inside) {
            // The words follow the test above: "after" and "before" for limits that are refused,
            // "from" and "up to" for those allowed. A controller's only key on a 60 second
            // timeline reads "from 0.000s up to 60.000s", without the part about neighbours.
            notice_.show("the time must lie " + std::string(k > 0 ? "after " : "from ") + seconds(earliest) +
                             (hasNext ? " and before " : " up to ") + seconds(latest) +
                             (k > 0 || hasNext ? ", between the keys beside it" : ""),
                         EditorNotice::Kind::Failed);
            return;
        }
    }
    entryLine_.close();
    // All the setters run between beginStep and settleStep, so a new time and the values of many
    // keys make up one step. Returning early belongs above this line, or the step would be left
    // open.
    beginStep(single ? "key set" : std::to_string(selectedKeys_.size()) + " key values set");
    if (single) c.setKeyTime(selectedKeys_.back(), time);
    for (std::uint32_t k : selectedKeys_) c.setKeyValue(k, value);
    settleStep();
    timeline_.rebuild();
    // Read back because the controller may store something other than what was typed; the notice
    // gives the stored value.
    const float stored = c.keyValue(selectedKeys_.back());
    char said[128];
    if (single)
        std::snprintf(said, sizeof said, "key %u of %s at %.3fs, value %.4f", selectedKeys_.back() + 1,
                      c.name().c_str(), static_cast<double>(c.keyTime(selectedKeys_.back())),
                      static_cast<double>(stored));
    else
        std::snprintf(said, sizeof said, "%zu keys of %s at value %.4f", selectedKeys_.size(), c.name().c_str(),
                      static_cast<double>(stored));
    // snprintf cuts the text at 127 characters if the controller's name is long. The remark on the
    // range is added to the string afterwards, so it is never cut off.
    std::string line = said;
    if (stored != value) line += " (values are 0 to 1)";
    notice_.show(line, EditorNotice::Kind::Done);
}

void Editor::openMarkerEntry() {
    // Taken when the line opens and used by confirmEntry, so the marker lands where the play
    // position was at that moment, even if playback runs on while the name is typed.
    markerEntryTime_ = demo_.clock().now();
    // The suggested name counts the markers: with 3 there it is "marker 4". After a removal it can
    // repeat a name in use, which is allowed, as markers are told apart by time.
    entryLine_.open(EditorEntryLine::Purpose::MarkerName, "marker at " + seconds(markerEntryTime_) + ", its name:",
                    "marker " + std::to_string(markers_.markers.size() + 1));
}

void Editor::addMarker(float time, const std::string& name) {
    markers_.add(time, name);
    notice_.show("marker \"" + name + "\" at " + seconds(time) + "; Page Up and Page Down go from one to the next",
                 EditorNotice::Kind::Done);
    // Saved after the notice, so that a failure to save is the last thing said.
    saveMarkers();
}

void Editor::removeMarkerNearPlayPosition() {
    Marker removed;
    if (!markers_.removeNear(demo_.clock().now(), kMarkerReach, &removed)) {
        notice_.show("no marker within a second of the play position", EditorNotice::Kind::Done);
        return;
    }
    notice_.show("marker \"" + removed.name + "\" at " + seconds(removed.time) + " removed", EditorNotice::Kind::Done);
    saveMarkers();
}

bool Editor::jumpToMarker(int direction) {
    const float now = demo_.clock().now();
    // The slack skips the marker the play position stands on, so pressing the key again moves on
    // from it even when the clock is slightly off the marker's time.
    const Marker* m = direction < 0 ? markers_.before(now, kOnItSeconds) : markers_.after(now, kOnItSeconds);
    if (!m) {
        notice_.show(markers_.markers.empty() ? "no markers: M puts one at the play position"
                                              : direction < 0 ? "no marker before the play position"
                                                              : "no marker after the play position",
                     EditorNotice::Kind::Done);
        return false;
    }
    // A copy, because m points into the marker list and the calls below should not depend on that
    // list staying unchanged.
    const Marker at = *m;
    seekTo(at.time);
    timeline_.bringIntoView(at.time);
    notice_.show("at marker \"" + at.name + "\" (" + seconds(at.time) + ")", EditorNotice::Kind::Done);
    return true;
}

// A missing file is the ordinary case of no markers yet and says nothing. A file that is there but
// cannot be used is reported, and markersFileKept_ then stops saveMarkers from writing over it.
void Editor::loadMarkers() {
    const PathCheck what = inspectPath(kMarkersFile);
    if (what.kind == PathCheck::Missing) return;
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (what.kind != PathCheck::RegularFile) {
        problem = what.why;
    } else if (!readWholeFile(kMarkersFile, bytes, MarkerList::kFileMaxBytes + 1)) {
        problem = "cannot be read, or larger than " + std::to_string(MarkerList::kFileMaxBytes) + " bytes";
    } else {
        // The result needs no check: parse fills problem whenever it fails, and leaves the list as
        // it was.
        markers_.parse(bytes.data(), bytes.size(), problem);
    }
    if (problem.empty()) return;
    // An author's file that this build cannot read stays as it is.
    markersFileKept_ = true;
    const std::string line = std::string(kMarkersFile) + ": " + problem + "; no markers shown, the file is kept";
    host_.tell("Editor: " + line + "\n");
    notice_.show(line, EditorNotice::Kind::Failed);
}

void Editor::saveMarkers() {
    // Writing now would replace the author's unread file with a list that lacks its markers.
    // Markers added or removed in this run still change the list in memory.
    if (markersFileKept_) {
        notice_.show(std::string("markers not saved: ") + kMarkersFile +
                         " could not be read at the start and is kept as it was",
                     EditorNotice::Kind::Failed);
        return;
    }
    // With an error code create_directories does not throw. The code is not looked at, since a
    // folder that cannot be made shows up as the failed write below.
    std::error_code ec;
    std::filesystem::create_directories(kEditorFolder, ec);
    const std::string text = markers_.text();
    if (!writeFileAtomically(kMarkersFile, text.data(), text.size()))
        notice_.show(std::string("MARKERS NOT SAVED: ") + kMarkersFile + " could not be written",
                     EditorNotice::Kind::Failed);
}

}  // namespace kelm
