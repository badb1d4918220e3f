#pragma once
// Plays one exported scene on the timeline, configured from one section of the
// settings file: scene file, ambient light, fog, light and specular strength,
// alpha threshold and an optional background colour. An inner layer, if given,
// is loaded, updated and drawn together with the scene.
#include <string>

#include "app/data_file_user.h"
#include "app/layer_base.h"
#include "scene/scene.h"
#include "scene/scene_look.h"

namespace kelm {

class Layer_ScenePlayer : public Layer_Base, public DataFileUser {
public:
    Layer_ScenePlayer(const char* sectionName, Layer_Base* innerLayer);

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void update(const FrameTime& frameTime) override;
    void draw() override;
    // The inner layer warms up on its own, keeping its own state.
    void warmUp(const FrameTime& frameTime) override;
    void onMessage(std::uint32_t message, WordParam wordParam, LongParam longParam) override;
    void release() override;
    // A background clears colour and depth before the scene.
    TargetUse overwrites() const override;
    TargetUse leaves() const override;
    void drawHidden() override;

    // While an author works: the scene file and its images, and the section.
    void dataFiles(std::vector<std::string>& paths) const override;
    bool slowToReload(const std::string& path) const override;
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) override;
    const char* settingsSection() const override { return sectionName_.c_str(); }
    // Takes the section's settings again; a new SCENE is read in the next frame.
    ReloadOutcome applySettings(TextureManager& textures) override;

    const std::string& sectionName() const { return sectionName_; }
    Layer_Base* innerLayer() const { return innerLayer_; }
    float localTime() const { return localTime_; }
    const std::string& scenePath() const { return scenePath_; }
    const std::string& skybox() const { return skybox_; }
    const Scene& scene() const { return scene_; }
    const float* ambientColour() const { return ambient_; }
    const float* fogColour() const { return fogColour_; }
    float fogStart() const { return fogStart_; }
    float fogEnd() const { return fogEnd_; }
    float lightIntensity() const { return lightIntensity_; }
    float specularIntensity() const { return specularIntensity_; }
    float alphaThreshold() const { return alphaThreshold_; }
    bool backgroundOn() const { return backgroundOn_; }
    const float* backgroundColour() const { return background_; }

    // A three-number setting as colour: exactly three numbers, each divided by
    // 255 (and held to 0 to 1); false (and black) for any other count.
    static bool readColour(const std::string& section, const char* key, float out[3]);

private:
    // The section as it is shown, and taken (all of it but the scene file).
    SceneLook look() const;
    void takeLook(const SceneLook& look);

    std::string sectionName_;
    Layer_Base* innerLayer_ = nullptr;
    float localTime_ = 0.0f;
    std::string scenePath_;
    std::string skybox_;
    Scene scene_;
    float lightIntensity_ = 1.0f;
    float specularIntensity_ = 1.0f;
    float alphaThreshold_ = 0.1f;
    float ambient_[3] = {0, 0, 0};
    float fogColour_[3] = {0, 0, 0};
    float fogStart_ = 10000.0f;
    float fogEnd_ = 1000000.0f;
    bool backgroundOn_ = false;
    float background_[3] = {0, 0, 0};
};

}  // namespace kelm
