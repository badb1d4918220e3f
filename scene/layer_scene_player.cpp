/*
 * Draws one scene with the look read from its settings section, and passes loading, updating and
 * drawing on to an optional inner layer. load must come first: it takes the settings, prepares the
 * shader, and reads and uploads the scene; update then sets the local time that draw and
 * drawHidden use. When settings change, applySettings takes the look at once but only names a new
 * scene file in its outcome, so the old scene stays until that file is read.
 */
#include "scene/layer_scene_player.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "scene/scene_look.h"
#include "platform/debug_output.h"
#include "scene/scene_file.h"
#include "scene/scene_reload.h"
#include "scene/scene_renderer.h"

namespace kelm {

// A null section name becomes an empty string, since std::string must not be built from null. The
// inner layer may be null and is not deleted here.
Layer_ScenePlayer::Layer_ScenePlayer(const char* sectionName, Layer_Base* innerLayer)
    : sectionName_(sectionName ? sectionName : ""), innerLayer_(innerLayer) {}

bool Layer_ScenePlayer::readColour(const std::string& section, const char* key, float out[3]) {
    return readSceneColour(SettingsFileSection(section), key, out);
}

// Leaves out look.scenePath, so that applySettings can still compare the old path with the new one
// afterwards.
void Layer_ScenePlayer::takeLook(const SceneLook& look) {
    skybox_ = look.skybox;
    std::copy(look.ambient, look.ambient + 3, ambient_);
    std::copy(look.fogColour, look.fogColour + 3, fogColour_);
    fogStart_ = look.fogStart;
    fogEnd_ = look.fogEnd;
    lightIntensity_ = look.lightIntensity;
    specularIntensity_ = look.specularIntensity;
    alphaThreshold_ = look.alphaThreshold;
    backgroundOn_ = look.backgroundOn;
    std::copy(look.background, look.background + 3, background_);
}

// The counterpart of takeLook, with the scene path added. A field added to SceneLook belongs in
// both, or applySettings would compare the section's value with a default.
SceneLook Layer_ScenePlayer::look() const {
    SceneLook l;
    l.scenePath = scenePath_;
    l.skybox = skybox_;
    std::copy(ambient_, ambient_ + 3, l.ambient);
    std::copy(fogColour_, fogColour_ + 3, l.fogColour);
    l.fogStart = fogStart_;
    l.fogEnd = fogEnd_;
    l.lightIntensity = lightIntensity_;
    l.specularIntensity = specularIntensity_;
    l.alphaThreshold = alphaThreshold_;
    l.backgroundOn = backgroundOn_;
    std::copy(background_, background_ + 3, l.background);
    return l;
}

// Returns true even without a scene: an empty path gives a warning, and the inner layer is loaded
// all the same.
bool Layer_ScenePlayer::load(TextureManager& textures, ControllerSet& controllers) {
    const SceneLook look = readSceneLook(SettingsFileSection(sectionName_));
    scenePath_ = look.scenePath;
    takeLook(look);
    const std::string& s = sectionName_;

    initSceneShader();
    if (scenePath_.empty())
        warningOutput("Scene player [" + s + "]: no SCENE set, nothing to draw\n");
    else
        scene_ = readScene(scenePath_);
    uploadSceneObjects(scene_.root(), textures);
    if (innerLayer_) innerLayer_->load(textures, controllers);
    return true;
}

void Layer_ScenePlayer::update(const FrameTime& frameTime) {
    // Seconds or not, the scene counts from the layer's own start: time 12.5 with startTime 10
    // gives 2.5.
    localTime_ = frameTime.time - frameTime.startTime;
    if (innerLayer_) innerLayer_->update(frameTime);
}

void Layer_ScenePlayer::draw() {
    if (backgroundOn_) {
        glClearColor(background_[0], background_[1], background_[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Puts the clear colour back to zero, so that a later glClear does not pick up this
        // background.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    applySceneSettings(ambient_, lightIntensity_, specularIntensity_, alphaThreshold_, fogColour_, fogStart_,
                       fogEnd_);
    drawScene(scene_, localTime_, false);
    if (innerLayer_) innerLayer_->draw();
}

void Layer_ScenePlayer::warmUp(const FrameTime& frameTime) {
    Layer_Base* inner = innerLayer_;
    // With the pointer null, whatever warmUpKeeping calls on this layer skips the inner one, which
    // gets its own warmUp below. It must be restored before that call.
    innerLayer_ = nullptr;
    warmUpKeeping(*this, frameTime, localTime_);
    innerLayer_ = inner;
    if (innerLayer_) innerLayer_->warmUp(frameTime);
}

TargetUse Layer_ScenePlayer::overwrites() const {
    return backgroundOn_ ? TargetUse::ColourAndDepth : TargetUse::None;
}

TargetUse Layer_ScenePlayer::leaves() const {
    const TargetUse inner = innerLayer_ ? innerLayer_->leaves() : TargetUse::None;
    // std::max relies on the order of the TargetUse values: the inner layer can raise the result
    // above ColourAndDepth but not lower it.
    return std::max(TargetUse::ColourAndDepth, inner);
}

// Goes through the steps of draw without the clear. A change to the OpenGL state that draw leaves
// behind has to be made here too.
void Layer_ScenePlayer::drawHidden() {
    // The clear colour, the lights and the fog stay as draw leaves them: a
    // later scene without light keys keeps the lights it finds.
    if (backgroundOn_) glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    applySceneSettings(ambient_, lightIntensity_, specularIntensity_, alphaThreshold_, fogColour_, fogStart_,
                       fogEnd_);
    drawSceneHidden(scene_, localTime_, false);
    if (innerLayer_) innerLayer_->drawHidden();
}

void Layer_ScenePlayer::onMessage(std::uint32_t message, WordParam wordParam, LongParam longParam) {
    if (innerLayer_) innerLayer_->onMessage(message, wordParam, longParam);
}

void Layer_ScenePlayer::release() { releaseSceneShader(); }

void Layer_ScenePlayer::dataFiles(std::vector<std::string>& paths) const { sceneDataFiles(scenePath_, scene_, paths); }

// Only the scene file itself counts as slow, by exact comparison of the path; its images do not.
bool Layer_ScenePlayer::slowToReload(const std::string& path) const { return path == scenePath_; }

ReloadOutcome Layer_ScenePlayer::reloadDataFile(const std::string& path, TextureManager& textures) {
    return reloadSceneData(sectionName_, scenePath_, path, scene_, textures);
}

ReloadOutcome Layer_ScenePlayer::applySettings(TextureManager& textures) {
    (void)textures;
    const SceneLook now = readSceneLook(SettingsFileSection(sectionName_));
    // The current look must be captured before takeLook overwrites it, or the comparison would
    // find no change.
    SceneLook shown = look();
    shown.scenePath = now.scenePath;  // that one is read in the next frame
    const bool lookChanged = !(now == shown);
    takeLook(now);
    ReloadOutcome outcome;
    if (lookChanged) {
        outcome.kind = ReloadOutcome::Kind::Reloaded;
        outcome.line = sectionName_ + ": its settings apply again";
    }
    if (now.scenePath != scenePath_) {
        // Stored before the file is read, so that reloadDataFile passes on the new path and the
        // next applySettings does not see the same change again.
        scenePath_ = now.scenePath;
        if (scenePath_.empty()) {
            // Nothing to draw, as at a start without SCENE.
            releaseSceneObjects(scene_);
            scene_ = Scene();
            outcome.kind = ReloadOutcome::Kind::Reloaded;
            outcome.line = sectionName_ + ": no SCENE set, nothing to draw";
        } else {
            // This line replaces the one about the look. If the fog and SCENE changed together,
            // kind stays Reloaded from above while line and loadNext name the new scene.
            outcome.line = sectionName_ + ": reading its new scene " + scenePath_;
            outcome.loadNext = scenePath_;
        }
    }
    return outcome;
}

}  // namespace kelm
