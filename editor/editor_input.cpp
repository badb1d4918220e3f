// The editor's mouse and keyboard: every window message reaches it before the
// layers. Button messages act where the last mouse move left the mouse.
#include <cstdint>
#include <cstdio>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "audio/music_stream.h"
#include "editor/editor.h"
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

}  // namespace

void Editor::handleMessage(WindowHandle, std::uint32_t message, WordParam wordParam, LongParam longParam) {
    const EditorViewport viewport = host_.viewport();
    switch (message) {
    case WM_KEYDOWN:
        if (wordParam < keyDown.size()) keyDown[wordParam] = 1;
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
}

void Editor::updateStatus() {
    const char* unsaved = unsavedChanges ? " - unsaved" : "";
    if (notice.empty())
        std::snprintf(statusText, sizeof statusText, "%.2f %.2f - %d%s", mouseX, mouseY, chosenControllerIndex,
                      unsaved);
    else
        std::snprintf(statusText, sizeof statusText, "%.2f %.2f - %d%s - %s", mouseX, mouseY, chosenControllerIndex,
                      unsaved, notice.c_str());
}

void Editor::markUnsaved() {
    if (unsavedChanges) return;
    unsavedChanges = true;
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
        // Also after a save made in the middle of the drag.
        markUnsaved();
        hoveredKey = -1;
        timeline.rebuild();
    } else if (!selectedKeys.empty() && currentController && dragState == 2) {
        const float v = (mouseY - dragStartY) * 10.0f + dragStartValue;
        for (std::uint32_t k : selectedKeys) currentController->setKeyValue(k, v);
        markUnsaved();
        hoveredKey = -1;
        timeline.rebuild();
    }

    if (mouseY < 0.4f && dragState == 0) {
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
        if (recordMode) {
            pushSnapshot();
            recordMode = false;
        } else {
            recordMode = true;
        }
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

    if (selectedSegment != -1 && currentController && mouseY > 0.25f) {
        const int b = segmentButtons.buttonAt(mouseX, mouseY);
        if (b != -1) {
            pushSnapshot();
            const unsigned s = static_cast<unsigned>(selectedSegment);
            if (b >= 0 && b <= 3) currentController->setSegmentMode(s, static_cast<std::uint32_t>(b + 1), 0);
            if (b >= 4 && b <= 10) currentController->setSegmentMode(s, 0, static_cast<std::uint32_t>(b - 3));
            timeline.rebuild();
        }
    } else if (mouseY < 0.18f) {
        selectedSegment = timeline.highlightedSegment = -1;
        timeline.rebuild();
        rangeStart = rangeEnd = timeline.xToTime(mouseX);
        rangeSelecting = true;
        timeline.selectionVisible = true;
        timeline.selectionStart = rangeStart;
        timeline.selectionEnd = rangeEnd;
    } else if (mouseY < 0.25f) {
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

    if (0.25f < mouseY && mouseY < 0.4f && currentController) {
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
        if (x0 - 0.01f > mouseX || x1 + 0.01f < mouseX) {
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
    if (mouseY > 0.18f) {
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
    if (timeline.keyAt(mouseX, mouseY) == -1 && currentController && 0.2f < mouseY && mouseY < 0.25f) {
        pushSnapshot();
        const float t = timeline.xToTime(mouseX);
        currentController->evaluate(t);
        currentController->addKey(t, currentController->value());
        hoveredKey = timeline.keyAt(mouseX, mouseY);
    }
    timeline.rebuild();
}

}  // namespace kelm
