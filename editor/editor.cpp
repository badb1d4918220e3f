#include "editor/editor.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "anim/controller_set.h"
#include "app/bitmap_font.h"
#include "app/demo.h"
#include "archive/protected_access.h"
#include "audio/music_stream.h"
#include "editor/editor_help.h"
#include "editor/editor_key_split.h"
#include "editor/editor_layout.h"
#include "editor/editor_leftovers.h"
#include "editor/editor_unit_square.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {

// Layers may leave depth tests, lighting, textures or a program behind; the
// editor's flat lines and quads want none of them.
void plainDrawingState() {
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.0f);
}

}  // namespace

Editor::Editor(Demo& owner, EditorHost& host)
    : demo(owner), timeline(host.graphics()), buttonTextures(std::make_unique<TextureManager>()), host_(host) {
    const ProtectedAccessResult access = protectedAccess(kEditorSoundtrack, "rb");
    timeline.loadWave(kEditorSoundtrack);
    if (access.extracted) deleteExtractedCopy(kEditorSoundtrack);
    if (host_.graphics()) {
        smallFont = std::make_unique<BitmapFont>("Verdana", 10, 1, false);
        largeFont = std::make_unique<BitmapFont>("Verdana", 24, 1, false);
    }
    timeline.labelFont = smallFont.get();
    // Read while the settings file is there: it goes before the frame loop starts.
    timeline.beatGrid = readBeatGridSettings();
    // The set as the sync file holds it, also for an editor that never gets to run.
    if (const ControllerSet* set = demo.controllerSet()) saved_.takeAll(*set);
    reportLeftovers();
}

// What earlier runs left, in at most three lines however much it is: the
// newest recovery file, the newest undo snapshot of a run that was killed
// since (each a state an author may want back), and a count of the rest.
void Editor::reportLeftovers() {
    const std::vector<EditorLeftover> files = findEditorLeftovers(kEditorFolder);
    if (files.empty()) return;
    const std::size_t prefix = std::string(kEditorFolder).size() + 1;
    const EditorLeftover* recovery = nullptr;
    const EditorLeftover* snapshot = nullptr;
    for (const EditorLeftover& f : files) {
        if (f.kind == EditorLeftover::Kind::Recovery) {
            recovery = &f;
            break;  // newest first: what follows is older
        }
        if (!snapshot && f.kind == EditorLeftover::Kind::UndoSnapshot) snapshot = &f;
    }
    std::string said;
    std::string line = std::string("left in ") + kEditorFolder + "/ by earlier runs:";
    std::size_t named = 0;
    for (const EditorLeftover* f : {recovery, snapshot}) {
        if (!f) continue;
        said += "Editor: " + f->path +
                (f == recovery ? ": unsaved edits of an earlier run (copy it to "
                               : ": the last undo snapshot of a run that did not close, the state before its last "
                                 "edit (copy it to ") +
                kEditorSyncFile + " to take it up)\n";
        line += (named == 0 ? " " : ", ") + f->path.substr(prefix);
        ++named;
    }
    const EditorLeftover* newestOfRest = nullptr;
    for (const EditorLeftover& f : files)
        if (&f != recovery && &f != snapshot) {
            newestOfRest = &f;
            break;
        }
    if (newestOfRest) {
        const std::size_t rest = files.size() - named;
        const std::string count = std::to_string(rest) + (named ? " more" : "") + (rest == 1 ? " file" : " files");
        said += "Editor: " + count + " of earlier runs in " + kEditorFolder +
                "/ (undo and redo snapshots, older recovery files; the newest " + newestOfRest->path.substr(prefix) +
                "); kelm -editor --clean-leftovers removes the snapshots\n";
        line += (named ? " and " : " ") + count;
    }
    host_.tell(said);
    notice.show(line, EditorNotice::Kind::Done);
}

