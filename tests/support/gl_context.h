#pragma once
// A real OpenGL 2.1 compatibility context on a small hidden SDL window, with
// GLEW initialised, for tests that render and read pixels back.
#include <GL/glew.h>

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace kelm::test {

class GlTestContext {
public:
    explicit GlTestContext(int width = 256, int height = 256);
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    bool ok() const { return ok_; }
    SDL_Window* window() const { return window_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_;
    int height_;
    bool ok_ = false;
};

// RGBA bytes of the currently bound read framebuffer, rows bottom first.
std::vector<std::uint8_t> readPixelsRgba(int x, int y, int width, int height);

}  // namespace kelm::test
