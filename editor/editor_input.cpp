// The editor's mouse and keyboard: every window message reaches it before the
// layers. Button messages act where the last mouse move left the mouse.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "editor/editor.h"
#include "editor/editor_key_split.h"
#include "editor/editor_layout.h"
#include "platform/key_codes.h"

namespace kelm {

namespace {

// Inside a band, both ends open.
bool within(float y, const layout::Band& band) { return band.bottom < y && y < band.top; }

// Shift makes a value drag this much finer.
constexpr float kFineDrag = 0.1f;
// Releasing the left button this far outside the selected segment deselects it.
constexpr float kSegmentReleaseMargin = 0.01f;

// Bit 30 of a key message: the key was down already (auto-repeat).
constexpr LongParam kKeyWasDown = LongParam(1) << 30;
constexpr int kBackspace = 0x08;

// The wheel: each notch (120 units) zooms in or out by this factor, or with
// Shift scrolls by this share of the view (a notch away from the user goes
// back in time). With Control it zooms the values.
constexpr int kWheelNotch = 120;
constexpr double kZoomPerNotch = 0.8;
constexpr double kPanPerNotch = 0.1;

// The find line of the controllers panel holds this much at most.
constexpr std::size_t kFindMax = 40;

// What a segment button does, for the undo history.
std::string segmentButtonStep(int button) {
    static const char* const kShapes[] = {"linear", "smoothstep", "exponential", "minexponential"};
    static const char* const kEndpoints[] = {"valval", "valzero", "valone", "zeroval", "oneval", "oneone", "zerozero"};
    if (button >= idOf(SegmentButton::Linear) && button <= idOf(SegmentButton::Minexponential))
        return std::string("segment shape set to ") + kShapes[button];
    if (button >= idOf(SegmentButton::ValVal) && button <= idOf(SegmentButton::ZeroZero))
        return std::string("segment endpoints set to ") + kEndpoints[button - idOf(SegmentButton::ValVal)];
    return "segment changed";
}

bool printableKey(int key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == VK_SPACE; }

}  // namespace

bool Editor::handleMessage(WindowHandle, std::uint32_t message, WordParam wordParam, LongParam longParam) {
    const EditorViewport viewport = host_.viewport();
    relayout(viewport);
    timeline_.pixelWidth = viewport.width;
    if (swallowedRelease_ != 0 && message == swallowedRelease_) {
        // The release of the click that closed the help.
        swallowedRelease_ = 0;
        return false;
    }
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
        swallowedRelease_ = 0;
        if (helpVisible_) {
            // A click closes it and does nothing else, its release neither.
            helpVisible_ = false;
            swallowedRelease_ = message + 1;  // WM_xBUTTONUP follows WM_xBUTTONDOWN
            return false;
        }
    }
    bool kept = false;
    switch (message) {
    case WM_KEYDOWN:
        kept = onKeyDown(wordParam, longParam);
        break;
    case WM_KEYUP:
        if (wordParam < keyDown_.size()) keyDown_[wordParam] = 0;
        if (entryOpenedBy_ >= 0 && wordParam == static_cast<WordParam>(entryOpenedBy_)) entryOpenedBy_ = -1;
        if (keptKeyUp_ >= 0 && wordParam == static_cast<WordParam>(keptKeyUp_)) {
            keptKeyUp_ = -1;
            kept = true;
        }
        break;
    case WM_CHAR:
        onChar(wordParam);
        break;
    case WM_MOUSEMOVE:
        onMouseMove(longParam, viewport);
        break;
    case WM_MOUSEWHEEL:
        onWheel(wordParam);
        break;
    case WM_LBUTTONDOWN:
        onLeftDown();
        break;
    case WM_LBUTTONUP:
        onLeftUp();
        break;
    case WM_RBUTTONDOWN:
        onRightDown();
        break;
    case WM_RBUTTONUP:
        onRightUp();
        break;
    case WM_MBUTTONDOWN:
        onMiddleDown();
        break;
    default:
        break;
    }
    // A gesture is over once no drag goes on; a recording pass goes on
    // until record mode goes off, as a step of its own.
    if (openStep_ == OpenStep::Gesture && dragState_ == DragState::None) settleStep();
    if (recordMode_ && openStep_ == OpenStep::None) openStep(kRecordedKeysStep, OpenStep::RecordPass);
    dropRedoIfEdited();
    refreshUnsaved();
    return kept;
}

