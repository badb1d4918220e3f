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

#include "app/data_file_user.h"
#include "app/demo_editor.h"
#include "app/reload_listener.h"
#include "bitmap_font/text_batch.h"
#include "editor/editor_button_bar.h"
#include "editor/editor_entry_line.h"
#include "editor/editor_host.h"
#include "editor/editor_ids.h"
#include "editor/editor_key_block.h"
#include "editor/editor_layout_table.h"
#include "editor/editor_list.h"
#include "editor/editor_markers.h"
#include "editor/editor_notice.h"
#include "editor/editor_readout_line.h"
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

class Editor : public DemoEditor, public DataFileUser, public ReloadListener {
public:
    Editor(Demo& demo, EditorHost& host);
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    void setup() override;
    // Playback that reached the loop's end goes back to its start.
    void clockTicked() override;
    void drawFrame() override;
    // True when the editor kept the message for itself (ESC that closes the
    // entry line or clears a search): the program does nothing more with it.
    bool handleMessage(WindowHandle window, std::uint32_t message, WordParam wordParam,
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
    // Reads a file in the sync file's format into the set as one undo step
    // named `what` (kept only when it changed something); what reset,
    // restore and a reload of a file changed on disk go through.
    enum class ReadOutcome { Unreadable, Unchanged, Changed };
    ReadOutcome readAsOneStep(const std::string& path, const std::string& what);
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
    // Writes the whole set to this run's recovery file (named at its first
    // write) and, with `tell`, says where on standard error; false (and,
    // with `tell`, said so) when it could not be written.
    bool writeRecoveryFile(bool tell = true);
    // This run's recovery file, or empty while none was written.
    const std::string& recoveryFile() const { return recoveryFile_; }
    // Each frame: unsaved edits go to the recovery file within a second of
    // a change (at most one write a second); without any, the file goes.
    static constexpr std::uint32_t kRecoveryEveryMs = 1000;
    void keepRecoveryCurrent();
    // WORKSPACE > restore: the newest recovery file or undo snapshot that an
    // earlier run left (the one written last) read in, as one undo step.
    void restoreLeftover();
    std::string restoreCandidate() const;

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
    // The controller at `index` of the set shown and edited, as a click on its
    // row does; the value view fits its keys.
    void showController(int index);
    void selectSegment(int segment);
    void selectKeys(std::vector<std::uint32_t> keys) { selectedKeys_ = std::move(keys); }
    void showHelp(bool shown) { helpVisible_ = shown; }
    // The value view fits the shown controller's keys (F).
    void fitValues();

    // Selection and navigation (editor_navigation.cpp).
    // Control+A: every key of the shown controller that lies in the view.
    void selectAllInView();
    // Left and Right: the key before the first selected one (after the last
    // one), or without a selection the one before (after) the play position,
    // becomes the selection; the demo goes there. Home and End: the first and
    // last key. False when there is no such key.
    bool stepSelection(int direction);
    bool selectEndKey(bool last);
    // Enter or a double click: the entry line for the selected key's time and
    // value (or the value of several selected keys).
    void openKeyEntry();
    // M: the entry line for a marker's name at the play position.
    void openMarkerEntry();
    void addMarker(float time, const std::string& name);
    // Shift+M: the marker nearest the play position goes.
    void removeMarkerNearPlayPosition();
    // Page Up and Page Down: the demo to the marker before or after it.
    bool jumpToMarker(int direction);

    // While watching the data folder (editor_reload.cpp): the sync file as
    // another program wrote it is offered, never taken over the edits; R
    // reads it as one undo step. The settings' [EDITOR] section gives the
    // beat grid again. What the reloads came to shows on the notice line.
    void dataFiles(std::vector<std::string>& paths) const override;
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) override;
    const char* settingsSection() const override { return "EDITOR"; }
    ReloadOutcome applySettings(TextureManager& textures) override;
    void reloadSaid(const std::string& line) override;
    void reloadNotice(const std::string& text, bool failed) override;
    // R: the offered sync file read, one undo step. Nothing without an offer.
    void takeSyncFileFromDisk();
    bool syncFileOffered() const { return syncFileOffered_; }

