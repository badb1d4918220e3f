#pragma once
// A group of small image buttons in the editor's unit square. A button reacts
// to the 0.025 x 0.05 area at its position; its picture reaches a little
// further. A button without an image is drawn as a plain quad and still works.
#include <vector>

namespace kelm {

class Texture;

struct EditorButton {
    float x = 0.0f;
    float y = 0.0f;
    Texture* texture = nullptr;
    int id = -1;
};

struct EditorButtonBar {
    void addButton(float bx, float by, Texture* texture, int id) { buttons.push_back(EditorButton{bx, by, texture, id}); }
    void place(float atX, float atY) {
        x = atX;
        y = atY;
    }
    // With the buttons of ids `markedA` and `markedB` (-1: none) framed, as
    // the settings in force.
    void draw(float atX, float atY, int markedA = -1, int markedB = -1);
    int buttonAt(float mx, float my) const;

    std::vector<EditorButton> buttons;
    float x = 0.0f;
    float y = 0.0f;
};

}  // namespace kelm
