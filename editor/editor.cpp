#include "editor/editor.h"

#include <GL/glew.h>

#include <cstdio>

#include "anim/controller_set.h"
#include "app/bitmap_font.h"
#include "app/demo.h"
#include "archive/protected_access.h"
#include "audio/music_stream.h"
#include "editor/editor_unit_square.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {

struct ButtonRow {
    const char* file;
    float x;
    float y;
    int id;
};

constexpr ButtonRow kSegmentButtons[] = {
    {"..//editor//button-linear.png", 0.0f, 0.23f, 0},
    {"..//editor//button-smoothstep.png", 0.0f, 0.17f, 1},
    {"..//editor//button-exponential.png", 0.0f, 0.11f, 2},
    {"..//editor//button-minexponential.png", 0.0f, 0.05f, 3},
    {"..//editor//button-man-valval.png", 0.038f, 0.05f, 4},
    {"..//editor//button-man-valzero.png", 0.038f, 0.11f, 5},
    {"..//editor//button-man-valone.png", 0.038f, 0.17f, 6},
    {"..//editor//button-man-zeroval.png", 0.038f, 0.23f, 7},
    {"..//editor//button-man-oneval.png", 0.066f, 0.23f, 8},
    {"..//editor//button-man-oneone.png", 0.066f, 0.17f, 9},
    {"..//editor//button-man-zerozero.png", 0.066f, 0.11f, 10},
};

constexpr ButtonRow kTransportButtons[] = {
    {"..//editor//button-play.png", 0.0f, 0.0f, 0},
    {"..//editor//button-pause.png", 0.033f, 0.0f, 1},
    {"..//editor//button-record.png", 0.066f, 0.0f, 2},
};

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
}

Editor::~Editor() {
    // The edits are kept before the snapshots that led to them go.
    if (unsavedChanges) writeRecoveryFile();
    for (const std::string& file : snapshotFiles) deleteFile(file);
    snapshotFiles.clear();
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
        return buttonTextures->getTexture(file, false, GL_REPEAT, GL_REPEAT, GL_LINEAR, false, false);
    };
    for (const ButtonRow& b : kSegmentButtons) segmentButtons.addButton(b.x, b.y, image(b.file), b.id);
    for (const ButtonRow& b : kTransportButtons) transportButtons.addButton(b.x, b.y, image(b.file), b.id);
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
}

void Editor::drawFrame() {
    timeline.controller = currentController;
    timeline.rebuild();
    timeline.setSelectedKeys(selectedKeys);
    timeline.currentTime = demo.clock().now();

    if (host_.asyncKeyState(VK_F5) != 0) return;

    if (recordMode) {
        if (!spaceLatch && host_.asyncKeyState(VK_SPACE) != 0) {
            spaceLatch = true;
            if (hasMusicStream() && currentController) {
                currentController->addKey(demo.musicStream()->timeSeconds(), 0.0f);
                // Keys recorded but not yet followed by the switch-off snapshot count too.
                markUnsaved();
            }
        } else if (host_.asyncKeyState(VK_SPACE) == 0 && spaceLatch) {
            spaceLatch = false;
        }
    }

    const bool segmentShown = selectedSegment != -1 && currentController;
    const float segmentX =
        segmentShown ? timeline.timeToX(currentController->keyTime(static_cast<unsigned>(selectedSegment))) : 0.0f;

    if (!host_.graphics()) {
        // No picture, but the widgets still go where the next hit tests expect them.
        if (segmentShown) segmentButtons.place(segmentX, 0.4f);
        timeline.drawOverlay();
        workspaceList.place(0.025f, 0.95f, 0.1f);
        layersList.place(0.15f, 0.95f, 0.15f);
        controllersList.place(0.325f, 0.95f, 0.2f);
        transportButtons.place(0.9f, 0.87f);
        return;
    }

    plainDrawingState();
    pushUnitSquare();
    BitmapFont* font = smallFont.get();
    if (hoveredKey != -1 && currentController) {
        const unsigned k = static_cast<unsigned>(hoveredKey);
        const float kx = timeline.timeToX(currentController->keyTime(k));
        font->print(kx - 0.025f, 0.43f, 0.6f, 0.6f, 0.6f, 1.0f, "time: %.03fs", currentController->keyTime(k));
        font->print(kx - 0.025f, 0.41f, 0.6f, 0.6f, 0.6f, 1.0f, "value: %.03fs", currentController->keyValue(k));
    }
    if (segmentShown) {
        const unsigned s = static_cast<unsigned>(selectedSegment);
        segmentButtons.draw(segmentX, 0.4f);
        const float from = currentController->keyTime(s);
        const float to = currentController->segmentEndTime(s);
        font->print(segmentX, 0.71f, 0.6f, 0.6f, 0.6f, 1.0f, "length: %.03fs", to - from);
        font->print(segmentX, 0.69f, 0.6f, 0.6f, 0.6f, 1.0f, "from: %.03fs - to: %0.3fs", from, to);
    }
    if (cursorLineVisible) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_LINE_STRIP);
        glColor4f(0.2f, 0.1f, 0.7f, 0.9f);
        glVertex2f(mouseX, 0.4f);
        glColor4f(0.2f, 0.1f, 0.7f, 0.5f);
        glVertex2f(mouseX, 0.0f);
        glEnd();
        glDisable(GL_BLEND);
        font->print(mouseX - 0.008f, 0.24f, 1, 1, 1, 1, "%.4fs", cursorTime);
    }
    if (rangeSelecting)
        font->print(timeline.timeToX(rangeStart) - 0.008f, 0.24f, 0.5f, 0.5f, 1.0f, 1.0f, "%.4fs", rangeStart);
    font->print(0.9f, 0.98f, 1, 1, 1, 1, "runtime");
    largeFont->print(0.9f, 0.95f, 1, 1, 1, 1, "%0.3fs", demo.clock().now());
    font->print(0.9f, 0.8f, 1, 1, 1, 1, "%s", statusText);
    if (recordMode) font->print(0.43f, 0.985f, 1, 0, 0, 1, ">>>RECORD MODE<<<");
    popUnitSquare();

    timeline.drawOverlay();

    pushUnitSquare();
    workspaceList.draw(font, "WORKSPACE", -1, 0.025f, 0.95f, 0.1f);
    layersList.draw(font, "LAYERS", chosenControllerIndex, 0.15f, 0.95f, 0.15f);
    controllersList.draw(font, "CONTROLLERS", chosenControllerIndex, 0.325f, 0.95f, 0.2f);
    transportButtons.draw(0.9f, 0.87f);
    popUnitSquare();
}

std::unique_ptr<DemoEditor> makeEditor(Demo& demo) { return std::make_unique<Editor>(demo, glEditorHost()); }

}  // namespace kelm
