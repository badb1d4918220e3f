/*
 * Reads pixels back from OpenGL and stores them as an uncompressed 24-bit TGA. The window method
 * picks the size, the capture function fetches the pixels and takes a file number, and the writer
 * puts out header and rows. Rows stay bottom first all the way, so nothing is flipped. Capturing
 * needs a current GL context.
 */
#include "app/screenshot.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <vector>

#include "app/demo_window.h"
#include "platform/file_io.h"

namespace kelm {

namespace {

unsigned g_screenshotCounter = 0;

constexpr int kTgaHeaderSize = 18;

}  // namespace

bool writeScreenshotTga(const std::string& path, int width, int height, const unsigned char* rgbRows) {
    // The header holds 16-bit sizes.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) return false;
    // A null pointer is fine for an image without pixels, as an empty vector may give one; the
    // file is then the header alone.
    if (!rgbRows && width > 0 && height > 0) return false;
    // Never through a link or into a FIFO that lies in the working directory.
    std::FILE* file = createRegularFileStream(path);
    if (!file) return false;

    unsigned char header[kTgaHeaderSize] = {};
    header[2] = 2;  // uncompressed true-colour
    // Sizes go low byte first: 1920 is 0x780, stored as 0x80, 0x07.
    header[12] = static_cast<unsigned char>(width & 0xFF);
    header[13] = static_cast<unsigned char>(width >> 8);
    header[14] = static_cast<unsigned char>(height & 0xFF);
    header[15] = static_cast<unsigned char>(height >> 8);
    header[16] = 24;
    header[17] = 0;  // bottom-left origin, no alpha bits
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;

    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; ok && y < height; ++y) {
        const unsigned char* source = rgbRows + static_cast<size_t>(y) * rowBytes;
        for (size_t i = 0; i < rowBytes; i += 3) {
            // TGA keeps each pixel as blue, green, red.
            row[i] = source[i + 2];
            row[i + 1] = source[i + 1];
            row[i + 2] = source[i];
        }
        ok = std::fwrite(row.data(), 1, rowBytes, file) == rowBytes;
    }
    // fclose stands first so that the file is closed even after a failed write; it also reports
    // buffered bytes that could not be flushed.
    return std::fclose(file) == 0 && ok;
}

unsigned nextScreenshotNumber() { return g_screenshotCounter; }

bool captureScreenshot(int width, int height, std::string* name) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Rows must be packed tight to match the buffer: with alignment 4, a row 3 pixels wide would
    // take 12 bytes instead of 9.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (width > 0 && height > 0) {
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    char fileName[256];
    std::snprintf(fileName, sizeof fileName, "screenshot_%d.tga", static_cast<int>(g_screenshotCounter));
    ++g_screenshotCounter;
    if (name) *name = fileName;
    // A file that cannot be made is skipped without a word.
    return writeScreenshotTga(fileName, width, height, pixels.data());
}

void DemoWindow::saveScreenshot() {
    // The whole drawable, letterbox bars included.
    int width = width_;
    int height = height_;
    if (window_) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        if (w > 0 && h > 0) {
            width = w;
            height = h;
        }
    }
    captureScreenshot(width, height);
}

}  // namespace kelm
