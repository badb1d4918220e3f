#include "platform/messages.h"

#include <SDL2/SDL.h>

#include "platform/message_queue.h"

namespace kelm {

namespace {
bool g_windowClosed = false;
}

LongParam defaultWindowProcedure(WindowHandle window, std::uint32_t message, WordParam wordParam,
                                 LongParam longParam) {
    (void)wordParam;
    (void)longParam;
    if (message == WM_CLOSE) {
        // The window's life is over; its owner tears it down later, so it is
        // only taken off the screen here.
        g_windowClosed = true;
        if (window) SDL_HideWindow(window);
    }
    return 0;
}

bool windowWasClosed() { return g_windowClosed; }
void resetWindowClosed() { g_windowClosed = false; }

}  // namespace kelm
