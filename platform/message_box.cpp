/*
 * Shows a message box through SDL, or writes its text to standard error when nobody could answer a
 * box. Each call passes its text to the listener first, then asks isAutomatedRun, which combines
 * the flag, the environment and the display check anew each time.
 */
#include "platform/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelm {

namespace {
bool g_automated = false;

// Built on first use, so it can be set or called whatever the order of static initialisation.
std::function<void(const char*, const char*)>& listener() {
    static std::function<void(const char*, const char*)> l;
    return l;
}

// A variable set to nothing counts as unset, but "0" counts as set.
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// A box can only be shown, and answered, where there is a real display.
bool displayAvailable() {
    // Once video runs, its driver decides; before that the environment is the only hint.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver) return false;
        return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
    }
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY");
}

Uint32 sdlFlags(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::Error: return SDL_MESSAGEBOX_ERROR;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}
}  // namespace

void setAutomatedRun(bool automated) { g_automated = automated; }

bool isAutomatedRun() { return g_automated || envSet("KELM_AUTOMATED") || !displayAvailable(); }

void showMessageBox(const char* title, const char* text, MessageBoxIcon icon) {
    if (!title) title = "";
    if (!text) text = "";
    if (listener()) listener()(title, text);
    // SDL returns 0 once the box was shown; any failure falls through to standard error, so the
    // text is not lost.
    if (!isAutomatedRun() && SDL_ShowSimpleMessageBox(sdlFlags(icon), title, text, nullptr) == 0) return;
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
}

void setMessageBoxListener(std::function<void(const char*, const char*)> l) { listener() = std::move(l); }

}  // namespace kelm