Editor::~Editor() {
    // The edits are kept before the snapshots that led to them go.
    refreshUnsaved();
    if (unsavedChanges) writeRecoveryFile();
    for (const Step& step : undoSteps_) deleteFile(step.file);
    undoSteps_.clear();
    openStep_ = OpenStep::None;
    dropRedo();
    timeline.labelFont = nullptr;
    if (smallFont) smallFont->deleteLists();
    if (largeFont) largeFont->deleteLists();
    smallFont.reset();
    largeFont.reset();
    timeline.release();
    buttonTextures.reset();
}

bool Editor::hasMusicStream() const {
    const MusicStream* music = demo.musicStream();
    return music && music->isOpen();
}

void Editor::fillWidgets() {
    auto image = [&](const char* file) -> Texture* {
        if (!host_.graphics()) return nullptr;
        return buttonTextures->getTexture(file);
    };
    for (const layout::ButtonPlace& b : layout::kSegmentButtons)
        segmentButtons.addButton(b.x, b.y, image(b.file), b.id);
    for (const layout::ButtonPlace& b : layout::kTransportButtons)
        transportButtons.addButton(b.x, b.y, image(b.file), b.id);
    hoveredKey = -1;
    if (ControllerSet* set = demo.controllerSet())
        for (unsigned i = 0; i < set->count(); ++i) controllersList.addItem(static_cast<int>(i), set->nameAt(i));
    const std::vector<LayerEntry>& layers = demo.layers();
    for (std::size_t i = 0; i < layers.size(); ++i) layersList.addItem(static_cast<int>(i), layers[i].name);
    workspaceList.addItem(0, "save");
    workspaceList.addItem(-1, "-------");
    workspaceList.addItem(1, "undo");
    workspaceList.addItem(-1, "-------");
    workspaceList.addItem(2, "reset");
    workspaceList.addItem(-1, "-------");
    workspaceList.addItem(3, "help");
}

void Editor::setup() {
    fillWidgets();
    ControllerSet* set = demo.controllerSet();
    currentController = set && set->count() > 0 ? set->controllerAt(0) : nullptr;
    timeline.controller = currentController;
    timeline.rebuild();
    // The layers have asked for their controllers by now: this is what the sync file holds.
    if (set) saved_.takeAll(*set);
    unsavedChanges = false;
}

// Where the widgets go is also where the next hit tests look, so they are
// placed whether or not there is a picture.
void Editor::placeWidgets(bool draw) {
    struct Panel {
        EditorList& list;
        const layout::PanelPlace& place;
        int highlighted;
    };
    const Panel panels[] = {{workspaceList, layout::kWorkspacePanel, -1},
                            {layersList, layout::kLayersPanel, chosenControllerIndex},
                            {controllersList, layout::kControllersPanel, chosenControllerIndex}};
    for (const Panel& p : panels) {
        if (draw)
            p.list.draw(smallFont.get(), p.place.title, p.highlighted, p.place.x, p.place.y, p.place.width,
                        frameText_, textView_);
        else
            p.list.place(p.place.x, p.place.y, p.place.width);
    }
    if (draw)
        transportButtons.draw(layout::kTransportBar.x, layout::kTransportBar.y);
    else
        transportButtons.place(layout::kTransportBar.x, layout::kTransportBar.y);
}

const char* Editor::Readout::format(const char* pattern, float first, float second) {
    // Compared bit for bit, so that a NaN or -0 is formatted as itself.
    if (!made || std::memcmp(&a, &first, sizeof a) != 0 || std::memcmp(&b, &second, sizeof b) != 0) {
        std::snprintf(text, sizeof text, pattern, static_cast<double>(first), static_cast<double>(second));
        a = first;
        b = second;
        made = true;
    }
    return text;
}

void Editor::text(const BitmapFont& font, float x, float y, float r, float g, float b, float a, const char* line) {
    frameText_.add(font, textView_, x, y, r, g, b, a, line);
}

void Editor::flushText() {
    frameText_.draw();
    frameText_.clear();
}

