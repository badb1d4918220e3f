#include "render/image_decoder.h"

#include <IL/il.h>

#include <limits>

#include "platform/run_folder.h"

namespace kelm {

namespace {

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

// Loads with `load` into a fresh image and copies its pixels out; the caller
// holds the library's lock.
template <class Load>
bool decodeWith(Load load, DecodedImage& out) {
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    bool ok = load() && toByteColour();
    if (ok) {
        const auto width = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_WIDTH));
        const auto height = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_HEIGHT));
        const ILint bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
        const std::uint64_t needed = std::uint64_t(width) * height * static_cast<std::uint32_t>(bytesPerPixel);
        const std::uint64_t held = static_cast<std::uint64_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA));
        const ILubyte* data = ilGetData();
        ok = data && width > 0 && height > 0 && (bytesPerPixel == 3 || bytesPerPixel == 4) && needed <= held;
        if (ok) {
            out.width = width;
            out.height = height;
            out.bytesPerPixel = bytesPerPixel;
            out.pixels.assign(data, data + needed);
        }
    }
    if (!ok) discardImageLibraryErrors();
    ilBindImage(0);
    ilDeleteImages(1, &image);
    return ok;
}

}  // namespace

std::mutex& imageLibraryMutex() {
    static std::mutex m;
    return m;
}

bool decodeImageFile(const std::string& path, DecodedImage& out) {
    std::lock_guard<std::mutex> lock(imageLibraryMutex());
    const std::string readable = readablePath(path);
    return decodeWith([&] { return ilLoadImage(readable.c_str()) == IL_TRUE; }, out);
}

bool decodeImageBytes(const std::string& name, const std::vector<std::uint8_t>& bytes, DecodedImage& out) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<ILuint>::max()) return false;
    std::lock_guard<std::mutex> lock(imageLibraryMutex());
    return decodeWith(
        [&] {
            // As ilLoadImage types a file: by its extension, else by its content.
            ILenum type = ilTypeFromExt(name.c_str());
            if (type == IL_TYPE_UNKNOWN) type = ilDetermineTypeL(bytes.data(), static_cast<ILuint>(bytes.size()));
            return type != IL_TYPE_UNKNOWN &&
                   ilLoadL(type, bytes.data(), static_cast<ILuint>(bytes.size())) == IL_TRUE;
        },
        out);
}

}  // namespace kelm
