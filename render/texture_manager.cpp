#include "render/texture_manager.h"

#include <IL/il.h>

#include <cstdint>
#include <vector>

#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/run_failures.h"
#include "archive/protected_access.h"

namespace kelm {

namespace {

constexpr const char* kDataFolder = "data/";
constexpr const char* kBuiltInName = "white";
constexpr std::uint32_t kBuiltInSize = 32;

void discardImageLibraryErrors() {
    // The library keeps a small stack of errors; none of them is reported.
    for (int i = 0; i < 64 && ilGetError() != IL_NO_ERROR; ++i) {
    }
}

bool paletteHasAlpha() {
    const ILint palette = ilGetInteger(IL_PALETTE_TYPE);
    return palette == IL_PAL_RGBA32 || palette == IL_PAL_BGRA32;
}

// Brings the bound image to 3 or 4 bytes per pixel. Grey, grey-alpha and
// palette images are widened, deeper channels narrowed, so that the bytes
// handed to OpenGL are exactly those the image holds. Colour images keep
// their channel order as decoded.
bool toByteColour() {
    const ILint format = ilGetInteger(IL_IMAGE_FORMAT);
    const ILint type = ilGetInteger(IL_IMAGE_TYPE);
    ILint target = format;
    switch (format) {
        case IL_RGB:
        case IL_RGBA:
        case IL_BGR:
        case IL_BGRA:
            break;
        case IL_LUMINANCE_ALPHA:
        case IL_ALPHA:
            target = IL_RGBA;
            break;
        case IL_COLOUR_INDEX:
            target = paletteHasAlpha() ? IL_RGBA : IL_RGB;
            break;
        default:
            target = IL_RGB;
            break;
    }
    if (target == format && type == IL_UNSIGNED_BYTE) return true;
    return ilConvertImage(static_cast<ILenum>(target), IL_UNSIGNED_BYTE) == IL_TRUE;
}

// A 32 x 32 texture of one byte value throughout, for the built-in fallbacks.
std::unique_ptr<Texture> filledTexture(GLenum format, std::size_t bytesPerPixel, std::uint8_t value) {
    const std::vector<std::uint8_t> bytes(kBuiltInSize * kBuiltInSize * bytesPerPixel, value);
    auto texture = std::make_unique<Texture>();
    texture->create(bytes.data(), kBuiltInSize, kBuiltInSize, format, false, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                    GL_LINEAR, false);
    return texture;
}

}  // namespace

TextureManager::TextureManager() {
    ilInit();
    // Rows go to OpenGL in the order the decoder delivers them.
    ilDisable(IL_ORIGIN_SET);
    ilDisable(IL_FORMAT_SET);
    ilDisable(IL_TYPE_SET);
}

TextureManager::~TextureManager() { clearAll(); }

Texture* TextureManager::getTexture(const std::string& name, bool mipmaps, GLint wrapS, GLint wrapT,
                                    GLint filter, bool keepPixels, bool bgrOrder) {
    return load(name, mipmaps, wrapS, wrapT, filter, keepPixels, bgrOrder, false);
}

Texture* TextureManager::getOptionalTexture(const std::string& name, bool mipmaps, GLint wrapS, GLint wrapT,
                                            GLint filter, bool keepPixels, bool bgrOrder) {
    return load(name, mipmaps, wrapS, wrapT, filter, keepPixels, bgrOrder, true);
}

Texture* TextureManager::load(const std::string& name, bool mipmaps, GLint wrapS, GLint wrapT, GLint filter,
                              bool keepPixels, bool bgrOrder, bool optional) {
    if (auto found = textures_.find(name); found != textures_.end()) return found->second.get();

    debugOutput("Loading Texture: " + name + "\n");
    const std::string path = kDataFolder + name;
    const ProtectedAccessResult access = protectedAccess(path, "rb");
    // The image library opens the file itself: never hand it what protected
    // access refused (a FIFO would hold it for good).
    if (!access.openable) {
        if (access.extracted) deleteExtractedCopy(path);
        if (!optional) reportUnavailable(path, access);
        return nullptr;
    }

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // The type comes from the extension, or from the content when the
    // extension is not an image type ("stone.png.light").
    bool loaded = ilLoadImage(path.c_str()) == IL_TRUE;
    if (access.extracted) deleteExtractedCopy(path);

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ILint bytesPerPixel = 0;
    const std::uint8_t* data = nullptr;
    if (loaded && toByteColour()) {
        width = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_WIDTH));
        height = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_HEIGHT));
        bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
        const std::uint64_t needed = std::uint64_t(width) * height * static_cast<std::uint32_t>(bytesPerPixel);
        const std::uint64_t held = static_cast<std::uint64_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA));
        data = ilGetData();
        loaded = data && width > 0 && height > 0 && (bytesPerPixel == 3 || bytesPerPixel == 4) &&
                 needed <= held;
    } else {
        loaded = false;
    }
    if (!loaded) {
        reportFileFailure(path, path + ": not an image that can be decoded\n");
        discardImageLibraryErrors();
        ilBindImage(0);
        ilDeleteImages(1, &image);
        return nullptr;
    }

    GLenum format = bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    if (bgrOrder) format = bytesPerPixel == 4 ? GL_BGRA : GL_BGR;

    // OpenGL copies the pixels during create, so the library's buffer serves
    // directly and is freed right afterwards.
    auto texture = std::make_unique<Texture>();
    texture->create(data, width, height, format, mipmaps, wrapS, wrapT, filter, keepPixels);
    ilBindImage(0);
    ilDeleteImages(1, &image);

    Texture* result = texture.get();
    textures_[name] = std::move(texture);
    return result;
}

// Both built-ins live under the one name, so whichever is asked for first
// serves both.
Texture* TextureManager::whiteTexture() {
    std::unique_ptr<Texture>& entry = textures_[kBuiltInName];
    if (!entry) entry = filledTexture(GL_RGB, 3, 255);
    return entry.get();
}

Texture* TextureManager::clearTexture() {
    std::unique_ptr<Texture>& entry = textures_[kBuiltInName];
    if (!entry) entry = filledTexture(GL_RGBA, 4, 0);
    return entry.get();
}

void TextureManager::clearAll() {
    for (auto& entry : textures_) entry.second->destroy();
    textures_.clear();
}

}  // namespace kelm
