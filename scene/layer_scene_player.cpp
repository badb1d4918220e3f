#include "scene/layer_scene_player.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "app/settings.h"
#include "platform/debug_output.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"

namespace kelm {

namespace {
// Far beyond any set the scenes have (a few hundred units across) and any
// light a picture can show, yet well inside what the renderer computes with.
constexpr float kFarthestFog = 1.0e9f;
constexpr float kStrongestLight = 1000.0f;
}  // namespace

Layer_ScenePlayer::Layer_ScenePlayer(const char* sectionName, Layer_Base* innerLayer)
    : sectionName_(sectionName ? sectionName : ""), innerLayer_(innerLayer) {}

bool Layer_ScenePlayer::readColour(const std::string& section, const char* key, float out[3]) {
    std::vector<float> list;
    readSettingFloatList(section, key, list);
    const bool valid = list.size() == 3;
    // Only the count decides; a number outside 0 to 255 is held at the nearer
    // end, so that the colour stays within 0 to 1.
    for (int i = 0; i < 3; ++i) out[i] = valid ? std::min(std::max(list[i], 0.0f), 255.0f) / 255.0f : 0.0f;
    return valid;
}

bool Layer_ScenePlayer::load(TextureManager& textures, ControllerSet& controllers) {
    const std::string& s = sectionName_;
    scenePath_ = readSettingString(s, "SCENE", "");
    skybox_ = readSettingString(s, "SKYBOX", "");
    readColour(s, "AMBIENT_COLOR", ambient_);
    readColour(s, "DEPTH_FOG_COLOR", fogColour_);
    // Numbers no scene means (an overflow read as infinity, a huge or negative
    // light) are refused with the key named, and the default drawn instead.
    fogStart_ = readSettingFloatInRange(s, "DEPTH_FOG_START", 10000.0f, -kFarthestFog, kFarthestFog);
    fogEnd_ = readSettingFloatInRange(s, "DEPTH_FOG_END", 1000000.0f, -kFarthestFog, kFarthestFog);
    lightIntensity_ = readSettingFloatInRange(s, "LIGHT_INTENSITY", 1.0f, 0.0f, kStrongestLight);
    specularIntensity_ = readSettingFloatInRange(s, "SPECULAR_INTENSITY", 1.0f, 0.0f, kStrongestLight);
    alphaThreshold_ = readSettingFloatInRange(s, "ALPHA_TEST", 0.1f, 0.0f, 1.0f);
    backgroundOn_ = readColour(s, "BACKGROUND", background_);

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
    localTime_ = frameTime.time - frameTime.startTime;
    if (innerLayer_) innerLayer_->update(frameTime);
}

void Layer_ScenePlayer::draw() {
    if (backgroundOn_) {
        glClearColor(background_[0], background_[1], background_[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    applySceneSettings(ambient_, lightIntensity_, specularIntensity_, alphaThreshold_, fogColour_, fogStart_,
                       fogEnd_);
    drawScene(scene_, localTime_, false);
    if (innerLayer_) innerLayer_->draw();
}

void Layer_ScenePlayer::warmUp(const FrameTime& frameTime) {
    Layer_Base* inner = innerLayer_;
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
    return std::max(TargetUse::ColourAndDepth, inner);
}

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

}  // namespace kelm
