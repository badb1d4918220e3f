#pragma once
// The hooks through which the frame loop drives the editor in editor mode.
#include <cstdint>

#include "platform/messages.h"

namespace kelm {

class Demo;

class DemoEditor {
public:
    virtual ~DemoEditor() = default;
    virtual void setup() = 0;
    // Each frame once the clock has moved on, before the end of the timeline
    // is checked and the messages are handled.
    virtual void clockTicked() {}
    virtual void drawFrame() = 0;
    // True when the editor keeps the message for itself (an ESC that closes
    // what the author was typing): the window procedure and the layers then
    // do nothing with it.
    virtual bool handleMessage(WindowHandle window, std::uint32_t message, WordParam wordParam,
                               LongParam longParam) = 0;
};

}  // namespace kelm
