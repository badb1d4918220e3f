#include "editor/editor.h"

#include <GL/glew.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/controller_set.h"
#include "bitmap_font/bitmap_font.h"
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
    : demo_(owner), host_(host), timeline_(host.graphics()), buttonTextures_(std::make_unique<TextureManager>()) {
    const ProtectedAccessResult access = protectedAccess(kEditorSoundtrack, "rb");
    timeline_.loadWave(kEditorSoundtrack);
    if (access.extracted) deleteExtractedCopy(kEditorSoundtrack);
    if (host_.graphics()) {
        smallFont_ = std::make_unique<BitmapFont>("Verdana", 10, 1, false);
        largeFont_ = std::make_unique<BitmapFont>("Verdana", 24, 1, false);
    }
    timeline_.labelFont = smallFont_.get();
    // Read while the settings file is there: it goes before the frame loop starts.
    timeline_.beatGrid = readBeatGridSettings();
    // The set as the sync file holds it, also for an editor that never gets to run.
    if (const ControllerSet* set = demo_.controllerSet()) saved_.takeAll(*set);
    reportLeftovers();
    loadMarkers();
    timeline_.markers = &markers_;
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
    // What restore would load comes first, so that a cut line keeps it.
    const std::string candidate = restoreCandidate();
    if (!candidate.empty()) line = "WORKSPACE > restore loads " + candidate.substr(prefix) + "; " + line;
    notice_.show(line, EditorNotice::Kind::Done);
}

Editor::~Editor() {
    // The edits are kept before the snapshots that led to them go.
    refreshUnsaved();
    if (unsavedChanges_)
        writeRecoveryFile();
    else
        dropRecoveryFile();
    for (const Step& step : undoSteps_) deleteFile(step.file);
    undoSteps_.clear();
    openStep_ = OpenStep::None;
    dropRedo();
    timeline_.labelFont = nullptr;
    if (smallFont_) smallFont_->deleteLists();
    if (largeFont_) largeFont_->deleteLists();
    smallFont_.reset();
    largeFont_.reset();
    timeline_.release();
    buttonTextures_.reset();
}

bool Editor::hasMusicStream() const {
    const MusicStream* music = demo_.musicStream();
    return music && music->isOpen();
}

void Editor::fillWidgets() {
    auto image = [&](const char* file) -> Texture* {
        if (!host_.graphics()) return nullptr;
        return buttonTextures_->getTexture(file);
    };
    for (const layout::ButtonPlace& b : layout::kSegmentButtons)
        segmentButtons_.addButton(b.x, b.y, image(b.file), b.id);
    for (const layout::ButtonPlace& b : layout::kTransportButtons)
        transportButtons_.addButton(b.x, b.y, image(b.file), b.id);
    hoveredKey_ = -1;
    if (ControllerSet* set = demo_.controllerSet())
        for (unsigned i = 0; i < set->count(); ++i) controllersList_.addItem(static_cast<int>(i), set->nameAt(i));
    const std::vector<LayerEntry>& layers = demo_.layers();
    for (std::size_t i = 0; i < layers.size(); ++i) layersList_.addItem(static_cast<int>(i), layers[i].name);
    workspaceList_.addItem(idOf(WorkspaceRow::Save), "save");
    workspaceList_.addItem(-1, "-------");
    workspaceList_.addItem(idOf(WorkspaceRow::Undo), "undo");
    workspaceList_.addItem(-1, "-------");
    workspaceList_.addItem(idOf(WorkspaceRow::Reset), "reset");
    workspaceList_.addItem(-1, "-------");
    workspaceList_.addItem(idOf(WorkspaceRow::Help), "help");
    workspaceList_.addItem(-1, "-------");
    workspaceList_.addItem(idOf(WorkspaceRow::Restore), "restore");
}

void Editor::setup() {
    fillWidgets();
    measureTexts();
    ControllerSet* set = demo_.controllerSet();
    currentController_ = set && set->count() > 0 ? set->controllerAt(0) : nullptr;
    timeline_.controller = currentController_;
    fitValues();
    // The layers have asked for their controllers by now: this is what the sync file holds.
    if (set) saved_.takeAll(*set);
    unsavedChanges_ = false;
}

