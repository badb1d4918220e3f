/*
 * Opens the settings dialog in an SDL window with its own OpenGL context and runs it until the
 * model reports that it is finished. showDisplayDialog builds the model from the caller's values,
 * runDisplayDialog drives it, and the values are copied back only if the dialog was shown. Inside
 * the loop, events pass through handleEvent into the model, and the painter redraws from the model
 * when an event may have changed the picture. The dialog's state lives in the model, while the
 * window, context and painter belong to runDisplayDialog and have to be torn down in the reverse
 * order of their creation.
 */
#include "app/display_dialog.h"

#include <GL/glew.h>
#include <IL/il.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/display_dialog_model.h"
#include "app/display_dialog_painter.h"
#include "app/script_facts.h"
#include "platform/key_codes.h"
#include "platform/gl_driver_pin.h"
#include "platform/run_folder.h"
#include "platform/run_signals.h"

namespace kelm {

namespace {

constexpr const char* kDialogTitle = "Orbweave";
constexpr const char* kPictureFile = "data/dialog.png";
constexpr const char* kIconFile = "data/icon.png";
// Bounds the memory one image can take: 4096 x 4096 at four bytes a pixel is 64 MiB.
constexpr int kMaxArtworkSide = 4096;

// Artwork straight from the disk with DevIL: the archive is not open yet.
bool loadArtwork(const char* name, DialogImage& out) {
    const std::string path = readablePath(name);
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path a plain false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // Converting to RGBA bytes is what makes the four bytes per pixel in the row copy below right
    // for every file format.
    bool ok = ilLoadImage(path.c_str()) && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
    if (ok) {
        const int w = ilGetInteger(IL_IMAGE_WIDTH);
        const int h = ilGetInteger(IL_IMAGE_HEIGHT);
        const ILubyte* data = ilGetData();
        // Checked before `out` is touched, so a failed load leaves the caller's image as it was.
        ok = data && w > 0 && h > 0 && w <= kMaxArtworkSide && h <= kMaxArtworkSide;
        if (ok) {
            out.width = w;
            out.height = h;
            const size_t row = static_cast<size_t>(w) * 4;
            out.rgba.resize(row * h);
            const bool bottomFirst = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
            for (int y = 0; y < h; ++y) {
                // The result is top row first whichever way the file stores it: with h = 4 and a
                // lower-left origin, row 0 is taken from source row 3.
                const int source = bottomFirst ? h - 1 - y : y;
                std::memcpy(&out.rgba[y * row], data + source * row, row);
            }
        }
    }
    // DevIL queues its errors and ilGetError takes off one at a time, so the queue is emptied here
    // and a failed load leaves nothing for the next check to find.
    while (ilGetError() != IL_NO_ERROR) {
    }
    ilBindImage(0);
    ilDeleteImages(1, &image);
    return ok;
}

// Zero means the dialog has no use for the key; handleEvent then drops the event without a redraw.
// The keypad's Enter counts as Return.
int virtualKeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_F4: return DialogKeyF4;
    default: return 0;
    }
}

// Feeds one event to the model; true when the picture may have changed.
bool handleEvent(const SDL_Event& e, DisplayDialogModel& model) {
    switch (e.type) {
    case SDL_QUIT: model.close(); return false;
    case SDL_WINDOWEVENT:
        // Other window events ask for a redraw too, since being exposed or restored can lose the
        // window's contents.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) model.close();
        return true;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        model.mouseDown(e.button.x, e.button.y);
        return true;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        model.mouseUp(e.button.x, e.button.y);
        return true;
    case SDL_MOUSEMOTION:
        // Motion matters only while the left button is held, when moving on or off the pressed
        // control changes its pushed look.
        if (!(e.motion.state & SDL_BUTTON_LMASK)) return false;
        model.mouseMove(e.motion.x, e.motion.y);
        return true;
    case SDL_KEYDOWN: {
        const int key = virtualKeyOf(e.key.keysym.sym);
        if (!key) return false;
        model.keyDown(key, (e.key.keysym.mod & KMOD_SHIFT) != 0, (e.key.keysym.mod & KMOD_ALT) != 0);
        return true;
    }
    case SDL_KEYUP: {
        const int key = virtualKeyOf(e.key.keysym.sym);
        if (!key) return false;
        model.keyUp(key);
        return true;
    }
    default: return false;
    }
}

SDL_Window* createDialogWindow(int width, int height) {
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN;
    SDL_Window* window = SDL_CreateWindow(kDialogTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, flags | SDL_WINDOW_ALWAYS_ON_TOP);
    // Staying on top is a wish, not a need.
    if (!window) {
        window = SDL_CreateWindow(kDialogTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  flags);
    }
    return window;
}

void setIcon(SDL_Window* window) {
    DialogImage icon;
    if (!loadArtwork(kIconFile, icon)) return;
    // The surface borrows icon.rgba rather than copying it, so it must be freed before `icon` goes
    // out of scope.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
}

