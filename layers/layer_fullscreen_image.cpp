/*
 * Draws one image over the frame with an opacity built from separate parts: update works out the
 * layer's own fade from its running time, and draw combines it with the shared fade curve. load
 * supplies the texture and the controller, and draw does nothing until both are there.
 */
#include "layers/layer_fullscreen_image.h"

#include <cstring>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "platform/debug_output.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

Layer_FullscreenImage::Layer_FullscreenImage(const char* fileName, float maximumAlpha,
                                             std::uint32_t fadeInMs, std::uint32_t fadeOutMs,
                                             GLenum sourceFactor, GLenum destinationFactor)
    : fadeIn_(static_cast<float>(fadeInMs) / 1000.0f),
      fadeOut_(static_cast<float>(fadeOutMs) / 1000.0f),
      sourceFactor_(sourceFactor),
      destinationFactor_(destinationFactor),
      maximumAlpha_(maximumAlpha) {
    // Copying stops at 255 characters; the zero-filled array supplies the terminator.
    if (fileName) std::strncpy(fileName_, fileName, sizeof(fileName_) - 1);
}

bool Layer_FullscreenImage::load(TextureManager& textures, ControllerSet& controllers) {
    texture_ = textures.getTexture(fileName_);
    alpha_ = 0.0f;
    fadeController_ = &controllers.find("Overlay: Fade Out");
    if (!texture_) {
        // Loading stops on this layer; say which file so it can be put back.
        warningPrintf("Layer_FullscreenImage: missing image %s\n", fileName_);
        return false;
    }
    return true;
}

void Layer_FullscreenImage::update(const FrameTime& frameTime) {
    const float local = frameTime.time - frameTime.startTime;
    const float remaining = frameTime.duration - local;
    alpha_ = 1.0f;
    if (fadeIn_ > 0.0f && local < fadeIn_) alpha_ = local / fadeIn_;
    // The fade-out replaces the fade-in value where the two overlap. With a 2 s fade-out, 0.5 s
    // before the end gives 0.25, and past the end the clamp holds 0.
    if (fadeOut_ > 0.0f && remaining < fadeOut_) alpha_ = clampValue(remaining / fadeOut_, 0.0f, 1.0f);
}

void Layer_FullscreenImage::draw() {
    if (!texture_ || !fadeController_) return;
    glEnable(GL_BLEND);
    glBlendFunc(sourceFactor_, destinationFactor_);
    const float v = fadeController_->value();
    // A source factor of GL_ONE does not weigh the image by its alpha, so here the fade has to
    // darken the colour itself.
    if (sourceFactor_ == GL_ONE) {
        const float c = (1.0f - v) * alpha_;
        glColor4f(c, c, c, 1.0f);
    } else {
        glColor4f(1.0f, 1.0f, 1.0f, (1.0f - v) * maximumAlpha_ * alpha_);
    }
    texture_->bind();
    drawFullscreenQuad(true);
    texture_->unbind();
    glDisable(GL_BLEND);
}

}  // namespace kelm