// Where the widgets go is also where the next hit tests look, so they are
// placed whether or not there is a picture.
void Editor::placeWidgets(bool draw) {
    struct Panel {
        EditorList& list;
        const PanelLayout& place;
        int highlighted;
    };
    const Panel panels[] = {{workspaceList_, layout_.workspace, -1},
                            {layersList_, layout_.layers, chosenControllerIndex_},
                            {controllersList_, layout_.controllers, chosenControllerIndex_}};
    for (const Panel& p : panels) {
        p.list.rowHeight = layout_.rowHeight;
        p.list.above = layout_.panelAbove;
        // The search so far stands in the title.
        const bool finding = &p.list == &controllersList_ && !controllersList_.filter().empty();
        if (finding) findTitle_ = std::string(p.place.title) + ": " + controllersList_.filter() + "_";
        if (draw) {
            const char* title = finding ? findTitle_.c_str() : p.place.title;
            p.list.draw(smallFont_.get(), title, p.highlighted, p.place.x, p.place.y, p.place.width, frameText_,
                        textView_);
            if (keepTextPlaces_) textPlaces_.push_back(TextPlace{title, p.place.x, p.place.y, smallFont_.get()});
        }
        else
            p.list.place(p.place.x, p.place.y, p.place.width);
    }
    if (draw)
        transportButtons_.draw(layout_.transportBar.x, layout_.transportBar.y);
    else
        transportButtons_.place(layout_.transportBar.x, layout_.transportBar.y);
}

// The fonts for the viewport's height, and the layout for its size.
void Editor::relayout(const EditorViewport& viewport) {
    if (host_.graphics()) resizeFonts(viewport.height);
    if (layout_.width == viewport.width && layout_.height == viewport.height && layoutMadeFor_ == layoutTexts_)
        return;
    layout_ = layoutFor(viewport.width, viewport.height, layoutTexts_);
    layoutMadeFor_ = layoutTexts_;
    timeline_.bands = layout_.bands;
    for (EditorList* list : {&workspaceList_, &layersList_, &controllersList_}) {
        list->rowHeight = layout_.rowHeight;
        list->above = layout_.panelAbove;
    }
}

void Editor::resizeFonts(int viewportHeight) {
    const int px = smallFontPixels(viewportHeight);
    if (smallFont_ && px == smallFontPx_) return;
    // The new ones are made before the old go, so that nothing kept for a
    // font (a text batch, a drawing) can take a new one for the old.
    auto small = std::make_unique<BitmapFont>("Verdana", px, 1, false);
    auto large = std::make_unique<BitmapFont>("Verdana", largeFontPixels(viewportHeight), 1, false);
    if (smallFont_) smallFont_->deleteLists();
    if (largeFont_) largeFont_->deleteLists();
    smallFont_ = std::move(small);
    largeFont_ = std::move(large);
    smallFontPx_ = px;
    timeline_.labelFont = smallFont_.get();
    helpView_ = TextViewport{0, 0, 0, 0};
    measureTexts();
}

// The widths and heights of the texts that the layout makes room for.
void Editor::measureTexts() {
    layoutTexts_ = LayoutTexts{};
    if (!smallFont_ || !largeFont_) return;
    const BitmapFont& small = *smallFont_;
    layoutTexts_.smallAscent = small.ascent();
    layoutTexts_.smallLine = small.lineHeight();
    layoutTexts_.largeAscent = largeFont_->ascent();
    layoutTexts_.largeLine = largeFont_->lineHeight();
    auto widest = [&](const char* title, const EditorList& list) {
        int w = small.textWidth(title);
        for (const EditorListItem& item : list.items) w = std::max(w, small.textWidth(item.name.c_str()));
        return w;
    };
    layoutTexts_.workspaceWidth = widest(layout::kWorkspacePanel.title, workspaceList_);
    layoutTexts_.layersWidth = widest(layout::kLayersPanel.title, layersList_);
    layoutTexts_.controllersWidth = widest(layout::kControllersPanel.title, controllersList_);
    layoutTexts_.clockWidth = largeFont_->textWidth("9999.999s");
    layoutTexts_.statusWidth = small.textWidth("0.00 0.00 - 99");
    layoutTexts_.bannerWidth = small.textWidth(kRecordBanner);
}

