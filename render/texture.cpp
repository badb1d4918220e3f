/*
 * Uploads an image of one byte per channel as an OpenGL 2D texture, with or without mipmaps, and
 * deletes it again. create sets the name, size and format that bind, swap and destroy work with;
 * name 0 stands for no texture. The destructor also deletes through OpenGL, so an object that
 * still holds a texture must go while the context is current.
 */
#include "render/texture.h"

#include <GL/glu.h>

#include <utility>

namespace kelm {

namespace {

// A BGR(A) format names the layout of the data only; the texture itself is
// stored as RGB(A), the one internal format OpenGL accepts for it.
GLint internalFormatFor(GLenum format) {
    if (format == GL_BGR) return GL_RGB;
    if (format == GL_BGRA) return GL_RGBA;
    return static_cast<GLint>(format);
}

std::size_t keptBytesPerPixel(GLenum format) {
    if (format == GL_RGB) return 3;
    if (format == GL_RGBA) return 4;
    return 1;
}

}  // namespace

Texture::~Texture() { destroy(); }

bool Texture::create(const std::uint8_t* data, std::uint32_t width, std::uint32_t height, GLenum format,
                     bool mipmaps, GLint wrapS, GLint wrapT, GLint filter, bool keepPixels) {
    if (!data) return false;

    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);

    // Rows are tightly packed: with the default alignment of 4 OpenGL would read
    // past the end of an RGB image whose width is not a multiple of 4.
    GLint previousAlignment = 4;
    // The alignment is context state that other uploads share, so it is read here and put back
    // after the upload.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const GLint internalFormat = internalFormatFor(format);
    const GLsizei w = static_cast<GLsizei>(width);
    const GLsizei h = static_cast<GLsizei>(height);
    if (mipmaps) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
        gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, w, h, format, GL_UNSIGNED_BYTE, data);
    } else {
        // OpenGL's default minifying filter expects mipmaps; with only level 0 uploaded, the
        // texture would be incomplete without this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, data);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);

    width_ = width;
    height_ = height;
    format_ = format;
    if (keepPixels) {
        // Widened before multiplying, so a 64-bit size_t does not wrap at 32 bits: 40000 x 40000
        // in GL_RGBA takes 6,400,000,000 bytes.
        const std::size_t bytes = std::size_t(width) * height * keptBytesPerPixel(format);
        pixels_.assign(data, data + bytes);
    }

    // Texturing goes off, but the new texture stays bound for the caller.
    glDisable(GL_TEXTURE_2D);
    return glIsTexture(name_) == GL_TRUE;
}

void Texture::bind() const {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name_);
}

void Texture::unbind() const { glBindTexture(GL_TEXTURE_2D, 0); }

// Exchanges names and buffers without an OpenGL call; whichever object ends up with a name deletes
// it.
void Texture::swap(Texture& other) noexcept {
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(name_, other.name_);
    std::swap(format_, other.format_);
    pixels_.swap(other.pixels_);
}

// Can be called repeatedly: with name_ back at 0, the destructor finds nothing left to delete.
// Width, height and format keep their last values.
void Texture::destroy() {
    if (name_ != 0 && glIsTexture(name_)) glDeleteTextures(1, &name_);
    name_ = 0;
    pixels_.clear();
    pixels_.shrink_to_fit();
}

}  // namespace kelm
