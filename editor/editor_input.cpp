// The editor's mouse and keyboard: every window message reaches it before the
// layers. Button messages act where the last mouse move left the mouse.
#include <cstdint>
#include <cstdio>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "audio/music_stream.h"
#include "editor/editor.h"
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

// Adds a key on the curve at t and leaves the curve as it was: both halves of
// the segment that it splits keep that segment's modes, and a key before the
// first or after the last one begins a flat segment. (addKey alone gives the
// new segment the modes of segment 0, which the sync file reader relies on.)
void insertKeyOnCurve(Controller& c, float t) {
    unsigned atOrBefore = 0;
    for (unsigned i = 0; i < c.keyCount(); ++i)
        if (c.keyTime(i) <= t) ++atOrBefore;
    const bool splits = atOrBefore > 0 && atOrBefore < c.keyCount();
    std::uint32_t shape = linear, endpoints = valval;
    if (splits) c.segmentMode(atOrBefore - 1, shape, endpoints);
    c.evaluate(t);
    const unsigned before = c.keyCount();
    c.addKey(t, c.value());
    if (c.keyCount() == before) return;
    if (splits) {
        c.setSegmentMode(atOrBefore - 1, shape, endpoints);
        c.setSegmentMode(atOrBefore, shape, endpoints);
    } else {
        c.setSegmentMode(atOrBefore == 0 ? 0 : atOrBefore - 1, linear, valval);
    }
}

}  // namespace

void Editor::handleMessage(WindowHandle, std::uint32_t message, WordParam wordParam, LongParam longParam) {
    const EditorViewport viewport = host_.viewport();
    switch (message) {
    case WM_KEYDOWN:
        if (wordParam < keyDown.size()) keyDown[wordParam] = 1;
        if (wordParam == VK_SPACE && recordMode && !(longParam & kKeyWasDown)) notePress();
        // Auto-repeat sends more key-downs: each one undoes once more.
        if (keyDown[VK_CONTROL] && keyDown['Z']) undo();
        break;
    case WM_KEYUP:
        if (wordParam < keyDown.size()) keyDown[wordParam] = 0;
        break;
    case WM_MOUSEMOVE:
        onMouseMove(longParam, viewport);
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
    refreshUnsaved();
}

void Editor::updateStatus() {
    std::snprintf(statusText, sizeof statusText, "%.2f %.2f - %d%s%s", mouseX, mouseY, chosenControllerIndex,
                  unsavedChanges ? " - unsaved" : "", recordMode && !hasMusicStream() ? " - demo clock" : "");
}

void Editor::refreshUnsaved() {
    const ControllerSet* set = demo.controllerSet();
    const bool changed = set && !saved_.matches(*set);
    if (changed == unsavedChanges) return;
    unsavedChanges = changed;
    updateStatus();
}

// Where a recorded key goes: the music's position, or the demo clock's
// without a music stream.
float Editor::recordingTime() const {
    return hasMusicStream() ? demo.musicStream()->timeSeconds() : demo.clock().now();
}

// A press handled now happened when its message says: the music has played
// on since, unless the demo is paused.
void Editor::notePress() {
    if (pendingPressCount == pendingPresses.size()) return;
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
        snapshotFiles.push_back(recordSnapshot);
        recordSnapshot.clear();
    } else {
        recordSnapshot = writeSnapshot();
        recordMode = true;
        pendingPressCount = 0;
        if (!hasMusicStream())
            notice.show("no music stream: keys are recorded on the demo clock", EditorNotice::Kind::Done);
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
        if (keyDown[VK_SHIFT]) {
            const float snapped = timeline.compareKeyTimeAt(mouseX);
            if (snapped >= 0.0f) target = snapped;
        }
        for (std::uint32_t k : selectedKeys) currentController->setKeyTime(k, target);
        hoveredKey = -1;
        timeline.rebuild();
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

void Editor::onLeftDown() {
    if (!keyDown[VK_CONTROL]) selectedKeys.clear();

    if (keyDown[VK_TAB]) {
        // Demo time and music move together; the clock's start offset is taken
        // off so that the demo shows the clicked time whatever --start said.
        const float t = timeline.xToTime(mouseX);
        DemoClock& clock = demo.clock();
        clock.setRunningTime(t - clock.startOffset());
        if (hasMusicStream()) demo.musicStream()->setTimeMs(toMs(t));
        demo.refreshWhilePaused();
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
            pushSnapshot();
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
        if (!selectedKeys.empty() && keyDown[VK_LCONTROL] == 0) {
            pushSnapshot();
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
    if (!keyDown[VK_CONTROL]) selectedKeys.clear();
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
        pushSnapshot();
        if (k != -1 && currentController) currentController->removeKey(static_cast<unsigned>(k));
        hoveredKey = selectedSegment = timeline.highlightedSegment = -1;
        timeline.rebuild();
        return;
    }
    if (mouseY > layout::kKeyZone.bottom) {
        if (selectedKeys.empty() && hoveredKey != -1) selectedKeys.push_back(static_cast<std::uint32_t>(hoveredKey));
        if (!selectedKeys.empty() && currentController) {
            pushSnapshot();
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
        pushSnapshot();
        insertKeyOnCurve(*currentController, timeline.xToTime(mouseX));
        hoveredKey = timeline.keyAt(mouseX, mouseY);
    }
    timeline.rebuild();
}

}  // namespace kelm