// The segment bar where it begins at `segmentX`, kept inside the window.
float Editor::segmentBarX(float segmentX) const {
    const float pxw = 1.0f / static_cast<float>(std::max(layout_.width, 1));
    return std::clamp(segmentX, layout::kButtonBorder + layout::kEdgePx * pxw,
                      std::max(layout::kButtonBorder, 1.0f - segmentBarWidth() - layout::kEdgePx * pxw));
}

// The pattern is not part of the comparison, so each Readout must be used with one pattern only.
// The result points into the Readout and holds until its numbers change. The made flag covers the
// first call: a first value of 0 would otherwise match the initial a and b and return the empty
// text.
const char* Editor::Readout::format(const char* pattern, float first, float second) {
    // Compared bit for bit, so that a NaN or -0 is formatted as itself.
    if (!made || std::memcmp(&a, &first, sizeof a) != 0 || std::memcmp(&b, &second, sizeof b) != 0) {
        // Patterns with one number leave the second argument unused, which snprintf permits. Text
        // beyond the buffer's 64 bytes is cut off.
        std::snprintf(text, sizeof text, pattern, static_cast<double>(first), static_cast<double>(second));
        a = first;
        b = second;
        made = true;
    }
    return text;
}

void Editor::text(const BitmapFont& font, float x, float y, float r, float g, float b, float a, const char* line) {
    // A dark copy a pixel right and down keeps the text readable over a
    // bright picture.
    const float dx = 1.0f / static_cast<float>(std::max(textView_.width, 1));
    const float dy = 1.0f / static_cast<float>(std::max(textView_.height, 1));
    frameText_.add(font, textView_, x + dx, y - dy, 0.0f, 0.0f, 0.0f, 0.8f * a, line);
    frameText_.add(font, textView_, x, y, r, g, b, a, line);
    if (keepTextPlaces_) textPlaces_.push_back(TextPlace{line, x, y, &font, r, g, b});
}

void Editor::flushText() {
    // Clearing right after drawing lets a frame flush several times without any text being drawn
    // twice.
    frameText_.draw();
    frameText_.clear();
}

void Editor::drawFrame() {
    const EditorViewport viewport = host_.viewport();
    relayout(viewport);
    textView_ = TextViewport{viewport.x, viewport.y, viewport.width, viewport.height};
    timeline_.controller = currentController_;
    timeline_.valueTime = demo_.controllerTime();
    timeline_.pixelWidth = viewport.width;
    timeline_.viewport = textView_;
    // The lists are compiled again only when what they show has changed.
    timeline_.refresh();
    timeline_.setSelectedKeys(selectedKeys_);
    timeline_.currentTime = demo_.clock().now();

    if (host_.asyncKeyState(VK_F5) != 0) {
        // Presses while the editor is hidden add no keys.
        pendingPressCount_ = 0;
        return;
    }
    if (recordMode_) captureRecordedKeys();

    const bool segmentShown = selectedSegment_ != -1 && currentController_;
    const float segmentX = segmentShown ? segmentBarX(timeline_.timeToX(currentController_->keyTime(
                                              static_cast<unsigned>(selectedSegment_))))
                                        : 0.0f;

    if (!host_.graphics()) {
        if (segmentShown) segmentButtons_.place(segmentX, layout_.segmentBarY);
        timeline_.drawOverlay();
        placeWidgets(false);
        return;
    }

    textPlaces_.clear();
    plainDrawingState();
    pushUnitSquare();
    drawReadouts(segmentX);
    popUnitSquare();

    timeline_.drawOverlay();

    pushUnitSquare();
    drawTimelineReadouts(viewport);
    drawBoxSelection();
    placeWidgets(true);
    if (entryLine_.isOpen()) drawEntryLine(viewport);
    if (helpVisible_) {
        if (!(helpView_ == textView_)) {
            helpText_.clear();
            addHelpTexts(*smallFont_, textView_, helpText_);
            helpView_ = textView_;
        }
        drawHelp(*smallFont_, textView_, helpText_);
    }
    popUnitSquare();
}