void Editor::drawFrame() {
    const EditorViewport viewport = host_.viewport();
    textView_ = TextViewport{viewport.x, viewport.y, viewport.width, viewport.height};
    timeline.controller = currentController;
    timeline.valueTime = demo.controllerTime();
    timeline.pixelWidth = viewport.width;
    timeline.viewport = textView_;
    // The lists are compiled again only when what they show has changed.
    timeline.refresh();
    timeline.setSelectedKeys(selectedKeys);
    timeline.currentTime = demo.clock().now();

    if (host_.asyncKeyState(VK_F5) != 0) {
        // Presses while the editor is hidden add no keys.
        pendingPressCount = 0;
        return;
    }
    if (recordMode) captureRecordedKeys();

    const bool segmentShown = selectedSegment != -1 && currentController;
    const float segmentX =
        segmentShown ? timeline.timeToX(currentController->keyTime(static_cast<unsigned>(selectedSegment))) : 0.0f;

    if (!host_.graphics()) {
        if (segmentShown) segmentButtons.place(segmentX, layout::kSegmentBarY);
        timeline.drawOverlay();
        placeWidgets(false);
        return;
    }

    plainDrawingState();
    pushUnitSquare();
    drawReadouts(segmentX);
    popUnitSquare();

    timeline.drawOverlay();

    pushUnitSquare();
    drawTimelineReadouts(viewport);
    placeWidgets(true);
    if (helpVisible) {
        if (!(helpView_ == textView_)) {
            helpText_.clear();
            addHelpTexts(*smallFont, textView_, helpText_);
            helpView_ = textView_;
        }
        drawHelp(*smallFont, textView_, helpText_);
    }
    popUnitSquare();
}

// Each press of the space bar adds one key, at the moment of the press: the
// presses that arrived as messages carry their own time; a press that only
// the key state shows (none came as a message) is taken at this frame.
void Editor::captureRecordedKeys() {
    const bool spaceDown = host_.asyncKeyState(VK_SPACE) != 0;
    if (!hasMusicStream() || !currentController) {
        // Nothing plays to tap to, or nothing to tap into: the presses add nothing.
        pendingPressCount = 0;
        spaceLatch = spaceDown;
        return;
    }
    // A recorded key splits its segment like an inserted one, with value 0.
    auto record = [&](float t) {
        if (roomForKeys(1, "press not recorded")) addSplittingKey(*currentController, t, 0.0f);
    };
    bool added = false;
    if (pendingPressCount > 0) {
        for (std::size_t i = 0; i < pendingPressCount; ++i) record(pendingPresses[i]);
        added = true;
        pendingPressCount = 0;
        spaceLatch = spaceDown;
    } else if (!spaceLatch && spaceDown) {
        spaceLatch = true;
        record(recordingTime());
        added = true;
    } else if (!spaceDown && spaceLatch) {
        spaceLatch = false;
    }
    if (added) refreshUnsaved();
}

