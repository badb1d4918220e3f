#pragma once
// Film grain: a full-screen grain texture at the "noise" controller's opacity,
// jumped to a new random place sixty times a second. The grain timer, offset
// and reseed counter are shared by every instance for the whole program.
#include "layers/layer_local_time.h"

namespace kelm {

class Controller;
class Texture;

struct GrainState {
    float timer = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int reseedCount = 0;
};

class Layer_Noise : public Layer_LocalTime {
public:
    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void draw() override;
    // The grain clock and the random sequence it reseeds are put back too.
    void warmUp(const FrameTime& frameTime) override;

    static GrainState& grain();
    // Runs the grain clock by one frame: reseeds and moves the offset when due.
    static void advanceGrain(float frameDelta);

private:
    Texture* texture_ = nullptr;
    Controller* controller_ = nullptr;
};

}  // namespace kelm