bool Editor::onKeyDown(WordParam key, LongParam longParam) {
    if (key < keyDown_.size()) keyDown_[key] = 1;
    const bool repeat = (longParam & kKeyWasDown) != 0;
    if (entryLine_.isOpen()) return onEntryKey(static_cast<int>(key));
    if (key == VK_SPACE && recordMode_ && !repeat) notePress();
    if (helpVisible_) {
        // Any key closes it and does nothing else; keys held from before
        // repeat without closing it.
        if (!repeat) helpVisible_ = false;
        return false;
    }
    if (controllersList_.open && key < keyDown_.size() && onFindKey(static_cast<int>(key))) return true;
    // Auto-repeat sends more key-downs: each one undoes (or redoes) once more.
    if (keyDown_[VK_CONTROL] && keyDown_['Z']) {
        if (keyDown_[VK_SHIFT])
            redo();
        else
            undo();
    } else if (keyDown_[VK_CONTROL] && keyDown_['Y']) {
        redo();
    }
    if (!repeat && key < keyDown_.size()) onKeyPressed(static_cast<int>(key));
    return false;
}

// While the entry line is open it takes every key; the release of the key
// that closed it is kept too, so that ESC does not end the program.
bool Editor::onEntryKey(int key) {
    entryOpenedBy_ = -1;
    switch (entryLine_.keyPressed(key)) {
    case EditorEntryLine::Outcome::Confirmed:
        confirmEntry();
        if (!entryLine_.isOpen()) keptKeyUp_ = key;
        break;
    case EditorEntryLine::Outcome::Cancelled:
        keptKeyUp_ = key;
        notice_.show("nothing changed: the entry was given up", EditorNotice::Kind::Done);
        break;
    case EditorEntryLine::Outcome::Editing:
        break;
    }
    return true;
}

// While the controllers panel is open, typing finds a controller: letters,
// digits and spaces go to its find line (they come as characters), Backspace
// takes one back, ESC empties it and Enter shows the one row left.
bool Editor::onFindKey(int key) {
    if (keyDown_[VK_CONTROL] || keyDown_[VK_MENU]) return false;
    const std::string& find = controllersList_.filter();
    if (key == kBackspace) {
        if (!find.empty()) controllersList_.setFilter(find.substr(0, find.size() - 1));
        return true;
    }
    if (key == VK_ESCAPE) {
        if (find.empty()) return false;
        controllersList_.setFilter("");
        keptKeyUp_ = VK_ESCAPE;
        return true;
    }
    if (key == VK_RETURN) {
        if (controllersList_.shownCount() == 1) {
            showController(controllersList_.shownItem(0).id);
            controllersList_.open = false;
            controllersList_.setFilter("");
        }
        keptKeyUp_ = VK_RETURN;
        return true;
    }
    return printableKey(key) || (key >= VK_OEM_4 && key <= VK_OEM_6);
}

void Editor::onChar(WordParam code) {
    if (entryLine_.isOpen()) {
        // The character of the key that opened the line comes after it: not
        // the first letter of what the author types.
        const int openedBy = entryOpenedBy_;
        entryOpenedBy_ = -1;
        if (openedBy >= 0 && code < 128 && std::toupper(static_cast<int>(code)) == openedBy) return;
        entryLine_.typed(static_cast<unsigned>(code));
        return;
    }
    if (!controllersList_.open || code < 32 || code > 126 || keyDown_[VK_CONTROL] || keyDown_[VK_MENU]) return;
    const std::string& find = controllersList_.filter();
    if (find.size() < kFindMax) controllersList_.setFilter(find + static_cast<char>(code));
}

