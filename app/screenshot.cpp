#include "app/screenshot.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <vector>

#include "app/demo_window.h"
#include "platform/file_io.h"
#include "platform/run_failures.h"

namespace kelm {

namespace {

unsigned g_screenshotCounter = 0;

constexpr int kTgaHeaderSize = 18;

}  // namespace

bool writeScreenshotTga(const std::string& path, int width, int height, const unsigned char* rgbRows,
                        std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    // The header holds 16-bit sizes.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) return fail("too large for a TGA file");
    if (!rgbRows && width > 0 && height > 0) return fail("no pixels");

    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> bytes(kTgaHeaderSize + rowBytes * static_cast<size_t>(height));
    unsigned char* header = bytes.data();
    header[2] = 2;  // uncompressed true-colour
    header[12] = static_cast<unsigned char>(width & 0xFF);
    header[13] = static_cast<unsigned char>(width >> 8);
    header[14] = static_cast<unsigned char>(height & 0xFF);
    header[15] = static_cast<unsigned char>(height >> 8);
    header[16] = 24;
    header[17] = 0;  // bottom-left origin, no alpha bits
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = rgbRows + static_cast<size_t>(y) * rowBytes;
        unsigned char* row = bytes.data() + kTgaHeaderSize + static_cast<size_t>(y) * rowBytes;
        for (size_t i = 0; i < rowBytes; i += 3) {
            row[i] = source[i + 2];
            row[i + 1] = source[i + 1];
            row[i + 2] = source[i];
        }
    }
    // A new file renamed into place: never through a link or into a FIFO in
    // the working directory, and a hard link there to another file leaves
    // that file as it was.
    return writeFileAtomically(path, bytes.data(), bytes.size(), AtomicWrite{Durability::Unsynced, why});
}

unsigned nextScreenshotNumber() { return g_screenshotCounter; }

bool captureScreenshot(int width, int height, std::string* name) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (width > 0 && height > 0) {
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    char fileName[256];
    std::snprintf(fileName, sizeof fileName, "screenshot_%d.tga", static_cast<int>(g_screenshotCounter));
    ++g_screenshotCounter;
    if (name) *name = fileName;
    // One that cannot be made is said, and the run goes on.
    std::string why;
    if (writeScreenshotTga(fileName, width, height, pixels.data(), &why)) return true;
    reportFileFailure(fileName, std::string(fileName) + ": the screenshot could not be written: " + why + "\n");
    return false;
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
