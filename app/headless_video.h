#pragma once
// Capture and render need no display. When no X or Wayland display answers,
// they draw through SDL's offscreen driver, which gets its OpenGL context from
// EGL (with Mesa, its software renderer), so a build server can render. A
// driver named in SDL_VIDEODRIVER is the user's choice and stays.
namespace kelm {

// Call before the window opens. True when the offscreen driver was chosen.
bool chooseOffscreenVideoWithoutDisplay();

}  // namespace kelm
