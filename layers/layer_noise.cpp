#include "layers/layer_noise.h"

#include <GL/glew.h>

#include <cmath>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "layers/demo_random.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

GrainPlace Layer_Noise::grainAt(float localTime) {
    GrainPlace place;
    // Periods begun: one at the entry's first instant, as soon as any time passed.
    const float periods = std::ceil(localTime * kReseedsPerSecond);
    // A time before the entry, or none at all (NaN), shows the grain unmoved;
    // so much time that the count would overflow keeps the last count.
    if (!(periods >= 1.0f)) return place;
    place.reseeds = periods < 2147483520.0f ? static_cast<int>(periods) : 2147483520;
    demoSrand(static_cast<unsigned>(place.reseeds));
    place.offsetX = static_cast<float>(demoRand() % 100000) / 1000.0f;
    place.offsetY = static_cast<float>(demoRand() % 100000) / 1000.0f;
    return place;
}

bool Layer_Noise::load(TextureManager& textures, ControllerSet& controllers) {
    texture_ = textures.getTexture("noise.jpg");
    controller_ = &controllers.find("noise");
    return true;
}

void Layer_Noise::warmUp(const FrameTime& frameTime) {
    const unsigned random = demoRandState();
    Layer_LocalTime::warmUp(frameTime);
    setDemoRandState(random);
}

void Layer_Noise::draw() {
    if (!controller_) return;
    // Reseeds the shared generator as a drawn grain does, texture or not.
    const GrainPlace grain = grainAt(localTime_);
    if (!texture_) return;
    texture_->bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, controller_->value());

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(grain.offsetX, grain.offsetY, 0.0f);

    drawFullscreenQuad(true);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
    texture_->unbind();
}

}  // namespace kelm
