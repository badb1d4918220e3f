#pragma once
// One image laid over the whole picture: title and credit overlays, logo cards,
// vignettes. Every instance also fades through the shared "Overlay: Fade Out"
// controller, so one curve dims all overlays at once.
#include <GL/glew.h>

#include <cstdint>

#include "app/layer_base.h"

namespace kelm {

class Controller;
class Texture;

class Layer_FullscreenImage : public Layer_Base {
public:
    Layer_FullscreenImage(const char* fileName, float maximumAlpha, std::uint32_t fadeInMs,
                          std::uint32_t fadeOutMs, GLenum sourceFactor, GLenum destinationFactor);

    bool load(TextureManager& textures, ControllerSet& controllers) override;
    void update(const FrameTime& frameTime) override;
    void draw() override;
    void warmUp(const FrameTime& frameTime) override { warmUpKeeping(*this, frameTime, alpha_); }
    void release() override {}

    const char* fileName() const { return fileName_; }
    float alpha() const { return alpha_; }
    float maximumAlpha() const { return maximumAlpha_; }

private:
    Controller* fadeController_ = nullptr;
    Texture* texture_ = nullptr;
    char fileName_[256] = {};
    float fadeIn_ = 0.0f;
    float fadeOut_ = 0.0f;
    GLenum sourceFactor_ = GL_SRC_ALPHA;
    GLenum destinationFactor_ = GL_ONE_MINUS_SRC_ALPHA;
    float alpha_ = 0.0f;
    float maximumAlpha_ = 1.0f;
};

}  // namespace kelm