// The keys that act once per press.
void Editor::onKeyPressed(int key) {
    const bool control = keyDown_[VK_CONTROL] != 0;
    const bool alt = keyDown_[VK_MENU] != 0;
    const bool shift = keyDown_[VK_SHIFT] != 0;
    if (key == VK_F1) {
        helpVisible_ = true;
        return;
    }
    if (control && !alt) {
        if (key == 'C') copySelection();
        if (key == 'V') pasteClipboard();
        if (key == 'S') saveSync();
        if (key == 'A') selectAllInView();
        return;
    }
    if (control || alt) return;
    char said[96];
    switch (key) {
    case 'G':
        toggleGridSnap();
        break;
    case 'F':
        fitValues();
        break;
    case 'R':
        takeSyncFileFromDisk();
        break;
    case 'M':
        if (shift)
            removeMarkerNearPlayPosition();
        else {
            openMarkerEntry();
            entryOpenedBy_ = key;
        }
        break;
    case VK_RETURN:
        openKeyEntry();
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (!stepSelection(key == VK_LEFT ? -1 : 1))
            notice_.show(key == VK_LEFT ? "no key before it" : "no key after it", EditorNotice::Kind::Done);
        break;
    case VK_HOME:
    case VK_END:
        selectEndKey(key == VK_END);
        break;
    case VK_PRIOR:
    case VK_NEXT:
        jumpToMarker(key == VK_PRIOR ? -1 : 1);
        break;
    case VK_OEM_4:
        timeline_.loop.setStart(demo_.clock().now());
        std::snprintf(said, sizeof said, "loop starts at %.3fs%s", static_cast<double>(timeline_.loop.start),
                      timeline_.loop.hasEnd ? "" : "; ] sets its end");
        notice_.show(said, EditorNotice::Kind::Done);
        break;
    case VK_OEM_6:
        timeline_.loop.setEnd(demo_.clock().now());
        std::snprintf(said, sizeof said, "loop ends at %.3fs%s", static_cast<double>(timeline_.loop.end),
                      timeline_.loop.hasStart ? "" : "; [ sets its start");
        notice_.show(said, EditorNotice::Kind::Done);
        break;
    case VK_OEM_5:
        if (timeline_.loop.hasStart || timeline_.loop.hasEnd) notice_.show("no loop", EditorNotice::Kind::Done);
        timeline_.loop.clear();
        break;
    default:
        break;
    }
}

void Editor::onWheel(WordParam wordParam) {
    if (helpVisible_ || !(mouseY_ < timeline_.bands.top())) return;
    const auto delta = static_cast<std::int16_t>((wordParam >> 16) & 0xFFFF);
    const double notches = static_cast<double>(delta) / kWheelNotch;
    if (keyDown_[VK_CONTROL] || (wordParam & MK_CONTROL)) {
        // Around the value under the mouse in the curve band, else the middle one.
        const float at = within(mouseY_, timeline_.bands.curve) ? timeline_.yToValue(mouseY_)
                                                          : (timeline_.values.low + timeline_.values.high) / 2.0f;
        timeline_.values.zoomAround(at, static_cast<float>(std::pow(kZoomPerNotch, notches)));
        timeline_.rebuild();
        return;
    }
    if (keyDown_[VK_SHIFT] || (wordParam & MK_SHIFT))
        timeline_.pan(-notches * kPanPerNotch);
    else
        timeline_.zoomAround(mouseX_, std::pow(kZoomPerNotch, notches));
    if (cursorLineVisible_) cursorTime_ = timeline_.xToTime(mouseX_);
}

// The value axis: the strip at the right of the curve band where the grid's numbers are.
bool Editor::onValueAxis() const {
    const float width = static_cast<float>(std::max(timeline_.viewport.width, 1));
    return within(mouseY_, timeline_.bands.curve) && mouseX_ >= 1.0f - layout::kValueAxisPx / width && mouseX_ <= 1.0f;
}

