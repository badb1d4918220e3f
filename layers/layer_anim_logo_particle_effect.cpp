#include "layers/layer_anim_logo_particle_effect.h"

#include <GL/glew.h>

#include <cmath>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "layers/demo_random.h"
#include "render/draw_shortcuts.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {

// Seeded the same every frame, so the same particles move only with t. The
// five numbers per particle are taken in this order.
template <class Visit>
void forEachParticle(float t, Visit visit) {
    demoSrand(1000);
    for (int i = 0; i < Layer_AnimLogoParticleEffect::kParticleCount; ++i) {
        const float x = (static_cast<float>(demoRand() % 2000) / 1000.0f - 1.0f) * 400.0f;
        const float y = (static_cast<float>(demoRand() % 2000) / 1000.0f - 1.0f) * 400.0f;
        const float z = (static_cast<float>(demoRand() % 2000) / 1000.0f - 1.0f) * 400.0f;
        const float wy = y * std::cos(static_cast<float>(demoRand()) / 10000.0f + t / 20.0f + z);
        const float wz = z * std::sin(static_cast<float>(demoRand()) / 1000.0f + t / 20.0f + x);
        visit(i, x, wy, wz);
    }
}

}  // namespace

bool Layer_AnimLogoParticleEffect::load(TextureManager& textures, ControllerSet& controllers) {
    texture_ = textures.getTexture("partikel-center.jpg");
    fade_ = &controllers.find("Zquintrel-Fade Out");
    batch_.reserve(kParticleCount, false);
    return true;
}

void Layer_AnimLogoParticleEffect::particlesAt(float t, Particle (&out)[kParticleCount]) {
    forEachParticle(t, [&](int i, float x, float y, float z) { out[i] = {x, y, z}; });
}

void Layer_AnimLogoParticleEffect::warmUp(const FrameTime& frameTime) {
    const unsigned random = demoRandState();
    Layer_LocalTime::warmUp(frameTime);
    setDemoRandState(random);
}

void Layer_AnimLogoParticleEffect::draw() {
    if (!fade_) return;
    const float v = fade_->value();

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Untextured points would be solid squares: without the texture only the
    // darkening is drawn.
    if (texture_) {
        texture_->bind();
        glColor3f(1.0f, 0.8f, 0.1f);
        batch_.begin(1.5f);
        forEachParticle(localTime_, [&](int, float x, float y, float z) { batch_.add(x, y, z); });
        batch_.draw();
    }

    // The darkening covers the whole frame: a scene nearer than the quad's
    // depth must not keep it off, so the depth test rests for this quad. By
    // a factor of 1 (vertex colours stop at 1) it changes nothing.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glColor3f(1.0f - v, 1.0f - v, 1.0f - v);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_DEPTH_TEST);
    if (!(1.0f - v >= 1.0f) || !takeShortcut(Shortcut::SamePixels)) drawFullscreenQuad(false);
    leaveDrawnState(v);
}

void Layer_AnimLogoParticleEffect::leaveDrawnState(float v) {
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glColor3f(1.0f - v, 1.0f - v, 1.0f - v);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Layer_AnimLogoParticleEffect::drawHidden() {
    if (!fade_) return;
    // The generator ends where the particles leave it: seeded, five numbers each.
    demoSrand(1000);
    for (int i = 0; i < 5 * kParticleCount; ++i) demoRand();
    if (texture_) {
        texture_->bind();
        batch_.begin(1.5f);
    }
    leaveDrawnState(fade_->value());
}

}  // namespace kelm
