#pragma once
// The statues: "data/statues.kelm" drawn into a target of its own and added on
// top of the picture below, which darkens to black as the statues brighten in.
#include "app/data_file_user.h"
#include "app/layer_base.h"
#include "render/render_target.h"
#include "scene/scene.h"

namespace kelm {

class Layer_Statues : public Layer_Base, public DataFileUser {
public:
    Layer_Statues() = default;

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void update(const FrameTime& frameTime) override;
    void draw() override;
    void warmUp(const FrameTime& frameTime) override { warmUpKeeping(*this, frameTime, localTime_); }
    void release() override;

    // While an author works: its scene file and the scene's images.
    void dataFiles(std::vector<std::string>& paths) const override;
    bool slowToReload(const std::string& path) const override { return path == kScenePath; }
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) override;
    static constexpr const char* kScenePath = "data/statues.kelm";

    // The fade at a local time: how bright the statues are added (b) and what
    // the picture below is multiplied with (c, negative values act as black).
    struct Fade {
        float added;
        float below;
    };
    static Fade fadeAt(float localTime);

    float localTime() const { return localTime_; }
    const Scene& scene() const { return scene_; }
    RenderTarget& sceneTarget() { return target_; }

private:
    float localTime_ = 0.0f;
    Scene scene_;
    RenderTarget target_;
};

}  // namespace kelm
