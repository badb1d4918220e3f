/*
 * Blends a noise texture over the whole screen at a controller's opacity, shifted by an offset in
 * the texture matrix. draw uses the shared offset first and only then steps the clock that picks
 * the next one. warmUp copies that clock and the random state beforehand and writes them back, so
 * a rehearsal leaves the live sequence where it was.
 */
#include "layers/layer_noise.h"

#include <GL/glew.h>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "layers/demo_random.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {
GrainState gGrain;
}  // namespace

GrainState& Layer_Noise::grain() { return gGrain; }

void Layer_Noise::advanceGrain(float frameDelta) {
    gGrain.timer -= frameDelta;
    // The timer is set afresh, not topped up, so one call reseeds at most once: from 0 a delta of
    // 0.02 gives -0.02, a reseed and a restart at 1/60.
    if (gGrain.timer < 0.0f) {
        ++gGrain.reseedCount;
        demoSrand(static_cast<unsigned>(gGrain.reseedCount));
        gGrain.offsetX = static_cast<float>(demoRand() % 100000) / 1000.0f;
        gGrain.offsetY = static_cast<float>(demoRand() % 100000) / 1000.0f;
        gGrain.timer = 1.0f / 60.0f;
    }
}

bool Layer_Noise::load(TextureManager& textures, ControllerSet& controllers) {
    texture_ = textures.getTexture("noise.jpg");
    controller_ = &controllers.find("noise");
    return true;
}

void Layer_Noise::warmUp(const FrameTime& frameTime) {
    const GrainState grain = gGrain;
    const unsigned random = demoRandState();
    Layer_LocalTime::warmUp(frameTime);
    gGrain = grain;
    setDemoRandState(random);
}

void Layer_Noise::draw() {
    if (!controller_) return;
    // The grain keeps its own clock even without its texture.
    if (!texture_) {
        advanceGrain(frameDelta_);
        return;
    }
    texture_->bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, controller_->value());

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(gGrain.offsetX, gGrain.offsetY, 0.0f);
    // The new offset shows from the next frame on.
    advanceGrain(frameDelta_);

    drawFullscreenQuad(true);

    glMatrixMode(GL_TEXTURE);
    // A kept offset would shift the textures of whatever is drawn next.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
    texture_->unbind();
}

}  // namespace kelm
