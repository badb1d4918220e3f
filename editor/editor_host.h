#pragma once
// What the editor asks of the machine: the OpenGL viewport, the asynchronous
// key state, the UTC time, the messages' clock, standard error, and whether
// there is a picture to draw into at all. The real host reads OpenGL, the key
// state and the message queue; tests give their own values and keep what the
// editor says.
#include <cstdint>
#include <string>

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
    // Milliseconds on the messages' clock: now, and when the event of the
    // message being handled happened.
    virtual std::uint32_t tickCount() = 0;
    virtual std::uint32_t messageTime() = 0;
    // A line for the author on standard error, whatever the debug output does.
    virtual void tell(const std::string& line) = 0;
};

// OpenGL's current viewport, the program's key state, the system clock.
EditorHost& glEditorHost();

}  // namespace kelm
