#pragma once
// 4000 glowing points drifting in slow waves through a scene's space, then the
// whole picture darkened by "Zquintrel-Fade Out". Drawn by the scene players
// "LOGO" and "GREETZ" after their scene, with the camera the scene left.
#include "layers/layer_local_time.h"
#include "render/render_target.h"

namespace kelm {

class Controller;
class Texture;

class Layer_AnimLogoParticleEffect : public Layer_LocalTime {
public:
    static constexpr int kParticleCount = 4000;

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void draw() override;
    // Its drawing reseeds the shared random sequence: the warm-up puts it back.
    void warmUp(const FrameTime& frameTime) override;
    // Additive points without depth writes and a darkening quad without the depth test.
    TargetUse leaves() const override { return TargetUse::Colour; }
    void drawHidden() override;

    // Position of every particle at local time t, as draw places them.
    struct Particle {
        float x, y, z;
    };
    static void particlesAt(float t, Particle (&out)[kParticleCount]);

private:
    void leaveDrawnState(float v);

    Texture* texture_ = nullptr;
    Controller* fade_ = nullptr;
    BillboardBatch batch_;
};

}  // namespace kelm
