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
#include "editor/editor_button_bar.h"
#include "editor/editor_host.h"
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
    void drawFrame() override;
    void handleMessage(WindowHandle window, std::uint32_t message, WordParam wordParam,
                       LongParam longParam) override;

    // Undo snapshots, saving and reloading (editor_undo.cpp).
    void pushSnapshot();
    void undo();
    void saveSync();
    void reloadSync();
    // Record mode on and off (the record button). A pass is one undo step:
    // its snapshot holds the set as it was when record mode went on, and
    // joins the undo history when record mode goes off.
    void switchRecordMode();
    // The snapshot file name for a number and a UTC time.
    static std::string snapshotName(int number, const UtcTime& time);
    // Where unsaved edits go when the editor closes: "editor/unsaved-<UTC time>.dat".
    static std::string recoveryName(const UtcTime& time);
    // Writes the whole set to a fresh recovery file and says where on standard
    // error; false (and said so) when it could not be written.
    bool writeRecoveryFile();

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
    std::vector<std::string> snapshotFiles;
    // The controllers differ from what the sync file held at the start or at
    // the last save or reload that worked. An edit undone, or a key dragged
    // back to where it was, is no change.
    bool unsavedChanges = false;

    // One editor per run, so these live with it.
    char statusText[512] = {};
    bool spaceLatch = false;
    int dragState = 0;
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
    // The snapshot of the recording pass going on; empty outside record mode.
    std::string recordSnapshot;

private:
    void fillWidgets();
    void placeWidgets(bool draw);
    void captureRecordedKeys();
    void notePress();
    float recordingTime() const;
    void drawReadouts(float segmentX);
    void updateStatus();
    void refreshUnsaved();
    void reportLeftovers();
    std::string writeSnapshot();
    bool hasMusicStream() const;

    void onMouseMove(LongParam longParam, const EditorViewport& viewport);
    void onLeftDown();
    void onLeftUp();
    void onRightDown();
    void onRightUp();
    void onMiddleDown();

    EditorHost& host_;
    SavedCurves saved_;
};

// Number of undo snapshots written in this run.
int editorSnapshotCounter();

// The factory that Demo::init calls in editor mode.
std::unique_ptr<DemoEditor> makeEditor(Demo& demo);

}  // namespace kelm
