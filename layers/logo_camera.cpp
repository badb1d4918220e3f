/*
 * Replaces both fixed-function matrices with a 40-degree perspective and an eye swaying near z =
 * 7, leaving modelview mode current.
 */
#include "layers/logo_camera.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>

namespace kelm {

void applyLogoCamera(float time) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, 1.777, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(std::cos(time / 10.0f), 0.25f * std::sin(time / 14.0f), 7.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

}  // namespace kelm
