#pragma once
// The demo's loading screen: its picture, and a bar that fills with the
// loading phase's progress.
#include "app/loading_screen.h"

namespace kelm {

class Texture;

class LoadingScreen_STD : public LoadingScreen {
public:
    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void draw(float progress) override;

private:
    Texture* texture_ = nullptr;
};

}  // namespace kelm
