/*
 * Keeps the rows of a drop-down panel, draws them with OpenGL and turns mouse positions back into
 * row ids. addItem and setFilter end in refilter, which rebuilds shown_, the indices into items
 * that drawing, hit testing and openDepth share. draw stores its position through place, and
 * itemAt and mouseMoved measure from there, so the mouse is judged against the place last stored.
 */
#include "editor/editor_list.h"

#include <GL/glew.h>

#include "bitmap_font/bitmap_font.h"
#include "bitmap_font/text_batch.h"
#include "editor/editor_layout.h"

namespace kelm {

using namespace layout;

namespace {

// Rows count from the bottom one up, in the frame draw sets up with the last row's baseline as
// origin. At a row height of 0.02, r = 2 covers 0.04 to 0.06, both lowered by kPanelMargin. The
// colour fades from leftAlpha to 0.05 at the right.
void highlight(float r, float row, float w, float red, float green, float blue, float leftAlpha) {
    const float y0 = r * row - kPanelMargin;
    const float y1 = (r + 1.0f) * row - kPanelMargin;
    glBegin(GL_QUADS);
    glColor4f(red, green, blue, leftAlpha);
    glVertex2f(-kPanelMargin, y0);
    glColor4f(red, green, blue, 0.05f);
    glVertex2f(w - kHighlightInset, y0);
    glVertex2f(w - kHighlightInset, y1);
    glColor4f(red, green, blue, leftAlpha);
    glVertex2f(-kPanelMargin, y1);
    glEnd();
}

}  // namespace

void EditorList::addItem(int id, const std::string& name) {
    hoverId = -1;
    items.push_back(EditorListItem{name, id});
    refilter();
}

void EditorList::setFilter(const std::string& text) {
    filter_ = text;
    refilter();
}

void EditorList::refilter() {
    shown_.clear();
    // Folds only A to Z, whatever the locale; other bytes must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (filter_.empty()) {
            shown_.push_back(i);
            continue;
        }
        if (items[i].id == -1) continue;
        const std::string& name = items[i].name;
        bool found = false;
        // Adding here instead of subtracting the sizes keeps a filter longer than the name from
        // wrapping the unsigned difference: 5 <= 3 fails at once.
        for (std::size_t at = 0; !found && at + filter_.size() <= name.size(); ++at) {
            std::size_t k = 0;
            while (k < filter_.size() && lower(name[at + k]) == lower(filter_[k])) ++k;
            found = k == filter_.size();
        }
        if (found) shown_.push_back(i);
    }
}

void EditorList::place(float atX, float atY, float atWidth) {
    x = atX;
    y = atY;
    width = atWidth;
}

float EditorList::openDepth() const { return kPanelBelow + static_cast<float>(shown_.size()) * rowHeight; }

void EditorList::draw(const BitmapFont* font, const char* title, int highlightedId, float atX, float atY,
                      float atWidth, TextBatch& texts, const TextViewport& view) {
    place(atX, atY, atWidth);
    // A closed list counts as zero rows, which leaves just the title and its background.
    const int n = open ? static_cast<int>(shown_.size()) : 0;
    const float rows = static_cast<float>(n) * rowHeight;

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    auto background = [&] {
        glBegin(GL_QUADS);
        glVertex2f(x - kPanelMargin, y + above);
        glVertex2f(x + width, y + above);
        glVertex2f(x + width, y - kPanelBelow - rows);
        glVertex2f(x - kPanelMargin, y - kPanelBelow - rows);
        glEnd();
    };
    glColor4f(0.0f, 0.0f, 0.0f, 0.65f);
    background();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(0.8f, 0.8f, 0.8f, 0.65f);
    background();
    // The polygon mode outlasts this call, so without the reset the highlights below would be
    // drawn as outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // The title, then the rows from the bottom one up, as printed one by one.
    if (font) {
        texts.add(*font, view, x, y, 1, 1, 1, 1, title);
        // The bottom row is printed first: of 5 rows, r = 0 takes shown row 4.
        for (int r = 0; r < n; ++r)
            texts.add(*font, view, kRowTextInset, static_cast<float>(r) * rowHeight, 1, 1, 1, 1,
                      shownItem(static_cast<std::size_t>(n - 1 - r)).name.c_str(), x, y - rows);
        texts.draw();
        texts.clear();
    }

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x, y - rows, 0.0f);
    for (int r = 0; r < n; ++r) {
        const int id = shownItem(static_cast<std::size_t>(n - 1 - r)).id;
        const float fr = static_cast<float>(r);
        // Separators carry id -1, which also stands for no highlight; without the second test they
        // would all light up.
        if (id == highlightedId && highlightedId != -1) highlight(fr, rowHeight, width, 1.0f, 0.1f, 0.1f, 0.4f);
        if (id == hoverId && hoverId != -1) highlight(fr, rowHeight, width, 0.5f, 0.5f, 0.5f, 0.6f);
        if (id == secondId && secondId != -1) highlight(fr, rowHeight, width, 0.5f, 0.5f, 0.1f, 0.6f);
    }
    glPopMatrix();
    glDisable(GL_BLEND);
}

// Neighbouring rows' ranges overlap by twice kPanelMargin, and the upper row wins there because
// the search runs downwards. A separator gives -1, the same as no row.
int EditorList::itemAt(float mx, float my) const {
    if (!open) return -1;
    if (mx - x < 0.0f) return -1;
    for (std::size_t k = 0; k < shown_.size(); ++k) {
        const float fk = static_cast<float>(k);
        if (y - (fk + 1.0f) * rowHeight - kPanelMargin <= my && my <= y - fk * rowHeight + kPanelMargin)
            return shownItem(k).id;
    }
    return -1;
}

void EditorList::mouseMoved(float mx, float my) {
    const float dx = mx - x;
    const float dy = my - y;
    if (!open) {
        open = 0.0f <= dx && dx <= width && -kPanelBelow <= dy && dy <= above;
        return;
    }
    // Must come before open is updated, since itemAt answers -1 for a closed list.
    hoverId = itemAt(mx, my);
    open = 0.0f <= dx && dx <= width && dy > -kPanelMargin - static_cast<float>(shown_.size()) * rowHeight;
}

}  // namespace kelm
