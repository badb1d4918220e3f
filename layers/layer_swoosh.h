#pragma once
// A fan of twenty additive streaks that turn and slide with "background swoosh".
#include "layers/layer_local_time.h"

namespace kelm {

class Controller;
class Texture;

class Layer_Swoosh : public Layer_LocalTime {
public:
    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void draw() override;

private:
    Texture* texture_ = nullptr;
    Controller* controller_ = nullptr;
};

}  // namespace kelm