// Each press of the space bar adds one key, at the moment of the press: the
// presses that arrived as messages carry their own time; a press that only
// the key state shows (none came as a message) is taken at this frame.
void Editor::captureRecordedKeys() {
    const bool spaceDown = host_.asyncKeyState(VK_SPACE) != 0;
    if (!hasMusicStream() || !currentController_) {
        // Nothing plays to tap to, or nothing to tap into: the presses add nothing.
        pendingPressCount_ = 0;
        spaceLatch_ = spaceDown;
        return;
    }
    // A recorded key splits its segment like an inserted one, with value 0.
    auto record = [&](float t) {
        if (roomForKeys(1, "press not recorded")) addSplittingKey(*currentController_, t, 0.0f);
    };
    bool added = false;
    if (pendingPressCount_ > 0) {
        for (std::size_t i = 0; i < pendingPressCount_; ++i) record(pendingPresses_[i]);
        added = true;
        pendingPressCount_ = 0;
        spaceLatch_ = spaceDown;
    } else if (!spaceLatch_ && spaceDown) {
        spaceLatch_ = true;
        record(recordingTime());
        added = true;
    } else if (!spaceDown && spaceLatch_) {
        spaceLatch_ = false;
    }
    if (added) refreshUnsaved();
}

void Editor::drawReadouts(float segmentX) {
    const BitmapFont& font = *smallFont_;
    const float w = static_cast<float>(std::max(textView_.width, 1));
    const float edge = layout::kEdgePx / w;
    // A text at x, moved inside the window where it would leave it.
    auto inside = [&](float x, const char* line) {
        return std::clamp(x, edge, std::max(edge, 1.0f - edge - static_cast<float>(font.textWidth(line)) / w));
    };
    if (hoveredKey_ != -1 && currentController_) {
        const unsigned k = static_cast<unsigned>(hoveredKey_);
        const float kx = timeline_.timeToX(currentController_->keyTime(k)) - layout::kKeyReadoutLeft;
        const char* time = keyTimeText_.format("time: %.03fs", currentController_->keyTime(k));
        const char* value = keyValueText_.format("value: %.03f", currentController_->keyValue(k));
        text(font, inside(kx, time), layout_.keyTimeY, 0.6f, 0.6f, 0.6f, 1.0f, time);
        text(font, inside(kx, value), layout_.keyValueY, 0.6f, 0.6f, 0.6f, 1.0f, value);
    }
    if (selectedSegment_ != -1 && currentController_) {
        const unsigned s = static_cast<unsigned>(selectedSegment_);
        const float from = currentController_->keyTime(s);
        const float to = currentController_->segmentEndTime(s);
        flushText();
        // The buttons of the shape and endpoints in force are framed.
        const SegmentMode mode = currentController_->segmentMode(s);
        segmentButtons_.draw(segmentX, layout_.segmentBarY, static_cast<int>(mode.shape) - 1,
                             mode.endpoints >= valval && mode.endpoints <= zerozero ? static_cast<int>(mode.endpoints) + 3
                                                                                    : -1);
        // Beside the bar's top row: right of it, or left where the window ends first.
        const char* length = lengthText_.format("length: %.03fs", to - from);
        const char* range = rangeText_.format("from: %.03fs - to: %0.3fs", from, to);
        const float wide = static_cast<float>(std::max(font.textWidth(length), font.textWidth(range))) / w;
        const float gap = layout::kGapPx / w;
        float rx = segmentX + segmentBarWidth() + gap;
        if (rx + wide > 1.0f - edge) rx = segmentX - layout::kButtonBorder - gap - wide;
        text(font, inside(rx, length), layout_.segmentLengthY, 0.6f, 0.6f, 0.6f, 1.0f, length);
        text(font, inside(rx, range), layout_.segmentRangeY, 0.6f, 0.6f, 0.6f, 1.0f, range);
    }
    if (cursorLineVisible_) {
        flushText();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_LINE_STRIP);
        glColor4f(0.2f, 0.1f, 0.7f, 0.9f);
        glVertex2f(mouseX_, timeline_.bands.top());
        glColor4f(0.2f, 0.1f, 0.7f, 0.5f);
        glVertex2f(mouseX_, 0.0f);
        glEnd();
        glDisable(GL_BLEND);
        const char* cursor = cursorText_.format("%.4fs", cursorTime_);
        text(font, inside(mouseX_ - layout::kLabelLeft, cursor), timeline_.bands.handles.top, 1, 1, 1, 1, cursor);
    }
    if (rangeSelecting_) {
        const char* start = rangeStartText_.format("%.4fs", rangeStart_);
        text(font, inside(timeline_.timeToX(rangeStart_) - layout::kLabelLeft, start), timeline_.bands.handles.top,
             0.5f, 0.5f, 1.0f, 1.0f, start);
    }
    text(font, layout_.columnX, layout_.runtimeY, 1, 1, 1, 1, "runtime");
    text(*largeFont_, layout_.columnX, layout_.clockY, 1, 1, 1, 1, clockText_.format("%0.3fs", demo_.clock().now()));
    text(font, layout_.columnX, layout_.statusY, 1, 1, 1, 1, statusText_);
    drawReadoutLine();
    if (notice_.visible(host_.tickCount())) {
        notice_.draw(font, textView_, layout_.noticeY, frameText_);
        if (keepTextPlaces_) {
            const bool failed = notice_.kind == EditorNotice::Kind::Failed;
            textPlaces_.push_back(TextPlace{notice_.shownLine(), notice_.shownX(), layout_.noticeY, &font,
                                            failed ? 1.0f : 0.6f, failed ? 0.35f : 1.0f, failed ? 0.3f : 0.6f});
        }
    }
    if (recordMode_) text(font, layout_.recordBanner.x, layout_.recordBanner.y, 1, 0, 0, 1, kRecordBanner);
    flushText();
}

