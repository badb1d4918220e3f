/*
 * Reads the back buffer into a scratch buffer kept between calls, then copies its rows in reverse
 * order into the caller's memory.
 */
#include "app/frame_readback.h"

#include <GL/glew.h>

#include <cstring>

namespace kelm {

void FrameReadback::read(int width, int height, std::uint8_t* out) {
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    bottomRowFirst_.resize(row * static_cast<std::size_t>(height));
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Packs rows without padding: at alignment 4, rows of 5 pixels (15 bytes) would start 16 bytes
    // apart and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomRowFirst_.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // OpenGL gives the bottom row first.
    for (int y = 0; y < height; ++y)
        std::memcpy(out + row * static_cast<std::size_t>(y),
                    bottomRowFirst_.data() + row * static_cast<std::size_t>(height - 1 - y), row);
}

}  // namespace kelm
