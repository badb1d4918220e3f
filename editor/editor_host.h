#pragma once
// What the editor asks of the machine: the OpenGL viewport, the asynchronous
// key state, the UTC time, and whether there is a picture to draw into at all.
// The real host reads OpenGL and the key state; tests give their own values.
#include "platform/system_time.h"

namespace kelm {

struct EditorViewport {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
};

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // False: no OpenGL context; fonts, textures and display lists are skipped.
    virtual bool graphics() const = 0;
    virtual EditorViewport viewport() = 0;
    virtual short asyncKeyState(int virtualKey) = 0;
    virtual UtcTime utcTime() = 0;
};

// OpenGL's current viewport, the program's key state, the system clock.
EditorHost& glEditorHost();

}  // namespace kelm
