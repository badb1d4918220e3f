#pragma once
// Under everything in the first two minutes: a blue-black gradient and five
// layers of scrolling star noise, brightened by "starfield-transparency".
#include "app/layer_base.h"

namespace kelm {

class Controller;
class Texture;

class Layer_StarBackground : public Layer_Base {
public:
    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void update(const FrameTime& frameTime) override { time_ = frameTime.time; }
    void draw() override;
    void warmUp(const FrameTime& frameTime) override { warmUpKeeping(*this, frameTime, time_); }
    void release() override {}
    // The frame reaches this layer with the depth test off (the post-processing
    // closes every frame so, and only its opening comes before), so the quads
    // write colour only.
    TargetUse leaves() const override { return TargetUse::Colour; }
    void drawHidden() override;

    float time() const { return time_; }

private:
    Texture* stars_ = nullptr;
    Texture* stars2_ = nullptr;  // loaded for the pack's sake; not drawn
    Controller* strength_ = nullptr;
    float time_ = 0.0f;
};

}  // namespace kelm