void Editor::onMouseMove(LongParam longParam, const EditorViewport& viewport) {
    // The low and high words as unsigned numbers, as the message packs them.
    const std::uint32_t packed = static_cast<std::uint32_t>(longParam);
    const float px = static_cast<float>(packed & 0xFFFFu);
    const float py = static_cast<float>((packed >> 16) & 0xFFFFu);
    mouseX_ = px / static_cast<float>(viewport.width);
    mouseY_ = 1.0f - (py - static_cast<float>(viewport.y)) / static_cast<float>(viewport.height);
    cursorLineVisible_ = false;

    updateStatus();
    hoveredKey_ = timeline_.keyAt(mouseX_, mouseY_);

    switch (dragState_) {
    case DragState::KeyTime:
        if (selectedKeys_.size() == 1 && currentController_) {
            float target = timeline_.xToTime(mouseX_);
            const float compared = keyDown_[VK_SHIFT] ? timeline_.compareKeyTimeAt(mouseX_) : -1.0f;
            // A compare key near the mouse wins over the beat grid.
            target = compared >= 0.0f ? compared : gridTime(target);
            currentController_->setKeyTime(selectedKeys_[0], target);
            hoveredKey_ = -1;
            timeline_.rebuild();
        }
        break;
    case DragState::KeyBlock:
        if (currentController_) dragBlock();
        break;
    case DragState::KeyValue:
        if (currentController_) dragValues();
        break;
    case DragState::BoxSelect:
        if (currentController_) dragBox();
        break;
    case DragState::ValuePan: {
        const float perY = timeline_.values.span() / (timeline_.bands.curve.top - timeline_.bands.curve.bottom);
        timeline_.values.pan((dragLastY_ - mouseY_) * perY);
        dragLastY_ = mouseY_;
        timeline_.rebuild();
        break;
    }
    case DragState::None:
        break;
    }

    if (mouseY_ < timeline_.bands.top() && dragState_ == DragState::None) {
        cursorLineVisible_ = true;
        cursorTime_ = timeline_.xToTime(mouseX_);
    }
    if (rangeSelecting_) {
        rangeEnd_ = timeline_.xToTime(mouseX_);
        timeline_.selectionVisible = true;
        timeline_.selectionStart = rangeStart_;
        timeline_.selectionEnd = rangeEnd_;
    }
    controllersList_.mouseMoved(mouseX_, mouseY_);
    workspaceList_.mouseMoved(mouseX_, mouseY_);
    layersList_.mouseMoved(mouseX_, mouseY_);
    // A search lasts while its panel is open.
    if (!controllersList_.open && !controllersList_.filter().empty()) controllersList_.setFilter("");
}

// The selected keys follow the mouse's height through the value view, each
// from its own value, ten times finer while Shift is down.
void Editor::dragValues() {
    const float perY = timeline_.values.span() / (timeline_.bands.curve.top - timeline_.bands.curve.bottom);
    dragMoved_ += (mouseY_ - dragLastY_) * perY * (keyDown_[VK_SHIFT] ? kFineDrag : 1.0f);
    dragLastY_ = mouseY_;
    for (std::size_t j = 0; j < selectedKeys_.size() && j < dragStartValues_.size(); ++j)
        currentController_->setKeyValue(selectedKeys_[j], dragStartValues_[j] + dragMoved_);
    hoveredKey_ = -1;
    timeline_.rebuild();
}

// The keys between where the box began and the mouse are selected (added to
// those kept with Control).
void Editor::dragBox() {
    const float a = boxStartTime_;
    const float b = timeline_.xToTime(mouseX_);
    const float from = std::min(a, b), to = std::max(a, b);
    selectedKeys_ = boxKept_;
    for (unsigned i = 0; i < currentController_->keyCount(); ++i) {
        const float t = currentController_->keyTime(i);
        if (from <= t && t <= to && std::find(selectedKeys_.begin(), selectedKeys_.end(), i) == selectedKeys_.end())
            selectedKeys_.push_back(i);
    }
}

