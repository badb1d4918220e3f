// The editor's mouse and keyboard: every window message reaches it before the
// layers. Button messages act where the last mouse move left the mouse.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "audio/music_stream.h"
#include "editor/editor.h"
#include "editor/editor_key_split.h"
#include "editor/editor_layout.h"
#include "platform/key_codes.h"

namespace kelm {

namespace {

// Milliseconds of a time in seconds, truncated toward zero, kept inside int32.
std::int32_t toMs(float seconds) {
    const float ms = seconds * 1000.0f;
    if (!(ms > -2147483520.0f)) return ms != ms ? 0 : INT32_MIN;
    if (ms >= 2147483520.0f) return INT32_MAX;
    return static_cast<std::int32_t>(ms);
}

// Inside a band, both ends open.
bool within(float y, const layout::Band& band) { return band.bottom < y && y < band.top; }

// A value drag: ten value units per screen height.
constexpr float kValuePerHeight = 10.0f;
// Releasing the left button this far outside the selected segment deselects it.
constexpr float kSegmentReleaseMargin = 0.01f;

// A press lies this far back at most; a larger age means clocks that disagree.
constexpr std::int32_t kPressAgeMaxMs = 5000;
// Bit 30 of a key message: the key was down already (auto-repeat).
constexpr LongParam kKeyWasDown = LongParam(1) << 30;

// The wheel: each notch (120 units) zooms in or out by this factor, or with
// Shift scrolls by this share of the view (a notch away from the user goes
// back in time).
constexpr int kWheelNotch = 120;
constexpr double kZoomPerNotch = 0.8;
constexpr double kPanPerNotch = 0.1;

constexpr const char* kRecordedKeys = "keys recorded";

// What a segment button does, for the undo history.
std::string segmentButtonStep(int button) {
    static const char* const kShapes[] = {"linear", "smoothstep", "exponential", "minexponential"};
    static const char* const kEndpoints[] = {"valval", "valzero", "valone", "zeroval", "oneval", "oneone", "zerozero"};
    if (button >= 0 && button <= 3) return std::string("segment shape set to ") + kShapes[button];
    if (button >= 4 && button <= 10) return std::string("segment endpoints set to ") + kEndpoints[button - 4];
    return "segment changed";
}

}  // namespace

void Editor::handleMessage(WindowHandle, std::uint32_t message, WordParam wordParam, LongParam longParam) {
    const EditorViewport viewport = host_.viewport();
    timeline.pixelWidth = viewport.width;
    if (swallowedRelease_ != 0 && message == swallowedRelease_) {
        // The release of the click that closed the help.
        swallowedRelease_ = 0;
        return;
    }
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
        swallowedRelease_ = 0;
        if (helpVisible) {
            // A click closes it and does nothing else, its release neither.
            helpVisible = false;
            swallowedRelease_ = message + 1;  // WM_xBUTTONUP follows WM_xBUTTONDOWN
            return;
        }
    }
    switch (message) {
    case WM_KEYDOWN: {
        if (wordParam < keyDown.size()) keyDown[wordParam] = 1;
        const bool repeat = (longParam & kKeyWasDown) != 0;
        if (wordParam == VK_SPACE && recordMode && !repeat) notePress();
        if (helpVisible) {
            // Any key closes it and does nothing else; keys held from before
            // repeat without closing it.
            if (!repeat) helpVisible = false;
            break;
        }
        // Auto-repeat sends more key-downs: each one undoes (or redoes) once more.
        if (keyDown[VK_CONTROL] && keyDown['Z']) {
            if (keyDown[VK_SHIFT])
                redo();
            else
                undo();
        } else if (keyDown[VK_CONTROL] && keyDown['Y']) {
            redo();
        }
        if (!repeat && wordParam < keyDown.size()) onKeyPressed(static_cast<int>(wordParam));
        break;
    }
    case WM_KEYUP:
        if (wordParam < keyDown.size()) keyDown[wordParam] = 0;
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
    if (openStep_ == OpenStep::Gesture && dragState == 0) settleStep();
    if (recordMode && openStep_ == OpenStep::None) openStep(kRecordedKeys, OpenStep::RecordPass);
    dropRedoIfEdited();
    refreshUnsaved();
}

// The keys that act once per press: F1, G, [, ], backslash, Control+C, V and S.
void Editor::onKeyPressed(int key) {
    const bool control = keyDown[VK_CONTROL] != 0;
    const bool alt = keyDown[VK_MENU] != 0;
    if (key == VK_F1) {
        helpVisible = true;
        return;
    }
    if (control && !alt) {
        if (key == 'C') copySelection();
        if (key == 'V') pasteClipboard();
        if (key == 'S') saveSync();
        return;
    }
    if (control || alt) return;
    char said[96];
    switch (key) {
    case 'G':
        toggleGridSnap();
        break;
    case VK_OEM_4:
        timeline.loop.setStart(demo.clock().now());
        std::snprintf(said, sizeof said, "loop starts at %.3fs%s", timeline.loop.start,
                      timeline.loop.hasEnd ? "" : "; ] sets its end");
        notice.show(said, EditorNotice::Kind::Done);
        break;
    case VK_OEM_6:
        timeline.loop.setEnd(demo.clock().now());
        std::snprintf(said, sizeof said, "loop ends at %.3fs%s", timeline.loop.end,
                      timeline.loop.hasStart ? "" : "; [ sets its start");
        notice.show(said, EditorNotice::Kind::Done);
        break;
    case VK_OEM_5:
        if (timeline.loop.hasStart || timeline.loop.hasEnd) notice.show("no loop", EditorNotice::Kind::Done);
        timeline.loop.clear();
        break;
    default:
        break;
    }
}

void Editor::toggleGridSnap() {
    if (!gridSnap && !timeline.beatGrid.valid()) {
        notice.show("no beat grid to snap to: the settings give no tempo ([EDITOR] BPM)", EditorNotice::Kind::Failed);
        return;
    }
    gridSnap = !gridSnap;
    updateStatus();
}

float Editor::gridTime(float t) const {
    if (!gridSnap || !timeline.beatGrid.valid()) return t;
    return timeline.beatGrid.snap(t, timeline.beatGrid.snapStep(timeline.pixelsPerSecond()));
}

float Editor::timelineEnd() const {
    if (demo.lastEndMs() > 0) return static_cast<float>(demo.lastEndMs()) / 1000.0f;
    if (timeline.frameCount > 0)
        return static_cast<float>(timeline.frameCount) / static_cast<float>(timeline.sampleRate);
    return std::numeric_limits<float>::infinity();
}

void Editor::copySelection() {
    if (!currentController) return;
    KeyBlock block = copyKeys(*currentController, selectedKeys);
    if (block.empty()) {
        notice.show("nothing to copy: Control+click keys to select them", EditorNotice::Kind::Failed);
        return;
    }
    clipboard = std::move(block);
    notice.show("copied " + std::to_string(clipboard.keys.size()) +
                    (clipboard.keys.size() == 1 ? " key of " : " keys of ") + currentController->name(),
                EditorNotice::Kind::Done);
}

void Editor::pasteClipboard() {
    if (!currentController) return;
    if (clipboard.empty()) {
        notice.show("nothing to paste: Control+C copies the selected keys", EditorNotice::Kind::Failed);
        return;
    }
    const float at = gridTime(demo.clock().now());
    const float latest = timelineEnd();
    char said[160];
    if (!(at <= latest)) {
        std::snprintf(said, sizeof said, "nothing pasted: %.3fs lies past the end of the timeline (%.3fs)", at,
                      latest);
        notice.show(said, EditorNotice::Kind::Failed);
        return;
    }
    if (!roomForKeys(clipboard.keys.size(), "nothing pasted")) return;
    beginStep("keys pasted");
    const unsigned pasted = pasteKeys(*currentController, clipboard, at, latest);
    describeStep(std::to_string(pasted) + (pasted == 1 ? " key pasted" : " keys pasted"));
    // The pasted keys stay selected, to be moved together or copied again.
    selectedKeys.clear();
    for (std::size_t j = 0; j < pasted; ++j) {
        const float t = at + clipboard.keys[j].time;
        for (unsigned i = 0; i < currentController->keyCount(); ++i)
            if (currentController->keyTime(i) == t) selectedKeys.push_back(i);
    }
    hoveredKey = -1;
    timeline.rebuild();
    const std::size_t left = clipboard.keys.size() - pasted;
    std::snprintf(said, sizeof said, "pasted %u %s at %.3fs into %s", pasted, pasted == 1 ? "key" : "keys", at,
                  currentController->name().c_str());
    std::string line = said;
    if (left > 0) line += "; " + std::to_string(left) + " past the end of the timeline left out";
    notice.show(line, left > 0 ? EditorNotice::Kind::Failed : EditorNotice::Kind::Done);
}

void Editor::seekTo(float t) {
    // Demo time and music move together; the clock's start offset is taken
    // off so that the demo shows t whatever --start said.
    DemoClock& clock = demo.clock();
    clock.setRunningTime(t - clock.startOffset());
    if (hasMusicStream()) demo.musicStream()->setTimeMs(toMs(t));
    loopWatchTime_ = clock.now();
    demo.refreshWhilePaused();
}

void Editor::clockTicked() {
    const float now = demo.clock().now();
    const float before = loopWatchTime_;
    loopWatchTime_ = now;
    if (demo.state() != DemoState::Running) return;
    bool wrapped = false;
    const float to = timeline.loop.follow(before, now, timelineEnd(), wrapped);
    if (wrapped) seekTo(to);
}

void Editor::onWheel(WordParam wordParam) {
    if (helpVisible || !(mouseY < layout::kTimelineTop)) return;
    const auto delta = static_cast<std::int16_t>((wordParam >> 16) & 0xFFFF);
    const double notches = static_cast<double>(delta) / kWheelNotch;
    if (keyDown[VK_SHIFT] || (wordParam & MK_SHIFT))
        timeline.pan(-notches * kPanPerNotch);
    else
        timeline.zoomAround(mouseX, std::pow(kZoomPerNotch, notches));
    if (cursorLineVisible) cursorTime = timeline.xToTime(mouseX);
}

void Editor::updateStatus() {
    std::snprintf(statusText, sizeof statusText, "%.2f %.2f - %d%s%s", mouseX, mouseY, chosenControllerIndex,
                  unsavedChanges ? " - unsaved" : "",
                  gridSnap ? " - grid snap" : "");
}

void Editor::refreshUnsaved() {
    const ControllerSet* set = demo.controllerSet();
    const bool changed = set && !saved_.matches(*set);
    if (changed == unsavedChanges) return;
    unsavedChanges = changed;
    updateStatus();
}

// Where a recorded key goes: the music's position.
float Editor::recordingTime() const { return demo.musicStream()->timeSeconds(); }

// A press handled now happened when its message says: the music has played
// on since, unless the demo is paused.
void Editor::notePress() {
    if (pendingPressCount == pendingPresses.size() || !hasMusicStream()) return;
    std::int32_t ageMs = static_cast<std::int32_t>(host_.tickCount() - host_.messageTime());
    if (ageMs < 0 || ageMs > kPressAgeMaxMs || demo.state() != DemoState::Running) ageMs = 0;
    pendingPresses[pendingPressCount++] =
        static_cast<float>(static_cast<double>(recordingTime()) - static_cast<double>(ageMs) / 1000.0);
}

void Editor::switchRecordMode() {
    if (recordMode) {
        // Presses that came before the click belong to the pass.
        captureRecordedKeys();
        recordMode = false;
        if (openStep_ == OpenStep::RecordPass) {
            const unsigned before = stepKeyCount_;
            const unsigned now = keysInSet();
            if (now > before)
                describeStep(std::to_string(now - before) + (now - before == 1 ? " key recorded" : " keys recorded"));
            settleStep();
        }
    } else {
        settleStep();
        recordMode = true;
        pendingPressCount = 0;
        openStep(kRecordedKeys, OpenStep::RecordPass);
        if (!hasMusicStream())
            notice.show("record mode: no music stream, so the space bar adds no keys", EditorNotice::Kind::Failed);
    }
    updateStatus();
}

void Editor::onMouseMove(LongParam longParam, const EditorViewport& viewport) {
    // The low and high words as unsigned numbers, as the message packs them.
    const std::uint32_t packed = static_cast<std::uint32_t>(longParam);
    const float px = static_cast<float>(packed & 0xFFFFu);
    const float py = static_cast<float>((packed >> 16) & 0xFFFFu);
    mouseX = px / static_cast<float>(viewport.width);
    mouseY = 1.0f - (py - static_cast<float>(viewport.y)) / static_cast<float>(viewport.height);
    cursorLineVisible = false;

    updateStatus();
    hoveredKey = timeline.keyAt(mouseX, mouseY);

    if (selectedKeys.size() == 1 && currentController && dragState == 1) {
        float target = timeline.xToTime(mouseX);
        const float compared = keyDown[VK_SHIFT] ? timeline.compareKeyTimeAt(mouseX) : -1.0f;
        // A compare key near the mouse wins over the beat grid.
        target = compared >= 0.0f ? compared : gridTime(target);
        for (std::uint32_t k : selectedKeys) currentController->setKeyTime(k, target);
        hoveredKey = -1;
        timeline.rebuild();
    } else if (currentController && dragState == kBlockDrag) {
        dragBlock();
    } else if (!selectedKeys.empty() && currentController && dragState == 2) {
        const float v = (mouseY - dragStartY) * kValuePerHeight + dragStartValue;
        for (std::uint32_t k : selectedKeys) currentController->setKeyValue(k, v);
        hoveredKey = -1;
        timeline.rebuild();
    }

    if (mouseY < layout::kTimelineTop && dragState == 0) {
        cursorLineVisible = true;
        cursorTime = timeline.xToTime(mouseX);
    }
    if (rangeSelecting) {
        rangeEnd = timeline.xToTime(mouseX);
        timeline.selectionVisible = true;
        timeline.selectionStart = rangeStart;
        timeline.selectionEnd = rangeEnd;
    }
    controllersList.mouseMoved(mouseX, mouseY);
    workspaceList.mouseMoved(mouseX, mouseY);
    layersList.mouseMoved(mouseX, mouseY);
}

// Alt + left press in the key band: the selected keys (with the one under
// the mouse) start moving together. False when there is none to move.
bool Editor::startBlockDrag() {
    if (!currentController) return false;
    std::vector<std::uint32_t> chosen = selectedKeys;
    const int under = timeline.keyAt(mouseX, mouseY);
    if (under != -1) chosen.push_back(static_cast<std::uint32_t>(under));
    blockKeys = blockIndices(*currentController, chosen);
    if (blockKeys.empty()) return false;
    beginStep(blockKeys.size() == 1 ? "key moved" : std::to_string(blockKeys.size()) + " keys moved");
    blockFrom.clear();
    blockAnchor = 0;
    for (std::size_t j = 0; j < blockKeys.size(); ++j) {
        blockFrom.push_back(currentController->keyTime(blockKeys[j]));
        if (static_cast<int>(blockKeys[j]) == under) blockAnchor = j;
    }
    blockGrabTime = timeline.xToTime(mouseX);
    selectedKeys = blockKeys;
    cursorLineVisible = false;
    dragState = kBlockDrag;
    return true;
}

// The key grabbed follows the mouse, snapping like a single key; the others
// keep their distance from it.
void Editor::dragBlock() {
    float target = blockFrom[blockAnchor] + (timeline.xToTime(mouseX) - blockGrabTime);
    const float compared = keyDown[VK_SHIFT] ? timeline.compareKeyTimeAt(timeline.timeToX(target)) : -1.0f;
    target = compared >= 0.0f ? compared : gridTime(target);
    moveKeys(*currentController, blockKeys, blockFrom, target - blockFrom[blockAnchor], timelineEnd());
    hoveredKey = -1;
    timeline.rebuild();
}

void Editor::onLeftDown() {
    if (keyDown[VK_MENU] && !keyDown[VK_TAB] && layout::kKeyZone.bottom <= mouseY && mouseY < layout::kKeyZone.top &&
        startBlockDrag())
        return;
    if (!keyDown[VK_CONTROL]) selectedKeys.clear();

    if (keyDown[VK_TAB]) {
        seekTo(timeline.xToTime(mouseX));
        return;
    }

    switch (transportButtons.buttonAt(mouseX, mouseY)) {
    case 0:
        demo.setPaused(false);
        break;
    case 1:
        demo.setPaused(true);
        break;
    case 2:
        switchRecordMode();
        break;
    default:
        break;
    }

    const int w = workspaceList.itemAt(mouseX, mouseY);
    if (w != -1) {
        if (w == 0) saveSync();
        if (w == 1) undo();
        if (w == 2) reloadSync();
        if (w == 3) helpVisible = true;
        workspaceList.open = false;
    }

    const int c = controllersList.itemAt(mouseX, mouseY);
    if (c != -1) {
        ControllerSet* set = demo.controllerSet();
        Controller* chosen = set ? set->controllerAt(static_cast<unsigned>(c)) : nullptr;
        if (!keyDown[VK_SHIFT]) {
            chosenControllerIndex = c;
            currentController = chosen;
        } else {
            timeline.toggleCompare(chosen);
            controllersList.toggleSecondHighlight(c);
        }
        selectedKeys.clear();
    }

    if (selectedSegment != -1 && currentController && mouseY > layout::kCurve.bottom) {
        const int b = segmentButtons.buttonAt(mouseX, mouseY);
        if (b != -1) {
            beginStep(segmentButtonStep(b));
            const unsigned s = static_cast<unsigned>(selectedSegment);
            if (b >= 0 && b <= 3) currentController->setSegmentMode(s, static_cast<std::uint32_t>(b + 1), 0);
            if (b >= 4 && b <= 10) currentController->setSegmentMode(s, 0, static_cast<std::uint32_t>(b - 3));
            timeline.rebuild();
        }
    } else if (mouseY < layout::kKeyZone.bottom) {
        selectedSegment = timeline.highlightedSegment = -1;
        timeline.rebuild();
        rangeStart = rangeEnd = timeline.xToTime(mouseX);
        rangeSelecting = true;
        timeline.selectionVisible = true;
        timeline.selectionStart = rangeStart;
        timeline.selectionEnd = rangeEnd;
    } else if (mouseY < layout::kKeyZone.top) {
        const int k = timeline.keyAt(mouseX, mouseY);
        if (k != -1) selectedKeys.push_back(static_cast<std::uint32_t>(k));
        if (!selectedKeys.empty() && !keyDown[VK_CONTROL]) {
            beginStep("key moved");
            cursorLineVisible = false;
            dragState = 1;
        }
    } else {
        selectedSegment = timeline.highlightedSegment = -1;
        timeline.rebuild();
    }

    if (within(mouseY, layout::kCurve) && currentController) {
        selectedSegment = timeline.highlightedSegment = currentController->segmentAt(timeline.xToTime(mouseX));
        timeline.rebuild();
    }
}

void Editor::onLeftUp() {
    // After moving keys together they stay selected, to move them on.
    if (!keyDown[VK_CONTROL] && dragState != kBlockDrag) selectedKeys.clear();
    if (currentController && selectedSegment != -1) {
        const unsigned s = static_cast<unsigned>(selectedSegment);
        const float x0 = timeline.timeToX(currentController->keyTime(s));
        const float x1 = timeline.timeToX(currentController->segmentEndTime(s));
        if (x0 - kSegmentReleaseMargin > mouseX || x1 + kSegmentReleaseMargin < mouseX) {
            selectedSegment = timeline.highlightedSegment = -1;
            timeline.rebuild();
        }
    }
    if (rangeSelecting) {
        timeline.zoomToSelection();
        cursorTime = timeline.xToTime(mouseX);
        rangeSelecting = false;
    }
    dragState = 0;
}

void Editor::onRightDown() {
    if (keyDown[VK_DELETE]) {
        const int k = timeline.keyAt(mouseX, mouseY);
        beginStep("key deleted");
        if (k != -1 && currentController) currentController->removeKey(static_cast<unsigned>(k));
        hoveredKey = selectedSegment = timeline.highlightedSegment = -1;
        timeline.rebuild();
        return;
    }
    if (mouseY > layout::kKeyZone.bottom) {
        if (selectedKeys.empty() && hoveredKey != -1) selectedKeys.push_back(static_cast<std::uint32_t>(hoveredKey));
        if (!selectedKeys.empty() && currentController) {
            beginStep(selectedKeys.size() == 1 ? "key value changed" : "key values changed");
            cursorLineVisible = false;
            dragStartY = mouseY;
            dragState = 2;
            dragStartValue = currentController->keyValue(selectedKeys.back());
        }
    } else {
        timeline.showAll();
    }
}

void Editor::onRightUp() {
    if (dragState == 2 && selectedKeys.size() == 1) selectedKeys.clear();
    dragState = 0;
}

void Editor::onMiddleDown() {
    selectedSegment = timeline.highlightedSegment = -1;
    timeline.rebuild();
    selectedKeys.clear();
    if (timeline.keyAt(mouseX, mouseY) == -1 && currentController && within(mouseY, layout::kInsertZone)) {
        const float t = gridTime(timeline.xToTime(mouseX));
        // Snapped onto a key that is there already: nothing to add.
        bool taken = false;
        if (gridSnap)
            for (unsigned i = 0; i < currentController->keyCount(); ++i) taken = taken || currentController->keyTime(i) == t;
        if (!taken && roomForKeys(1, "key not added")) {
            beginStep("key added");
            insertKeyOnCurve(*currentController, t);
            hoveredKey = timeline.keyAt(mouseX, mouseY);
        }
    }
    timeline.rebuild();
}

}  // namespace kelm
