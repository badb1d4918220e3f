#pragma once
// Window messages as the demo's window procedure sees them. The numbers follow
// the Windows numbering so that every handler reads like its description.
#include <cstdint>

struct SDL_Window;

namespace kelm {

using WindowHandle = SDL_Window*;
using WordParam = std::uintptr_t;
using LongParam = std::intptr_t;

// The window's client area took a new size: width in the low 16 bits of the
// long parameter, height in the high 16 bits (window pixels).
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;

// Mouse-button state bits carried in the word parameter of mouse messages.
constexpr WordParam MK_LBUTTON = 0x0001;
constexpr WordParam MK_RBUTTON = 0x0002;
constexpr WordParam MK_SHIFT = 0x0004;
constexpr WordParam MK_CONTROL = 0x0008;
constexpr WordParam MK_MBUTTON = 0x0010;

struct Message {
    std::uint32_t message = 0;
    WordParam wordParam = 0;
    LongParam longParam = 0;
    // When the event happened, in tickCount milliseconds (0: when it was posted).
    std::uint32_t time = 0;
};

// Mouse position packed as x in the low 16 bits, y in the high 16 bits.
constexpr LongParam packMousePosition(int x, int y) {
    return static_cast<LongParam>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                  static_cast<std::uint32_t>(x & 0xFFFF));
}
constexpr int mouseX(LongParam p) { return static_cast<std::int16_t>(p & 0xFFFF); }
constexpr int mouseY(LongParam p) { return static_cast<std::int16_t>((p >> 16) & 0xFFFF); }

using WindowProcedure = LongParam (*)(WindowHandle, std::uint32_t, WordParam, LongParam);

// What the system does with a message nobody handled. WM_CLOSE ends the
// window's life: it marks the window as closed (see windowWasClosed).
LongParam defaultWindowProcedure(WindowHandle window, std::uint32_t message, WordParam wordParam,
                                 LongParam longParam);

}  // namespace kelm