// Alt + left press in the key band: the selected keys (with the one under
// the mouse) start moving together. False when there is none to move.
bool Editor::startBlockDrag() {
    if (!currentController_) return false;
    std::vector<std::uint32_t> chosen = selectedKeys_;
    const int under = timeline_.keyAt(mouseX_, mouseY_);
    if (under != -1) chosen.push_back(static_cast<std::uint32_t>(under));
    blockKeys_ = blockIndices(*currentController_, chosen);
    if (blockKeys_.empty()) return false;
    beginStep(blockKeys_.size() == 1 ? "key moved" : std::to_string(blockKeys_.size()) + " keys moved");
    blockFrom_.clear();
    blockAnchor_ = 0;
    for (std::size_t j = 0; j < blockKeys_.size(); ++j) {
        blockFrom_.push_back(currentController_->keyTime(blockKeys_[j]));
        if (static_cast<int>(blockKeys_[j]) == under) blockAnchor_ = j;
    }
    blockGrabTime_ = timeline_.xToTime(mouseX_);
    selectedKeys_ = blockKeys_;
    cursorLineVisible_ = false;
    dragState_ = DragState::KeyBlock;
    return true;
}

// The key grabbed follows the mouse, snapping like a single key; the others
// keep their distance from it.
void Editor::dragBlock() {
    float target = blockFrom_[blockAnchor_] + (timeline_.xToTime(mouseX_) - blockGrabTime_);
    const float compared = keyDown_[VK_SHIFT] ? timeline_.compareKeyTimeAt(timeline_.timeToX(target)) : -1.0f;
    target = compared >= 0.0f ? compared : gridTime(target);
    moveKeys(*currentController_, blockKeys_, blockFrom_, target - blockFrom_[blockAnchor_], timelineEnd());
    hoveredKey_ = -1;
    timeline_.rebuild();
}

void Editor::onLeftDown() {
    // A click elsewhere gives the entry line up.
    if (entryLine_.isOpen()) {
        entryLine_.close();
        notice_.show("nothing changed: the entry was given up", EditorNotice::Kind::Done);
    }
    if (keyDown_[VK_MENU] && !keyDown_[VK_TAB] && timeline_.bands.keyZone().bottom <= mouseY_ &&
        mouseY_ < timeline_.bands.keyZone().top && startBlockDrag())
        return;
    if (keyDown_[VK_TAB]) {
        seekTo(timeline_.xToTime(mouseX_));
        return;
    }

    switch (transportButtons_.buttonAt(mouseX_, mouseY_)) {
    case idOf(TransportButton::Play):
        demo_.setPaused(false);
        break;
    case idOf(TransportButton::Pause):
        demo_.setPaused(true);
        break;
    case idOf(TransportButton::Record):
        switchRecordMode();
        break;
    default:
        break;
    }

    const int w = workspaceList_.itemAt(mouseX_, mouseY_);
    if (w != -1) {
        onWorkspaceRow(w);
        workspaceList_.open = false;
    }

    const int c = controllersList_.itemAt(mouseX_, mouseY_);
    if (c != -1) {
        if (!keyDown_[VK_SHIFT]) {
            showController(c);
        } else {
            ControllerSet* set = demo_.controllerSet();
            timeline_.toggleCompare(set ? set->controllerAt(static_cast<unsigned>(c)) : nullptr);
            controllersList_.toggleSecondHighlight(c);
        }
    }

    if (onValueAxis()) {
        // The value view follows the mouse; a double click fits it again.
        const std::uint32_t now = host_.messageTime();
        if (axisPressed_ && now - lastAxisPressTime_ <= kDoubleClickMs && nearLastPress()) {
            fitValues();
            axisPressed_ = false;
            return;
        }
        axisPressed_ = true;
        lastAxisPressTime_ = now;
        lastPressX_ = mouseX_;
        lastPressY_ = mouseY_;
        dragState_ = DragState::ValuePan;
        dragLastY_ = mouseY_;
        cursorLineVisible_ = false;
        return;
    }
    if (selectedSegment_ != -1 && currentController_ && mouseY_ > timeline_.bands.curve.bottom) {
        // Above the curve band with a segment selected: its buttons, if hit.
        const int b = segmentButtons_.buttonAt(mouseX_, mouseY_);
        if (b != -1) onSegmentButton(b);
    } else if (mouseY_ < timeline_.bands.keyZone().bottom) {
        axisPressed_ = false;
        selectedSegment_ = timeline_.highlightedSegment = -1;
        timeline_.rebuild();
        rangeStart_ = rangeEnd_ = timeline_.xToTime(mouseX_);
        rangeSelecting_ = true;
        timeline_.selectionVisible = true;
        timeline_.selectionStart = rangeStart_;
        timeline_.selectionEnd = rangeEnd_;
    } else if (mouseY_ < timeline_.bands.keyZone().top) {
        onKeyBandPress();
    } else {
        selectedSegment_ = timeline_.highlightedSegment = -1;
        timeline_.rebuild();
    }

    if (within(mouseY_, timeline_.bands.curve) && currentController_)
        selectSegment(currentController_->segmentAt(timeline_.xToTime(mouseX_)));
}