// The readout line beside the status line: what lies under the mouse and the
// flags, ending left of the status line, shortened to fit (never cut).
void Editor::drawReadoutLine() {
    const BitmapFont& font = *smallFont_;
    const float w = static_cast<float>(std::max(textView_.width, 1));
    const int room = static_cast<int>(layout_.readoutRight * w - layout::kEdgePx);
    if (readout_.text != readoutFittedFrom_ || room != readoutRoom_ || &font != readoutFont_) {
        readoutFitted_ = readout_.fitted(font, room);
        readoutFittedFrom_ = readout_.text;
        readoutRoom_ = room;
        readoutFont_ = &font;
    }
    const float x = layout_.readoutRight - static_cast<float>(font.textWidth(readoutFitted_.c_str())) / w;
    text(font, std::max(x, layout::kEdgePx / w), layout_.readoutY, 0.85f, 0.85f, 0.7f, 1.0f, readoutFitted_.c_str());
}

// The value at the mouse's height in the curve band, the shown controller's
// name in the band's top left corner, the value grid's numbers at the right.
void Editor::drawTimelineReadouts(const EditorViewport& viewport) {
    const BitmapFont& font = *smallFont_;
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    const float ascent = static_cast<float>(font.ascent());
    if (currentController_) {
        const std::string& name = currentController_->name();
        text(font, layout::kControllerNamePx.x / w, timeline_.bands.curve.top - (layout::kControllerNamePx.y + ascent) / h,
             0.8f, 0.8f, 0.7f, 1.0f, name.c_str());
    }
    // The grid's numbers, a text's height apart at least.
    const double step = timeline_.valueSteps().numbers;
    const double bandPixels = static_cast<double>(timeline_.bands.curve.top - timeline_.bands.curve.bottom) * h;
    if (!(gridNumbersFor_ == timeline_.values) || gridStepFor_ != step) {
        gridNumbers_.clear();
        gridNumberValues_.clear();
        for (double k = std::ceil(timeline_.values.low / step); k * step <= timeline_.values.high; k += 1.0) {
            // None on the band's lower edge, where the handles are.
            if (k * step < timeline_.values.low + step / 2.0) continue;
            gridNumbers_.push_back(gridNumber(k * step, step));
            gridNumberValues_.push_back(static_cast<float>(k * step));
        }
        gridNumbersFor_ = timeline_.values;
        gridStepFor_ = step;
    }
    for (std::size_t i = 0; i < gridNumbers_.size(); ++i) {
        const char* number = gridNumbers_[i].c_str();
        const float x = 1.0f - (layout::kGridNumberPx.x + static_cast<float>(font.textWidth(number))) / w;
        text(font, x, timeline_.valueToY(gridNumberValues_[i]) + layout::kGridNumberPx.y / h, 0.55f, 0.55f, 0.5f,
             1.0f, number);
    }
    if (timeline_.bands.curve.bottom < mouseY_ && mouseY_ < timeline_.bands.curve.top) {
        // As many decimals as a pixel's step of the view needs, 3 at least.
        const double perPixel = static_cast<double>(timeline_.values.span()) / bandPixels;
        const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(perPixel))), 3, 6);
        static const char* const kPatterns[] = {"%.3f", "%.4f", "%.5f", "%.6f"};
        const char* value = valueText_.format(kPatterns[decimals - 3], timeline_.yToValue(mouseY_));
        const float dx = layout::kValueReadoutPx.x / w;
        const float x = mouseX_ < layout::kValueReadoutFlipX
                            ? mouseX_ + dx
                            : mouseX_ - dx - static_cast<float>(font.textWidth(value)) / w;
        text(font, x, mouseY_ + layout::kValueReadoutPx.y / h, 1.0f, 0.9f, 0.45f, 1.0f, value);
    }
    flushText();
}

