/*
 * Draws twenty textured quads, added to the picture under one transform that keeps growing from
 * quad to quad, all steered by a single controller value. load() fetches the texture and the
 * controller, and draw() sets its own projection and camera, so no matrices from earlier layers
 * are needed.
 */
#include "layers/layer_swoosh.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

bool Layer_Swoosh::load(TextureManager& textures, ControllerSet& controllers) {
    texture_ = textures.getTexture("swoosh.jpg");
    controller_ = &controllers.find("background swoosh");
    return true;
}

void Layer_Swoosh::draw() {
    // Untextured streaks would be flat slabs: nothing rather than that.
    if (!controller_ || !texture_) return;
    const float v = controller_->value();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50.0, 1.77777, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The whole fan slides from x = -7 at value 0 to x = 16 at value 1.
    glTranslatef(23.0f * v - 7.0f, 0.0f, -10.0f);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    texture_->bind();
    // Rotations and shifts accumulate: the fan spreads, each streak nearer.
    for (int n = 20; n >= 1; --n) {
        // b falls from 0.25 at n = 20 to 0.0125 at n = 1, so the farthest streak is the brightest.
        const float b = (static_cast<float>(n) / 20.0f) * 0.25f;
        glRotatef(3.0f * v + 3.0f * b, 0.0f, 0.0f, 1.0f);
        glTranslatef(0.0f, 0.0f, 0.5f);
        glColor3f(0.4f * b, 0.6f * b, 0.9f * b);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 4.0f); glVertex3f(-10.0f, 20.0f, 0.0f);
        glTexCoord2f(1.0f, 4.0f); glVertex3f(0.0f, 20.0f, 0.0f);
        glTexCoord2f(1.0f, 0.0f); glVertex3f(0.0f, -20.0f, 0.0f);
        glTexCoord2f(0.0f, 0.0f); glVertex3f(-10.0f, -20.0f, 0.0f);
        glEnd();
    }
    glDisable(GL_BLEND);
    texture_->unbind();
}

}  // namespace kelm
