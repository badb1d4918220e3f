#include "app/headless_video.h"

#include <SDL2/SDL.h>

#include "platform/debug_output.h"

namespace kelm {

bool chooseOffscreenVideoWithoutDisplay() {
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if ((chosen && chosen[0]) || SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // Only the drivers that show a desktop; SDL's own list would go on to
    // the console's (kmsdrm) before the offscreen one.
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && wayland[0] ? "x11,wayland" : "x11");
    const bool display = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (display) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    debugOutput("Window: no display answers; drawing off screen through EGL\n");
    return true;
}

}  // namespace kelm