// SDL falls back to these when no display answers; a window there is seen by
// nobody.
bool onInvisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // A driver named through SDL_VIDEODRIVER was asked for, so even "dummy" is accepted then.
    if (!driver || SDL_getenv("SDL_VIDEODRIVER")) return false;
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

void reportNotShown(const char* why, const char* detail) {
    // `detail` must not be null; an empty one also drops the ": " before it.
    std::fprintf(stderr, "kelm: the display dialog cannot be shown: %s%s%s\n", why, detail[0] ? ": " : "", detail);
}

// For scripts: which key or button the dialog has taken (app/script_facts.h).
void stateInputFact(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
        stateFact("dialog took key %s 0x%x", e.type == SDL_KEYDOWN ? "down" : "up",
                  static_cast<unsigned>(e.key.keysym.sym));
    else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
        stateFact("dialog took button %s %d at %d,%d", e.type == SDL_MOUSEBUTTONDOWN ? "down" : "up", e.button.button,
                  e.button.x, e.button.y);
}

}  // namespace

bool runDisplayDialog(DisplayDialogModel& model, DisplayDialogObserver* observer) {
    // Remembers whether video was off before, so that the exits below shut it down only if it was
    // started here.
    const bool startedVideo = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (startedVideo && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reportNotShown("no video", SDL_GetError());
        return false;
    }
    // Can only be asked after the initialisation above, because that is when SDL picks its driver.
    if (onInvisibleDriver()) {
        const char* display = SDL_getenv("DISPLAY");
        reportNotShown("no display answers", display && display[0] ? display : "DISPLAY is not set");
        if (startedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Saved before the dialog's context is created, as creating one makes it current in place of
    // the caller's.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();

    // Attributes take effect when a window and context are created, so settings left by earlier
    // code are cleared first.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    bool shown = false;
    SDL_Window* window = createDialogWindow(dialogPixelWidth(), dialogPixelHeight());
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    const bool current = window && context && SDL_GL_MakeCurrent(window, context) == 0;
    if (!current) {
        // Names the first step that failed: window, then context, then making it current.
        reportNotShown(!window ? "no window" : !context ? "no OpenGL context" : "the OpenGL context cannot be made current",
                       SDL_GetError());
    }
    if (current) {
        shown = true;
        pinGlDriverModules();
        setIcon(window);
        DialogImage picture;
        // The result may be ignored: a failed load leaves the picture at 0 x 0, and the painter
        // draws its panel instead.
        loadArtwork(kPictureFile, picture);
        auto painter = std::make_unique<DisplayDialogPainter>(picture);

        bool dirty = true;
        while (!model.finished()) {
            if (dirty) {
                int w = 0, h = 0;
                SDL_GL_GetDrawableSize(window, &w, &h);
                painter->draw(model, w, h);
                if (observer) observer->frameDrawn(model, w, h);
                SDL_GL_SwapWindow(window);
                stateFact("dialog drawn");
                dirty = false;
            }
            // Polled, not waited for: SDL 2.26's X11 wait sends itself a wake-up
            // through a second connection, and when the click that ends the
            // dialog arrives that way, the message can reach the server after
            // the window is gone, and Xlib ends the program on the error.
            SDL_Event e;
            bool any = false;
            // Testing finished() before each poll stops the model from getting input after it has
            // closed. What is left in the queue is flushed below.
            while (!model.finished() && SDL_PollEvent(&e)) {
                // A whole batch of events costs one redraw, because `dirty` only gathers their
                // answers.
                dirty |= handleEvent(e, model);
                stateInputFact(e);
                any = true;
            }
            // Ctrl+C or SIGTERM at the dialog: it closes, and the run says why.
            if (stopSignal()) model.close();
            // Sleeps only when the queue was empty, so a burst of input is handled without delay
            // and an idle dialog wakes at most about 100 times a second.
            if (!any && !model.finished()) SDL_Delay(10);
        }
        // The painter's destructor deletes GL objects, so it has to run while the dialog's context
        // still exists and is current.
        painter.reset();
    }
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_GL_ResetAttributes();
    // What was meant for the dialog must not reach the demo's window.
    SDL_FlushEvents(SDL_QUIT, SDL_MOUSEWHEEL);
    // Deleting the dialog's context left none current. This must come before the video shutdown
    // below.
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (startedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown;
}

bool showDisplayDialog(int& width, int& height, bool& fullScreen, bool* shown) {
    DisplayDialogModel model(width, height, fullScreen);
    const bool wasShown = runDisplayDialog(model);
    // Set before the early return, so a caller can tell "Leave" from a dialog that never appeared;
    // both return false.
    if (shown) *shown = wasShown;
    if (!wasShown) return false;
    width = model.width();
    height = model.height();
    fullScreen = model.fullScreen();
    return model.result();
}

}  // namespace kelm
