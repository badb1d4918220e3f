#pragma once
// What the loading phase draws between two layer loads.
namespace kelm {

class TextureManager;
class ControllerSet;
class Texture;

class LoadingScreen {
public:
    virtual ~LoadingScreen() = default;
    virtual bool load(TextureManager& textures, ControllerSet& controllers) = 0;
    virtual void draw(float progress) = 0;
};

class LoadingScreen_STD : public LoadingScreen {
public:
    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void draw(float progress) override;

private:
    Texture* texture_ = nullptr;
};

}  // namespace kelm
