#pragma once
// What the loading phase draws between two layer loads.
namespace kelm {

class TextureManager;
class ControllerSet;

class LoadingScreen {
public:
    virtual ~LoadingScreen() = default;
    virtual bool load(TextureManager& textures, ControllerSet& controllers) = 0;
    virtual void draw(float progress) = 0;
};

}  // namespace kelm
