/*
 * Draws the buttons as quads in immediate-mode OpenGL and finds the one under the mouse. draw()
 * stores the bar's position, which buttonAt() subtracts from the mouse coordinates, so hits follow
 * the latest draw() or place(). The quads include a border that the hit test leaves out.
 */
#include "editor/editor_button_bar.h"

#include <GL/glew.h>

#include "editor/editor_layout.h"
#include "editor/editor_unit_square.h"
#include "render/texture.h"

namespace kelm {

void EditorButtonBar::draw(float atX, float atY, int markedA, int markedB) {
    place(atX, atY);
    pushUnitSquare();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTranslatef(x, y, 0.0f);
    using namespace layout;
    for (const EditorButton& b : buttons) {
        const float left = b.x - kButtonBorder;
        const float right = b.x + kButtonWidth + kButtonBorder;
        const float bottom = b.y - kButtonBorder;
        const float top = b.y + kButtonHeight + kButtonBorderTop;
        if (b.texture) {
            // The current colour persists between quads; white replaces the grey or yellow an
            // earlier button may have set.
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            b.texture->bind();
        } else {
            // No image: a plain grey plate in its place, never a missing texture.
            glDisable(GL_TEXTURE_2D);
            glColor4f(0.35f, 0.35f, 0.4f, 0.9f);
        }
        glBegin(GL_QUADS);
        // Texture coordinate 1 goes to the bottom edge, so the image's first row lands at the top.
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(left, bottom);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(right, bottom);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(right, top);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(left, top);
        glEnd();
        if (b.texture) b.texture->unbind();
        // -1 stands for no mark, so a button with that id must not match the default arguments.
        if (b.id != -1 && (b.id == markedA || b.id == markedB)) {
            // In force: a bright frame just inside the picture's edge.
            glDisable(GL_TEXTURE_2D);
            glColor4f(1.0f, 0.85f, 0.2f, 1.0f);
            glLineWidth(2.0f);
            glBegin(GL_LINE_LOOP);
            glVertex2f(left, bottom);
            glVertex2f(right, bottom);
            glVertex2f(right, top);
            glVertex2f(left, top);
            glEnd();
            glLineWidth(1.0f);
        }
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    popUnitSquare();
}

int EditorButtonBar::buttonAt(float mx, float my) const {
    const float dx = mx - x;
    const float dy = my - y;
    // Edges count as inside, and where areas overlap the button added first wins.
    for (const EditorButton& b : buttons)
        if (b.x <= dx && dx <= b.x + layout::kButtonWidth && b.y <= dy && dy <= b.y + layout::kButtonHeight)
            return b.id;
    return -1;
}

}  // namespace kelm