// The second press of a double click lies this close to the first.
bool Editor::nearLastPress() const {
    const float w = static_cast<float>(std::max(timeline_.viewport.width, 1));
    const float h = static_cast<float>(std::max(timeline_.viewport.height, 1));
    return std::fabs(mouseX_ - lastPressX_) * w <= layout::kDoubleClickPx &&
           std::fabs(mouseY_ - lastPressY_) * h <= layout::kDoubleClickPx;
}

// A press in the handle band: on a key it selects that key and starts moving
// it in time (with Control it adds the key to the selection or takes it out
// and moves nothing; twice in a row it opens the entry line); over empty
// space it starts a box selection.
void Editor::onKeyBandPress() {
    const bool control = keyDown_[VK_CONTROL] != 0;
    const int k = timeline_.keyAt(mouseX_, mouseY_);
    const std::uint32_t now = host_.messageTime();
    if (k == -1) {
        lastPressKey_ = -1;
        if (!currentController_) return;
        boxKept_ = control ? selectedKeys_ : std::vector<std::uint32_t>{};
        selectedKeys_ = boxKept_;
        boxStartTime_ = timeline_.xToTime(mouseX_);
        dragState_ = DragState::BoxSelect;
        cursorLineVisible_ = false;
        return;
    }
    const auto key = static_cast<std::uint32_t>(k);
    const bool twice = k == lastPressKey_ && now - lastPressTime_ <= kDoubleClickMs && nearLastPress();
    lastPressKey_ = twice ? -1 : k;
    lastPressTime_ = now;
    lastPressX_ = mouseX_;
    lastPressY_ = mouseY_;
    if (control) {
        const auto at = std::find(selectedKeys_.begin(), selectedKeys_.end(), key);
        if (at == selectedKeys_.end())
            selectedKeys_.push_back(key);
        else
            selectedKeys_.erase(at);
        return;
    }
    selectOnly(key);
    if (twice) {
        openKeyEntry();
        return;
    }
    beginStep("key moved");
    cursorLineVisible_ = false;
    dragState_ = DragState::KeyTime;
}

void Editor::onSegmentButton(int button) {
    beginStep(segmentButtonStep(button));
    const unsigned s = static_cast<unsigned>(selectedSegment_);
    if (button >= idOf(SegmentButton::Linear) && button <= idOf(SegmentButton::Minexponential))
        currentController_->setSegmentMode(s, static_cast<std::uint32_t>(button + 1), 0);
    if (button >= idOf(SegmentButton::ValVal) && button <= idOf(SegmentButton::ZeroZero))
        currentController_->setSegmentMode(s, 0, static_cast<std::uint32_t>(button - 3));
    timeline_.rebuild();
}

void Editor::onWorkspaceRow(int row) {
    switch (row) {
    case idOf(WorkspaceRow::Save):
        saveSync();
        break;
    case idOf(WorkspaceRow::Undo):
        undo();
        break;
    case idOf(WorkspaceRow::Reset):
        reloadSync();
        break;
    case idOf(WorkspaceRow::Help):
        helpVisible_ = true;
        break;
    case idOf(WorkspaceRow::Restore):
        restoreLeftover();
        break;
    default:
        break;
    }
}