// The box of a box selection over the handle band.
void Editor::drawBoxSelection() const {
    if (dragState_ != DragState::BoxSelect) return;
    const float x0 = timeline_.timeToX(boxStartTime_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.6f, 0.7f, 1.0f, 0.25f);
    glBegin(GL_QUADS);
    glVertex2f(x0, timeline_.bands.keyZone().bottom);
    glVertex2f(mouseX_, timeline_.bands.keyZone().bottom);
    glVertex2f(mouseX_, timeline_.bands.keyZone().top);
    glVertex2f(x0, timeline_.bands.keyZone().top);
    glEnd();
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// The entry line: a dark box across the middle of the window with the
// prompt, the text (shown selected until the first key) and a hint.
void Editor::drawEntryLine(const EditorViewport& viewport) {
    const BitmapFont& font = *smallFont_;
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    const float pad = layout::kEntryPaddingPx;
    const float line = static_cast<float>(font.lineHeight());
    const std::string shown = entryLine_.text + (entryLine_.replaceOnType ? "" : "_");
    const char* hint = "Enter sets it, ESC gives up";
    const float promptWidth = static_cast<float>(font.textWidth(entryLine_.prompt.c_str()));
    const float textWidth = static_cast<float>(font.textWidth(shown.c_str()));
    const float inner = std::max(promptWidth + pad + std::max(textWidth, 8.0f * static_cast<float>(font.textWidth("0"))),
                                 static_cast<float>(font.textWidth(hint)));
    const float boxW = std::min(inner + 2.0f * pad, w - 2.0f * pad);
    const float boxH = 2.0f * line + 3.0f * pad;
    const float left = std::floor((w - boxW) / 2.0f);
    const float bottom = std::floor(layout::kEntryLineY * h);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.85f);
    glBegin(GL_QUADS);
    glVertex2f(left / w, bottom / h);
    glVertex2f((left + boxW) / w, bottom / h);
    glVertex2f((left + boxW) / w, (bottom + boxH) / h);
    glVertex2f(left / w, (bottom + boxH) / h);
    glEnd();
    const float textLeft = left + pad + promptWidth + pad;
    const float textBaseline = bottom + boxH - pad - static_cast<float>(font.ascent());
    if (entryLine_.replaceOnType && !entryLine_.text.empty()) {
        // Selected: typing replaces it.
        glColor4f(0.25f, 0.35f, 0.7f, 0.9f);
        glBegin(GL_QUADS);
        glVertex2f((textLeft - 1.0f) / w, (textBaseline - (line - static_cast<float>(font.ascent()))) / h);
        glVertex2f((textLeft + textWidth + 1.0f) / w, (textBaseline - (line - static_cast<float>(font.ascent()))) / h);
        glVertex2f((textLeft + textWidth + 1.0f) / w, (textBaseline + static_cast<float>(font.ascent())) / h);
        glVertex2f((textLeft - 1.0f) / w, (textBaseline + static_cast<float>(font.ascent())) / h);
        glEnd();
    }
    glDisable(GL_BLEND);
    text(font, (left + pad) / w, textBaseline / h, 0.8f, 0.8f, 0.8f, 1.0f, entryLine_.prompt.c_str());
    text(font, textLeft / w, textBaseline / h, 1.0f, 1.0f, 1.0f, 1.0f, shown.c_str());
    text(font, (left + pad) / w, (bottom + pad + (line - static_cast<float>(font.ascent()))) / h, 0.6f, 0.6f, 0.6f,
         1.0f, hint);
    flushText();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

std::unique_ptr<DemoEditor> makeEditor(Demo& demo) { return std::make_unique<Editor>(demo, glEditorHost()); }

}  // namespace kelm
