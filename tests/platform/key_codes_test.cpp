/*
 * Checks the table that turns SDL key codes into Windows virtual-key codes, with 0 for keys that
 * have none.
 */
#include "platform/key_codes.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

namespace kelm {
namespace {

// Left and right modifiers share one code. Letters change from SDL's lower case to upper case, so
// SDLK_z, 122, becomes 90. Keypad 5 gives 0x65, distinct from the digit's 0x35.
TEST(VirtualKeyFromSdl, WindowsValues) {
    struct Case {
        SDL_Keycode sdl;
        int vk;
    } cases[] = {
        {SDLK_ESCAPE, 0x1B}, {SDLK_PAUSE, 0x13}, {SDLK_F5, 0x74},    {SDLK_F10, 0x79}, {SDLK_F11, 0x7A},
        {SDLK_F1, 0x70},     {SDLK_F12, 0x7B},   {SDLK_SPACE, 0x20}, {SDLK_TAB, 9},    {SDLK_LSHIFT, 16},
        {SDLK_RSHIFT, 16},   {SDLK_LCTRL, 17},   {SDLK_RCTRL, 17},   {SDLK_DELETE, 46}, {SDLK_z, 90},
        {SDLK_a, 'A'},       {SDLK_0, '0'},      {SDLK_9, '9'},      {SDLK_RETURN, 0x0D}, {SDLK_LEFT, 0x25},
        {SDLK_DOWN, 0x28},   {SDLK_HOME, 0x24},  {SDLK_END, 0x23},   {SDLK_LALT, 0x12}, {SDLK_KP_5, 0x65},
        {SDLK_RALT, 0x12},   {SDLK_LEFTBRACKET, 0xDB}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_BACKSLASH, 0xDC},
        {SDLK_g, 'G'},       {SDLK_c, 'C'},      {SDLK_v, 'V'},      {SDLK_y, 'Y'},
        {SDLK_UNKNOWN, 0},   {SDLK_F13, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(virtualKeyFromSdl(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
}

}  // namespace
}  // namespace kelm
