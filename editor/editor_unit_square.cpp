/*
 * Swaps projection and modelview for a unit square with its origin at bottom left, and back; both
 * calls leave GL_MODELVIEW current.
 */
#include "editor/editor_unit_square.h"

#include <GL/glew.h>

namespace kelm {

void pushUnitSquare() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popUnitSquare() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace kelm
