/*
 * Paints a backdrop by adding light to the picture: first a gradient in a flat unit-square
 * projection, then five textured quads under the logo camera, each scrolling at its own rate. One
 * controller value scales both parts, so at 0 they add nothing. The scroll and the camera follow
 * the time stored by update. drawHidden paints nothing but leaves the blend, depth mask, colour
 * and texture binding as draw would.
 */
#include "layers/layer_star_background.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

#include "anim/controller.h"
#include "anim/controller_set.h"
#include "layers/logo_camera.h"
#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {

// u and v count the texture repeats across and up the quad. speed is a divisor, the time one
// repeat takes to pass, so a larger value scrolls more slowly.
struct StarQuad {
    float halfWidth, halfHeight, z;
    float u, v, speed;
    float r, g, b;
};

constexpr StarQuad kQuads[5] = {
    {14.0f, 8.0f, -5.0f, 4.0f, 4.0f, 40.0f, 0.3f, 0.4f, 0.4f},
    {14.0f, 8.0f, -5.0f, 3.0f, 3.0f, 30.0f, 0.3f, 0.4f, 0.4f},
    {14.0f, 8.0f, -5.0f, 3.0f, 3.0f, 20.0f, 0.4f, 0.5f, 0.5f},
    {6.0f, 3.0f, -1.0f, 2.0f, 2.0f, 15.0f, 0.9f, 1.0f, 0.8f},
    {6.0f, 3.0f, -1.0f, 2.0f, 4.0f, 10.0f, 0.9f, 1.0f, 0.4f},
};

}  // namespace

bool Layer_StarBackground::load(TextureManager& textures, ControllerSet& controllers) {
    stars_ = textures.getTexture("rausch.tga", {.mipmaps = true});
    stars2_ = textures.getTexture("rausch2.tga", {.mipmaps = true});
    strength_ = &controllers.find("starfield-transparency");
    return true;
}

void Layer_StarBackground::draw() {
    if (!strength_) return;
    const float v = strength_->value();

    // Gradient: black at the top and bottom edges, c along the middle.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 1.0, 1.0, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, 0);
    // At v = 0.5 k is 1 and the middle colour is 7, 30, 40 out of 255; v = 1 doubles it.
    const float k = 2.0f * v;
    const float cr = 7.0f * k / 255.0f, cg = 30.0f * k / 255.0f, cb = 40.0f * k / 255.0f;
    glBegin(GL_QUADS);
    glColor3f(0.0f, 0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glColor3f(cr, cg, cb);
    glVertex2f(1.0f, 0.5f);
    glVertex2f(0.0f, 0.5f);
    glVertex2f(1.0f, 0.5f);
    glVertex2f(0.0f, 0.5f);
    glColor3f(0.0f, 0.0f, 0.0f);
    glVertex2f(0.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glEnd();
    glDepthMask(GL_TRUE);

    // The quads lie at z -5 and -1 in scene units, so the camera must replace the gradient's flat
    // projection first.
    applyLogoCamera(time_);

    // Without the star texture only the gradient shows.
    if (stars_) {
        glBlendFunc(GL_ONE, GL_ONE);
        stars_->bind();
        const float s = 1.5f * v;
        glBegin(GL_QUADS);
        for (const StarQuad& q : kQuads) {
            // At time 20 the first quad (speed 40) starts at -0.5 and the last (speed 10) at -2.
            const float u0 = -time_ / q.speed;
            glColor3f(q.r * s, q.g * s, q.b * s);
            glTexCoord2f(u0, q.v); glVertex3f(-q.halfWidth, q.halfHeight, q.z);
            glTexCoord2f(u0 + q.u, q.v); glVertex3f(q.halfWidth, q.halfHeight, q.z);
            glTexCoord2f(u0 + q.u, 0.0f); glVertex3f(q.halfWidth, -q.halfHeight, q.z);
            glTexCoord2f(u0, 0.0f); glVertex3f(-q.halfWidth, -q.halfHeight, q.z);
        }
        glEnd();
        stars_->unbind();
    }
    glDisable(GL_BLEND);
}

void Layer_StarBackground::drawHidden() {
    if (!strength_) return;
    // The state draw leaves for the layers after it.
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    if (stars_) {
        const float s = 1.5f * (strength_ ? strength_->value() : 0.0f);
        // The last quad drawn sets the colour that remains, so this index must stay that of the
        // final entry in kQuads.
        glColor3f(kQuads[4].r * s, kQuads[4].g * s, kQuads[4].b * s);
        stars_->bind();
        stars_->unbind();
    } else {
        // Without stars the last colour set is the black of the gradient's lower edge.
        glColor3f(0.0f, 0.0f, 0.0f);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

}  // namespace kelm
