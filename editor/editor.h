#pragma once
// The editor drawn over the demo in editor mode: a timeline with the
// soundtrack's waveform and one controller's curve, three drop-down panels,
// transport and segment buttons, and readouts. It edits controllers in place,
// keeps undo snapshots on disk and saves the set to the sync file.
//
// Everything is in the unit square over the viewport (0..1 both ways, origin
// bottom left). The frame loop calls setup once, drawFrame every frame with
// an active layer, and handleMessage for every window message.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/demo_editor.h"
#include "app/text_batch.h"
#include "editor/editor_button_bar.h"
#include "editor/editor_host.h"
#include "editor/editor_key_block.h"
#include "editor/editor_list.h"
#include "editor/editor_notice.h"
#include "editor/editor_saved_curves.h"
#include "editor/editor_timeline.h"

namespace kelm {

class BitmapFont;
class Controller;
class Demo;
class TextureManager;

constexpr const char* kEditorSoundtrack = "editor/soundtrack.wav";
constexpr const char* kEditorFolder = "editor";
constexpr const char* kEditorSyncFile = "data/demosynch.dat";

class Editor : public DemoEditor {
public:
    Editor(Demo& demo, EditorHost& host);
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    void setup() override;
    // Playback that reached the loop's end goes back to its start.
    void clockTicked() override;
    void drawFrame() override;
    void handleMessage(WindowHandle window, std::uint32_t message, WordParam wordParam,
                       LongParam longParam) override;

    // Undo steps, saving and reloading (editor_undo.cpp). A gesture that may
    // change the controllers opens a step: the set as it was goes to an undo
    // snapshot. When the gesture is over the step is settled: kept when the
    // set changed, dropped with its file when it did not.
    void beginStep(const std::string& what);
    // The open step's description, once the gesture knows it ("3 keys pasted").
    void describeStep(const std::string& what);
    // Keeps or drops the open step; true when it was kept.
    bool settleStep();
    // Takes back the newest step: the set as its snapshot holds it. The
    // controller it changed is shown, and the notice line says what went.
    void undo();
    // Brings back what the last undo took back. Undo writes the set it
    // replaces to a redo snapshot first; a change to the controllers other
    // than undo and redo drops the redo snapshots.
    void redo();
    void saveSync();
    // Whether `keys` more keys in the shown controller keep the set within
    // what a sync file may hold, so that it can still be saved and read back;
    // otherwise the notice line says "<refused>: ..." and nothing may change.
    bool roomForKeys(std::size_t keys, const char* refused);
    // Reads the sync file again, as one undo step.
    void reloadSync();
    // Record mode on and off (the record button). A pass is one undo step,
    // kept when it added keys. Without a music stream nothing can be tapped
    // to it, and the notice line says so.
    void switchRecordMode();
    // The snapshot file name for a number, a UTC time and the run's process
    // id: "editor/--<number>--<UTC time>-pid<pid>.dat".
    static std::string snapshotName(int number, const UtcTime& time, int pid);
    // "editor/redo--<number>--<UTC time>-pid<pid>.dat", numbered apart from undo's.
    static std::string redoSnapshotName(int number, const UtcTime& time, int pid);
    // Where unsaved edits go when the editor closes:
    // "editor/unsaved-<UTC time>-pid<pid>.dat".
    static std::string recoveryName(const UtcTime& time, int pid);
    // Writes the whole set to a fresh recovery file and says where on standard
    // error; false (and said so) when it could not be written.
    bool writeRecoveryFile();

    // Demo time and music together to t (seconds of the demo's timeline).
    void seekTo(float t);
    // Where the timeline ends: its last scheduled millisecond, or without a
    // schedule the soundtrack's end.
    float timelineEnd() const;
    // t on the beat grid while snapping is on (see BeatGrid::snap), else t.
    float gridTime(float t) const;
    // Control+C and Control+V: the selected keys of the shown controller, and
    // the same keys put into the shown controller at the play position.
    void copySelection();
    void pasteClipboard();
    void toggleGridSnap();

    Demo& demo;
    EditorTimeline timeline;
    Controller* currentController = nullptr;
    std::unique_ptr<BitmapFont> smallFont;
    std::unique_ptr<BitmapFont> largeFont;
    int hoveredKey = -1;
    std::vector<std::uint32_t> selectedKeys;
    int chosenControllerIndex = 0;
    int selectedSegment = -1;
    bool cursorLineVisible = false;
    float cursorTime = 0.0f;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    std::array<std::uint8_t, 256> keyDown{};
    bool recordMode = false;
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
    bool rangeSelecting = false;
    std::unique_ptr<TextureManager> buttonTextures;
    bool gridSnap = false;
    KeyBlock clipboard;
    bool helpVisible = false;
    // The controllers differ from what the sync file held at the start or at
    // the last save or reload that worked. An edit undone, or a key dragged
    // back to where it was, is no change.
    bool unsavedChanges = false;