void Editor::onLeftUp() {
    if (currentController_ && selectedSegment_ != -1) {
        const unsigned s = static_cast<unsigned>(selectedSegment_);
        const float x0 = timeline_.timeToX(currentController_->keyTime(s));
        const float x1 = timeline_.timeToX(currentController_->segmentEndTime(s));
        if (x0 - kSegmentReleaseMargin > mouseX_ || x1 + kSegmentReleaseMargin < mouseX_) {
            selectedSegment_ = timeline_.highlightedSegment = -1;
            timeline_.rebuild();
        }
    }
    if (rangeSelecting_) {
        timeline_.zoomToSelection();
        cursorTime_ = timeline_.xToTime(mouseX_);
        rangeSelecting_ = false;
    }
    if (dragState_ != DragState::KeyValue) dragState_ = DragState::None;
}

void Editor::onRightDown() {
    if (keyDown_[VK_DELETE]) {
        const int k = timeline_.keyAt(mouseX_, mouseY_);
        beginStep("key deleted");
        if (k != -1 && currentController_) {
            currentController_->removeKey(static_cast<unsigned>(k));
            // The selection keeps naming the same keys.
            std::vector<std::uint32_t> kept;
            for (std::uint32_t s : selectedKeys_)
                if (s != static_cast<std::uint32_t>(k)) kept.push_back(s > static_cast<std::uint32_t>(k) ? s - 1 : s);
            selectedKeys_ = kept;
        }
        hoveredKey_ = selectedSegment_ = timeline_.highlightedSegment = -1;
        timeline_.rebuild();
        return;
    }
    if (mouseY_ <= timeline_.bands.keyZone().bottom) {
        timeline_.showAll();
        return;
    }
    // Over the timeline: the key under the mouse, or else the selection,
    // follows the mouse in value.
    if (!(mouseY_ < timeline_.bands.top()) || !currentController_) return;
    if (hoveredKey_ != -1 &&
        std::find(selectedKeys_.begin(), selectedKeys_.end(), static_cast<std::uint32_t>(hoveredKey_)) ==
            selectedKeys_.end())
        selectOnly(static_cast<unsigned>(hoveredKey_));
    if (selectedKeys_.empty()) return;
    beginStep(selectedKeys_.size() == 1 ? "key value changed" : "key values changed");
    cursorLineVisible_ = false;
    dragLastY_ = mouseY_;
    dragMoved_ = 0.0f;
    dragStartValues_.clear();
    for (std::uint32_t k : selectedKeys_) dragStartValues_.push_back(currentController_->keyValue(k));
    dragState_ = DragState::KeyValue;
}

void Editor::onRightUp() {
    if (dragState_ == DragState::KeyValue) dragState_ = DragState::None;
}

void Editor::onMiddleDown() {
    selectedSegment_ = timeline_.highlightedSegment = -1;
    timeline_.rebuild();
    if (timeline_.keyAt(mouseX_, mouseY_) == -1 && currentController_ && within(mouseY_, timeline_.bands.insertZone())) {
        const float t = gridTime(timeline_.xToTime(mouseX_));
        // Snapped onto a key that is there already: nothing to add.
        bool taken = false;
        if (gridSnap_)
            for (unsigned i = 0; i < currentController_->keyCount(); ++i)
                taken = taken || currentController_->keyTime(i) == t;
        if (!taken && roomForKeys(1, "key not added")) {
            beginStep("key added");
            const int added = insertKeyOnCurve(*currentController_, t);
            // The new key is selected, to be typed into with Enter or moved.
            if (added >= 0) selectOnly(static_cast<unsigned>(added));
            hoveredKey_ = timeline_.keyAt(mouseX_, mouseY_);
        }
    }
    timeline_.rebuild();
}

}  // namespace kelm
