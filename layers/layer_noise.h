#pragma once
// Film grain: a full-screen grain texture at the "noise" controller's opacity,
// jumped to a new random place sixty times a second. Where the grain lies is
// worked out from the layer's local time alone (grainAt), so a run that starts
// or seeks into the grain, or draws it at another frame rate, shows the place
// that playback shows.
#include "layers/layer_local_time.h"

namespace kelm {

class Controller;
class Texture;

struct GrainPlace {
    int reseeds = 0;  // 1/60 s periods begun since the entry's start
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

class Layer_Noise : public Layer_LocalTime {
public:
    static constexpr float kReseedsPerSecond = 60.0f;

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void draw() override;
    // The shared random sequence that the grain reseeds is put back too.
    void warmUp(const FrameTime& frameTime) override;

    // The grain at a local time: before anything, (0, 0); from then on, each
    // period of 1/60 s begun reseeds the generator with its number (1, 2,
    // ...) and takes the offset from its next two numbers. Leaves the
    // generator where that last reseed left it (untouched at (0, 0)).
    static GrainPlace grainAt(float localTime);

private:
    Texture* texture_ = nullptr;
    Controller* controller_ = nullptr;
};

}  // namespace kelm