    // One editor per run, so these live with it.
    char statusText[512] = {};
    bool spaceLatch = false;
    // 0, 1 and 2 as described; kBlockDrag while Alt + left drag moves the
    // selected keys together.
    int dragState = 0;
    static constexpr int kBlockDrag = 3;
    std::vector<std::uint32_t> blockKeys;
    std::vector<float> blockFrom;  // their times when the drag began
    std::size_t blockAnchor = 0;   // the key that follows the mouse and snaps
    float blockGrabTime = 0.0f;    // the mouse's time when the drag began
    float dragStartY = 0.0f;
    float dragStartValue = 0.0f;
    EditorList controllersList;
    EditorList layersList;
    EditorList workspaceList;
    EditorButtonBar segmentButtons;
    EditorButtonBar transportButtons;
    EditorNotice notice;

    // Space-bar presses in record mode not yet taken as keys, at the time
    // (music or demo clock) at which each happened.
    static constexpr std::size_t kPressesPerFrameMax = 32;
    std::array<float, kPressesPerFrameMax> pendingPresses{};
    std::size_t pendingPressCount = 0;
    // One step of the history: the snapshot of the set before it, what it
    // did and to which controller, for the notice line.
    struct Step {
        std::string file;
        std::string what;
        std::string controller;  // the one it changed (the shown one, when it changed several)
        unsigned changedControllers = 0;
    };
    const std::vector<Step>& undoSteps() const { return undoSteps_; }
    // Redo steps, the one the next redo reads last.
    const std::vector<Step>& redoSteps() const { return redoSteps_; }
    // A step is open: a gesture goes on (or a recording pass).
    bool stepOpen() const { return openStep_ != OpenStep::None; }

private:
    void fillWidgets();
    void placeWidgets(bool draw);
    void captureRecordedKeys();
    void notePress();
    float recordingTime() const;
    void drawReadouts(float segmentX);
    void drawTimelineReadouts(const EditorViewport& viewport);
    // Texts of this frame go into one batch, drawn before anything else is.
    void text(const BitmapFont& font, float x, float y, float r, float g, float b, float a, const char* line);
    void flushText();
    void updateStatus();
    void refreshUnsaved();
    void reportLeftovers();
    std::string writeSnapshot();
    std::string writeRedoSnapshot(bool& written);
    bool restoreNewest(std::vector<Step>& steps);
    void afterHistoryStep();
    void showChanged(const Step& step);
    enum class OpenStep { None, Gesture, RecordPass };
    void openStep(const std::string& what, OpenStep kind);
    void dropRedo();
    void dropRedoIfEdited();
    void onKeyPressed(int key);
    bool startBlockDrag();
    void dragBlock();
    void onWheel(WordParam wordParam);
    bool hasMusicStream() const;

    void onMouseMove(LongParam longParam, const EditorViewport& viewport);
    void onLeftDown();
    void onLeftUp();
    void onRightDown();
    void onRightUp();
    void onMiddleDown();

    EditorHost& host_;
    TextViewport textView_;
    TextBatch frameText_;
    // The help's texts, kept for the viewport they were placed in.
    TextBatch helpText_;
    TextViewport helpView_{0, 0, 0, 0};
    // A readout's text, formatted again only when its numbers change.
    struct Readout {
        float a = 0.0f, b = 0.0f;
        bool made = false;
        char text[64] = {};
        const char* format(const char* pattern, float first, float second = 0.0f);
    };
    Readout keyTimeText_, keyValueText_, lengthText_, rangeText_, cursorText_, rangeStartText_, clockText_,
        valueText_;
    SavedCurves saved_;
    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
    OpenStep openStep_ = OpenStep::None;
    // The set when the open step began, to see whether it changed anything.
    SavedCurves stepBase_;
    unsigned stepKeyCount_ = 0;  // keys in the set then
    unsigned keysInSet() const;
    // The set as the last undo or redo left it: the redo snapshots fit it.
    SavedCurves redoBase_;
    // The demo time at the last frame, to see playback reach the loop's end.
    float loopWatchTime_ = 0.0f;
    // The button-up message that belongs to the click that closed the help.
    std::uint32_t swallowedRelease_ = 0;
};

// Number of undo snapshots written in this run, and of redo snapshots.
int editorSnapshotCounter();
int editorRedoSnapshotCounter();

// The factory that Demo::init calls in editor mode.
std::unique_ptr<DemoEditor> makeEditor(Demo& demo);

}  // namespace kelm