    // What input, drawing and the tests read.
    EditorTimeline& timeline() { return timeline_; }
    const EditorTimeline& timeline() const { return timeline_; }
    Controller* currentController() const { return currentController_; }
    int chosenControllerIndex() const { return chosenControllerIndex_; }
    const std::vector<std::uint32_t>& selectedKeys() const { return selectedKeys_; }
    int selectedSegment() const { return selectedSegment_; }
    int hoveredKey() const { return hoveredKey_; }
    float mouseX() const { return mouseX_; }
    float mouseY() const { return mouseY_; }
    bool cursorLineVisible() const { return cursorLineVisible_; }
    float cursorTime() const { return cursorTime_; }
    bool recordMode() const { return recordMode_; }
    bool rangeSelecting() const { return rangeSelecting_; }
    DragState dragState() const { return dragState_; }
    bool gridSnap() const { return gridSnap_; }
    bool helpVisible() const { return helpVisible_; }
    bool unsavedChanges() const { return unsavedChanges_; }
    const char* statusText() const { return statusText_; }
    const ReadoutLine& readoutLine() const { return readout_; }
    const EditorLayout& layout() const { return layout_; }
    // With this on, each frame keeps where it placed its texts (the panels'
    // titles and every readout; the timeline keeps its labels'), for checks.
    void keepTextPlaces(bool keep) { keepTextPlaces_ = keep; }
    const std::vector<TextPlace>& textPlaces() const { return textPlaces_; }
    const EditorNotice& notice() const { return notice_; }
    const EditorEntryLine& entryLine() const { return entryLine_; }
    const MarkerList& markers() const { return markers_; }
    const EditorList& controllersList() const { return controllersList_; }
    const EditorList& layersList() const { return layersList_; }
    const EditorList& workspaceList() const { return workspaceList_; }
    const EditorButtonBar& segmentButtons() const { return segmentButtons_; }
    const EditorButtonBar& transportButtons() const { return transportButtons_; }
    const BitmapFont* smallFont() const { return smallFont_.get(); }
    const BitmapFont* largeFont() const { return largeFont_.get(); }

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

    // A double click is two presses on the same key this close together.
    static constexpr std::uint32_t kDoubleClickMs = 500;

private:
    enum class OpenStep { None, Gesture, RecordPass };
    static constexpr const char* kRecordedKeysStep = "keys recorded";
    static constexpr const char* kRecordBanner = ">>>RECORD MODE<<<";

    void fillWidgets();
    void placeWidgets(bool draw);
    void captureRecordedKeys();
    void notePress();
    float recordingTime() const;
    void drawReadouts(float segmentX);
    void drawTimelineReadouts(const EditorViewport& viewport);
    void drawEntryLine(const EditorViewport& viewport);
    void drawReadoutLine();
    void relayout(const EditorViewport& viewport);
    void resizeFonts(int viewportHeight);
    void measureTexts();
    float segmentBarX(float segmentX) const;
    void drawBoxSelection() const;
    // Texts of this frame go into one batch, drawn before anything else is.
    void text(const BitmapFont& font, float x, float y, float r, float g, float b, float a, const char* line);
    void flushText();
    void updateStatus();
    void refreshUnsaved();
    void reportLeftovers();
    void loadMarkers();
    void saveMarkers();
    std::string writeSnapshot();
    std::string writeRedoSnapshot(bool& written);
    bool restoreNewest(std::vector<Step>& steps);
    void afterHistoryStep();
    void showChanged(const Step& step);
    void openStep(const std::string& what, OpenStep kind);
    unsigned keysInSet() const;
    void dropRedo();
    void dropRedoIfEdited();
    void selectOnly(unsigned key);
    void seekToKey(unsigned key);
    void confirmEntry();

    // Messages (editor_input.cpp).
    bool onKeyDown(WordParam key, LongParam longParam);
    void onKeyPressed(int key);
    bool onEntryKey(int key);
    bool onFindKey(int key);
    void onChar(WordParam code);
    bool startBlockDrag();
    void dragBlock();
    void dragValues();
    void dragBox();
    void onWheel(WordParam wordParam);
    bool hasMusicStream() const;
    bool onValueAxis() const;
    void onMouseMove(LongParam longParam, const EditorViewport& viewport);
    void onLeftDown();
    void onLeftUp();
    void onRightDown();
    void onRightUp();
    void onMiddleDown();
    void onKeyBandPress();
    bool nearLastPress() const;
    void onSegmentButton(int button);
    void onWorkspaceRow(int row);

    Demo& demo_;
    EditorHost& host_;
    EditorTimeline timeline_;
    Controller* currentController_ = nullptr;
    std::unique_ptr<BitmapFont> smallFont_;
    std::unique_ptr<BitmapFont> largeFont_;
    int hoveredKey_ = -1;
    std::vector<std::uint32_t> selectedKeys_;
    int chosenControllerIndex_ = 0;
    int selectedSegment_ = -1;
    bool cursorLineVisible_ = false;
    float cursorTime_ = 0.0f;
    float mouseX_ = 0.0f;
    float mouseY_ = 0.0f;
    std::array<std::uint8_t, 256> keyDown_{};
    bool recordMode_ = false;
    float rangeStart_ = 0.0f;
    float rangeEnd_ = 0.0f;
    bool rangeSelecting_ = false;
    std::unique_ptr<TextureManager> buttonTextures_;
    bool gridSnap_ = false;
    KeyBlock clipboard_;
    bool helpVisible_ = false;
    // The controllers differ from what the sync file held at the start or at
    // the last save or reload that worked. An edit undone, or a key dragged
    // back to where it was, is no change.
    bool unsavedChanges_ = false;

