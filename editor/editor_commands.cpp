// The editor's commands that keys, buttons and panels lead to: copy and
// paste, the beat grid, seeking and the loop, record mode, the status line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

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

// A press lies this far back at most; a larger age means clocks that disagree.
constexpr std::int32_t kPressAgeMaxMs = 5000;

}  // namespace

void Editor::toggleGridSnap() {
    if (!gridSnap_ && !timeline_.beatGrid.valid()) {
        notice_.show("no beat grid to snap to: the settings give no tempo ([EDITOR] BPM)", EditorNotice::Kind::Failed);
        return;
    }
    gridSnap_ = !gridSnap_;
    updateStatus();
}

float Editor::gridTime(float t) const {
    if (!gridSnap_ || !timeline_.beatGrid.valid()) return t;
    return timeline_.beatGrid.snap(t, timeline_.beatGrid.snapStep(timeline_.pixelsPerSecond()));
}

float Editor::timelineEnd() const {
    if (demo_.lastEndMs() > 0) return static_cast<float>(demo_.lastEndMs()) / 1000.0f;
    if (timeline_.frameCount > 0)
        return static_cast<float>(timeline_.frameCount) / static_cast<float>(timeline_.sampleRate);
    return std::numeric_limits<float>::infinity();
}

void Editor::copySelection() {
    if (!currentController_) return;
    KeyBlock block = copyKeys(*currentController_, selectedKeys_);
    if (block.empty()) {
        notice_.show("nothing to copy: click a key to select it (Control+click adds more)", EditorNotice::Kind::Failed);
        return;
    }
    clipboard_ = std::move(block);
    notice_.show("copied " + std::to_string(clipboard_.keys.size()) +
                    (clipboard_.keys.size() == 1 ? " key of " : " keys of ") + currentController_->name(),
                EditorNotice::Kind::Done);
}

void Editor::pasteClipboard() {
    if (!currentController_) return;
    if (clipboard_.empty()) {
        notice_.show("nothing to paste: Control+C copies the selected keys", EditorNotice::Kind::Failed);
        return;
    }
    const float at = gridTime(demo_.clock().now());
    const float latest = timelineEnd();
    char said[160];
    if (!(at <= latest)) {
        std::snprintf(said, sizeof said, "nothing pasted: %.3fs lies past the end of the timeline (%.3fs)", at,
                      latest);
        notice_.show(said, EditorNotice::Kind::Failed);
        return;
    }
    if (!roomForKeys(clipboard_.keys.size(), "nothing pasted")) return;
    beginStep("keys pasted");
    const unsigned pasted = pasteKeys(*currentController_, clipboard_, at, latest);
    describeStep(std::to_string(pasted) + (pasted == 1 ? " key pasted" : " keys pasted"));
    // The pasted keys stay selected, to be moved together or copied again.
    selectedKeys_.clear();
    for (std::size_t j = 0; j < pasted; ++j) {
        const float t = at + clipboard_.keys[j].time;
        for (unsigned i = 0; i < currentController_->keyCount(); ++i)
            if (currentController_->keyTime(i) == t) selectedKeys_.push_back(i);
    }
    hoveredKey_ = -1;
    timeline_.rebuild();
    const std::size_t left = clipboard_.keys.size() - pasted;
    std::snprintf(said, sizeof said, "pasted %u %s at %.3fs into %s", pasted, pasted == 1 ? "key" : "keys", at,
                  currentController_->name().c_str());
    std::string line = said;
    if (left > 0) line += "; " + std::to_string(left) + " past the end of the timeline left out";
    notice_.show(line, left > 0 ? EditorNotice::Kind::Failed : EditorNotice::Kind::Done);
}

void Editor::seekTo(float t) {
    // Demo time and music move together; the clock's start offset is taken
    // off so that the demo shows t whatever --start said.
    DemoClock& clock = demo_.clock();
    clock.setRunningTime(t - clock.startOffset());
    if (hasMusicStream()) demo_.musicStream()->setTimeMs(toMs(t));
    loopWatchTime_ = clock.now();
    demo_.refreshWhilePaused();
}

