#include "layers/layer_statues.h"

#include <GL/glew.h>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "render/draw_shortcuts.h"
#include "scene/scene_file.h"
#include "scene/scene_reload.h"
#include "scene/scene_renderer.h"

namespace kelm {

namespace {

const float kAmbient[3] = {0.15f, 0.15f, 0.15f};
const float kBlack[3] = {0.0f, 0.0f, 0.0f};

}  // namespace

Layer_Statues::Fade Layer_Statues::fadeAt(float t) {
    // The ramp runs from 4.555 to 8.555. At 6.555 a is 0.5, b is 0.55 and the picture below keeps
    // about 0.91.
    const float a = clampValue((t - 4.555f) * 0.25f, 0.0f, 1.0f);
    const float b = a * (0.2f * a + 1.0f);
    const float b2 = b * b;
    // b ends at 1.2, which takes the second value to about -1.07; as a colour that is clamped to
    // 0, plain black.
    return {b, 1.0f - b2 * b2};
}

bool Layer_Statues::load(TextureManager& textures, ControllerSet& controllers) {
    initSceneShader();
    target_.create({.width = 1024, .height = 1024, .wrap = Wrap::Repeat});
    scene_ = readScene(kScenePath);
    uploadSceneObjects(scene_.root(), textures);
    controllers.find("statue-camera-01");
    controllers.find("statue-camera-02");
    controllers.find("statue-camera-03");
    return true;
}

void Layer_Statues::update(const FrameTime& frameTime) { localTime_ = frameTime.time - frameTime.startTime; }

void Layer_Statues::draw() {
    const Fade fade = fadeAt(localTime_);

    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, 0);
    glColor3f(fade.below, fade.below, fade.below);
    // By a factor of 1 (vertex colours stop at 1), before the statues brighten
    // in, the picture below stays as it is.
    if (!(fade.below >= 1.0f) || !takeShortcut(Shortcut::SamePixels)) drawFullscreenQuad(false);
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);

    // Added at a brightness of 0 (the first 4.555 s) the statues change
    // nothing: the scene only sets what it leaves for later layers.
    const bool added = fade.added > 0.0f || !takeShortcut(Shortcut::SamePixels);
    target_.bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
    applySceneSettings(kAmbient, 1.0f, 1.8f, 0.0f, kBlack, 1200.0f, 10000.0f);
    if (added)
        drawScene(scene_, localTime_, false);
    else
        drawSceneHidden(scene_, localTime_, false);
    target_.unbind();

    target_.bindTexture();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(fade.added, fade.added, fade.added);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    if (added) drawFullscreenQuad(false);
    // Vertex colours stop at 1, so the brightness past 1 goes on in a second pass.
    if (fade.added > 1.0f) {
        const float rest = fade.added - 1.0f;
        glColor3f(rest, rest, rest);
        drawFullscreenQuad(false);
    }
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Pairs with the initSceneShader call in load.
void Layer_Statues::release() { releaseSceneShader(); }

void Layer_Statues::dataFiles(std::vector<std::string>& paths) const { sceneDataFiles(kScenePath, scene_, paths); }

ReloadOutcome Layer_Statues::reloadDataFile(const std::string& path, TextureManager& textures) {
    return reloadSceneData("statues", kScenePath, path, scene_, textures);
}

}  // namespace kelm
