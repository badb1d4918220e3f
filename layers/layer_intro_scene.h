#pragma once
// The intro: "data/logo2.kelm" with a depth-of-field look. The scene is drawn as
// a distance image and in colour with a growing line grid added onto its
// surfaces; the colour is blurred and mixed with the sharp picture by distance.
#include "app/data_file_user.h"
#include "app/layer_base.h"
#include "render/render_target.h"
#include "render/shader_program.h"
#include "scene/scene.h"

namespace kelm {

class Layer_IntroScene : public Layer_Base, public DataFileUser {
public:
    Layer_IntroScene() = default;

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void update(const FrameTime& frameTime) override;
    void draw() override;
    void warmUp(const FrameTime& frameTime) override { warmUpKeeping(*this, frameTime, localTime_); }
    void release() override;

    // While an author works: its scene file and the scene's images.
    void dataFiles(std::vector<std::string>& paths) const override;
    bool slowToReload(const std::string& path) const override { return path == kScenePath; }
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) override;
    static constexpr const char* kScenePath = "data/logo2.kelm";
    // The composite is an opaque quad over the whole target, drawn with the
    // depth test and blending off as the scene draws leave them.
    TargetUse overwrites() const override { return TargetUse::Colour; }

    // The scene time for a local time: a slow replay from frame 204 on.
    static float sceneTime(float localTime) { return localTime / 4.8f + 8.5f; }
    // How far the grid lines reach (they start at -20) at a local time.
    static float gridLimit(float localTime);

    float localTime() const { return localTime_; }
    const Scene& scene() const { return scene_; }
    RenderTarget& distanceTarget() { return distance_; }
    RenderTarget& blurTarget() { return blur_; }
    RenderTarget& colourTarget() { return colour_; }
    RenderTarget& gridTarget() { return grid_; }

private:
    void drawGrid();
    void blurPass(RenderTarget& source, RenderTarget& destination);

    float localTime_ = 0.0f;
    Scene scene_;
    ShaderProgram distanceProgram_;
    ShaderProgram blurProgram_;
    ShaderProgram colourBlurProgram_;  // the fourteen colour passes as two
    int blurStep_ = -1;
    ShaderProgram compositeProgram_;
    ShaderProgram gridAddProgram_;
    RenderTarget distance_;
    RenderTarget distancePartner_;
    RenderTarget blur_;
    RenderTarget blurPartner_;
    RenderTarget colour_;
    RenderTarget grid_;
};

}  // namespace kelm