    char statusText_[512] = {};
    ReadoutLine readout_;
    // The readout line as it fits the room it was fitted for.
    std::string readoutFitted_, readoutFittedFrom_;
    int readoutRoom_ = -1;
    const BitmapFont* readoutFont_ = nullptr;
    // Where everything lies for the viewport, the texts it was made for, and
    // the small font's size.
    EditorLayout layout_;
    LayoutTexts layoutTexts_;
    LayoutTexts layoutMadeFor_;
    int smallFontPx_ = 10;
    std::string findTitle_;
    std::string recoveryFile_;
    std::uint64_t recoveryRevision_ = 0;
    std::uint32_t recoveryWrittenAt_ = 0;
    bool recoveryWritten_ = false;
    bool recoveryFailed_ = false;
    void dropRecoveryFile();
    bool keepTextPlaces_ = false;
    std::vector<TextPlace> textPlaces_;
    bool spaceLatch_ = false;
    DragState dragState_ = DragState::None;
    // An Alt drag: the keys that move, their times when it began, the key
    // that follows the mouse and snaps, and the mouse's time when it began.
    std::vector<std::uint32_t> blockKeys_;
    std::vector<float> blockFrom_;
    std::size_t blockAnchor_ = 0;
    float blockGrabTime_ = 0.0f;
    // A value drag: the mouse's height and each selected key's value when it
    // began, and how far the values have moved since.
    float dragLastY_ = 0.0f;
    float dragMoved_ = 0.0f;
    std::vector<float> dragStartValues_;
    // A box selection: where it began, and the selection before it (kept
    // with Control).
    float boxStartTime_ = 0.0f;
    std::vector<std::uint32_t> boxKept_;
    // The last left press on a key, and on the value axis, for double clicks.
    int lastPressKey_ = -1;
    std::uint32_t lastPressTime_ = 0;
    float lastPressX_ = 0.0f, lastPressY_ = 0.0f;
    bool axisPressed_ = false;
    std::uint32_t lastAxisPressTime_ = 0;
    // The marker the entry line names.
    float markerEntryTime_ = 0.0f;
    // A key-up the editor keeps for itself: the release of the key that closed the entry line.
    int keptKeyUp_ = -1;
    // The key that opened the entry line, until its character has come.
    int entryOpenedBy_ = -1;

    EditorList controllersList_;
    EditorList layersList_;
    EditorList workspaceList_;
    EditorButtonBar segmentButtons_;
    EditorButtonBar transportButtons_;
    EditorNotice notice_;
    EditorEntryLine entryLine_;
    MarkerList markers_;
    // The markers file could not be read: it is left alone, not written over.
    bool markersFileKept_ = false;

    // Space-bar presses in record mode not yet taken as keys, at the music's
    // time at which each happened.
    static constexpr std::size_t kPressesPerFrameMax = 32;
    std::array<float, kPressesPerFrameMax> pendingPresses_{};
    std::size_t pendingPressCount_ = 0;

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
    // The grid's numbers, made again when the value view or the band's size changes.
    std::vector<std::string> gridNumbers_;
    std::vector<float> gridNumberValues_;
    ValueView gridNumbersFor_{};
    double gridStepFor_ = 0.0;
    SavedCurves saved_;
    // The set as the last undo or redo left it: the redo snapshots fit it.
    SavedCurves redoBase_;
    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
    OpenStep openStep_ = OpenStep::None;
    // The set when the open step began, to see whether it changed anything.
    SavedCurves stepBase_;
    unsigned stepKeyCount_ = 0;  // keys in the set then
    // The demo time at the last frame, to see playback reach the loop's end.
    float loopWatchTime_ = 0.0f;
    // The button-up message that belongs to the click that closed the help.
    std::uint32_t swallowedRelease_ = 0;
    // The sync file on disk holds what neither the last save nor the last read did.
    bool syncFileOffered_ = false;
};

// Number of undo snapshots written in this run, and of redo snapshots.
int editorSnapshotCounter();
int editorRedoSnapshotCounter();

// The factory that Demo::init calls in editor mode.
std::unique_ptr<DemoEditor> makeEditor(Demo& demo);

}  // namespace kelm