void Editor::clockTicked() {
    keepRecoveryCurrent();
    const float now = demo_.clock().now();
    const float before = loopWatchTime_;
    loopWatchTime_ = now;
    if (demo_.state() != DemoState::Running) return;
    bool wrapped = false;
    const float to = timeline_.loop.follow(before, now, timelineEnd(), wrapped);
    if (wrapped) seekTo(to);
}

// The status line is the mouse's place and the chosen controller's index;
// the readout line says in an author's terms what lies under the mouse.
void Editor::updateStatus() {
    std::snprintf(statusText_, sizeof statusText_, "%.2f %.2f - %d", static_cast<double>(mouseX_),
                  static_cast<double>(mouseY_), chosenControllerIndex_);
    std::string time, value, name;
    if (mouseY_ < timeline_.bands.top() && mouseY_ >= 0.0f) time = minutesAndSeconds(timeline_.xToTime(mouseX_));
    if (timeline_.bands.curve.bottom < mouseY_ && mouseY_ < timeline_.bands.curve.top) {
        char text[32];
        const double perPixel = static_cast<double>(timeline_.values.span()) /
                                std::max(1.0, static_cast<double>(timeline_.bands.curve.top - timeline_.bands.curve.bottom) *
                                                  timeline_.viewport.height);
        const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(perPixel))), 3, 6);
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(timeline_.yToValue(mouseY_)));
        value = text;
    }
    // A row of the open controllers panel names its controller, else the shown one.
    ControllerSet* set = demo_.controllerSet();
    const int row = controllersList_.open ? controllersList_.hoverId : -1;
    if (set && row >= 0 && static_cast<unsigned>(row) < set->count())
        name = set->nameAt(static_cast<unsigned>(row));
    else if (currentController_)
        name = currentController_->name();
    readout_.set(time, value, name, unsavedChanges_, gridSnap_);
}

void Editor::refreshUnsaved() {
    const ControllerSet* set = demo_.controllerSet();
    const bool changed = set && !saved_.matches(*set);
    if (changed == unsavedChanges_) return;
    unsavedChanges_ = changed;
    updateStatus();
}

// Where a recorded key goes: the music's position.
float Editor::recordingTime() const { return demo_.musicStream()->timeSeconds(); }

// A press handled now happened when its message says: the music has played
// on since, unless the demo is paused.
void Editor::notePress() {
    if (pendingPressCount_ == pendingPresses_.size() || !hasMusicStream()) return;
    std::int32_t ageMs = static_cast<std::int32_t>(host_.tickCount() - host_.messageTime());
    if (ageMs < 0 || ageMs > kPressAgeMaxMs || demo_.state() != DemoState::Running) ageMs = 0;
    pendingPresses_[pendingPressCount_++] =
        static_cast<float>(static_cast<double>(recordingTime()) - static_cast<double>(ageMs) / 1000.0);
}

void Editor::switchRecordMode() {
    if (recordMode_) {
        // Presses that came before the click belong to the pass.
        captureRecordedKeys();
        recordMode_ = false;
        if (openStep_ == OpenStep::RecordPass) {
            const unsigned before = stepKeyCount_;
            const unsigned now = keysInSet();
            if (now > before)
                describeStep(std::to_string(now - before) + (now - before == 1 ? " key recorded" : " keys recorded"));
            settleStep();
        }
    } else {
        settleStep();
        recordMode_ = true;
        pendingPressCount_ = 0;
        openStep(kRecordedKeysStep, OpenStep::RecordPass);
        if (!hasMusicStream())
            notice_.show("record mode: no music stream, so the space bar adds no keys", EditorNotice::Kind::Failed);
    }
    updateStatus();
}

}  // namespace kelm
