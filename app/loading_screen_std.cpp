/*
 * Turns the loading progress into a bar height and a fade, then draws the bar and the image over
 * it in a 1280 by 720 space with y upwards. The fade scales the background, bar and image colours
 * alike, so the whole screen goes to black together.
 */
#include "app/loading_screen_std.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include "render/texture.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {

float clampRange(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One quad with the texture corners (0, 1), (1, 1), (1, 0), (0, 0).
void quad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x1, y0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x1, y1);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y1);
    glEnd();
}

}  // namespace

bool LoadingScreen_STD::load(TextureManager& textures, ControllerSet&) {
    texture_ = textures.getTexture("loadingscreen.png");
    // Without the image the bar alone still shows progress.
    return true;
}

void LoadingScreen_STD::draw(float progress) {
    // Progress 0.5 gives 0.55, a bar top at y = 333; the bar is full from about 0.91, while the
    // fade is running.
    const float bar = clampRange(progress * 1.1f, 0.0f, 1.0f);
    // Stays 1 up to progress 0.9, is 0.5 at 0.95 and 0 at 1.
    const float fade = 1.0f - clampRange((progress - 0.9f) * 10.0f, 0.0f, 1.0f);

    glClearColor(fade, fade, fade, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 1280.0, 0.0, 720.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // The bar grows upwards from y = 245.
    glColor3f(fade * 226.0f / 255.0f, fade * 1.0f / 255.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
    quad(400.0f, 245.0f + 160.0f * bar, 700.0f, 245.0f);

    // The image over it; the bar shows through its transparent parts.
    glDisable(GL_BLEND);
    glColor3f(fade, fade, fade);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (texture_) {
        texture_->bind();
        // A 512 by 512 square centred on (640, 360).
        quad(384.0f, 104.0f, 896.0f, 616.0f);
        texture_->unbind();
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glDisable(GL_BLEND);
    glColor3f(1.0f, 1.0f, 1.0f);
}

}  // namespace kelm