void Editor::drawReadouts(float segmentX) {
    const BitmapFont& font = *smallFont;
    if (hoveredKey != -1 && currentController) {
        const unsigned k = static_cast<unsigned>(hoveredKey);
        const float kx = timeline.timeToX(currentController->keyTime(k)) - layout::kKeyReadoutLeft;
        text(font, kx, layout::kKeyTimeY, 0.6f, 0.6f, 0.6f, 1.0f,
             keyTimeText_.format("time: %.03fs", currentController->keyTime(k)));
        text(font, kx, layout::kKeyValueY, 0.6f, 0.6f, 0.6f, 1.0f,
             keyValueText_.format("value: %.03f", currentController->keyValue(k)));
    }
    if (selectedSegment != -1 && currentController) {
        const unsigned s = static_cast<unsigned>(selectedSegment);
        const float from = currentController->keyTime(s);
        const float to = currentController->segmentEndTime(s);
        flushText();
        segmentButtons.draw(segmentX, layout::kSegmentBarY);
        text(font, segmentX, layout::kSegmentLengthY, 0.6f, 0.6f, 0.6f, 1.0f,
             lengthText_.format("length: %.03fs", to - from));
        text(font, segmentX, layout::kSegmentRangeY, 0.6f, 0.6f, 0.6f, 1.0f,
             rangeText_.format("from: %.03fs - to: %0.3fs", from, to));
    }
    if (cursorLineVisible) {
        flushText();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_LINE_STRIP);
        glColor4f(0.2f, 0.1f, 0.7f, 0.9f);
        glVertex2f(mouseX, layout::kTimelineTop);
        glColor4f(0.2f, 0.1f, 0.7f, 0.5f);
        glVertex2f(mouseX, 0.0f);
        glEnd();
        glDisable(GL_BLEND);
        text(font, mouseX - layout::kLabelLeft, layout::kCursorTimeY, 1, 1, 1, 1,
             cursorText_.format("%.4fs", cursorTime));
    }
    if (rangeSelecting)
        text(font, timeline.timeToX(rangeStart) - layout::kLabelLeft, layout::kCursorTimeY, 0.5f, 0.5f, 1.0f, 1.0f,
             rangeStartText_.format("%.4fs", rangeStart));
    text(font, layout::kRuntimeLabel.x, layout::kRuntimeLabel.y, 1, 1, 1, 1, "runtime");
    text(*largeFont, layout::kRuntimeClock.x, layout::kRuntimeClock.y, 1, 1, 1, 1,
         clockText_.format("%0.3fs", demo.clock().now()));
    text(font, layout::kStatusLine.x, layout::kStatusLine.y, 1, 1, 1, 1, statusText);
    if (notice.visible(host_.tickCount())) notice.draw(font, textView_, frameText_);
    if (recordMode) text(font, layout::kRecordBanner.x, layout::kRecordBanner.y, 1, 0, 0, 1, ">>>RECORD MODE<<<");
    flushText();
}

// The value lines' numbers, "0.1" to "1.0".
namespace {
const char* const kGridNumbers[] = {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"};
}  // namespace

// The value at the mouse's height in the curve band, the shown controller's
// name in the band's top left corner, the value grid's numbers at the right.
void Editor::drawTimelineReadouts(const EditorViewport& viewport) {
    const BitmapFont& font = *smallFont;
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    const float ascent = static_cast<float>(font.ascent());
    if (currentController) {
        const std::string& name = currentController->name();
        text(font, layout::kControllerNamePx.x / w, layout::kCurve.top - (layout::kControllerNamePx.y + ascent) / h,
             0.8f, 0.8f, 0.7f, 1.0f, name.c_str());
    }
    // Every line's number while they are a text's height apart, else every
    // second one, else every fifth.
    const float apart = layout::kValueHeight * 0.1f * h;
    const int every = apart >= ascent + 2.0f ? 1 : 2.0f * apart >= ascent + 2.0f ? 2 : 5;
    for (int i = every; i <= 10; i += every) {
        const char* number = kGridNumbers[i];
        const float x = 1.0f - (layout::kGridNumberPx.x + static_cast<float>(font.textWidth(number))) / w;
        text(font, x, layout::valueY(static_cast<float>(i) / 10.0f) + layout::kGridNumberPx.y / h, 0.55f, 0.55f,
             0.5f, 1.0f, number);
    }
    if (layout::kCurve.bottom < mouseY && mouseY < layout::kCurve.top) {
        const char* value = valueText_.format("%.3f", (mouseY - layout::kCurve.bottom) / layout::kValueHeight);
        const float dx = layout::kValueReadoutPx.x / w;
        const float x = mouseX < layout::kValueReadoutFlipX
                            ? mouseX + dx
                            : mouseX - dx - static_cast<float>(font.textWidth(value)) / w;
        text(font, x, mouseY + layout::kValueReadoutPx.y / h, 1.0f, 0.9f, 0.45f, 1.0f, value);
    }
    flushText();
}

std::unique_ptr<DemoEditor> makeEditor(Demo& demo) { return std::make_unique<Editor>(demo, glEditorHost()); }

}  // namespace kelm
