#include "render/image_decoder.h"

#include <IL/il.h>

#include <limits>
#include <new>

#include "platform/run_folder.h"

namespace kelm {

namespace {

// The library keeps a small stack of errors; none is reported but the one
// that says memory ran out, which the caller turns into std::bad_alloc.
bool discardImageLibraryErrors() {
    bool outOfMemory = false;
    for (int i = 0; i < 64; ++i) {
        const ILenum error = ilGetError();
        if (error == IL_NO_ERROR) break;
        outOfMemory = outOfMemory || error == IL_OUT_OF_MEMORY;
    }
    return outOfMemory;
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
    bool outOfMemory = false;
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
            try {
                out.pixels.assign(data, data + needed);
            } catch (const std::bad_alloc&) {
                ok = false;
                outOfMemory = true;
            }
        }
    }
    if (!ok) outOfMemory = discardImageLibraryErrors() || outOfMemory;
    ilBindImage(0);
    ilDeleteImages(1, &image);
    // Not the image's fault: the run cannot go on as it should.
    if (outOfMemory) throw std::bad_alloc();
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
