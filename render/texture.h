#pragma once
// One OpenGL texture with its size and format, and an optional pixel copy.
#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace kelm {

// Sampling settings by name, holding the OpenGL values themselves.
enum class Wrap : GLint { Repeat = GL_REPEAT, ClampToEdge = GL_CLAMP_TO_EDGE };
enum class Filter : GLint { Linear = GL_LINEAR, Nearest = GL_NEAREST };

class Texture {
public:
    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    bool create(const std::uint8_t* data, std::uint32_t width, std::uint32_t height, GLenum format,
                bool mipmaps, GLint wrapS, GLint wrapT, GLint filter, bool keepPixels);
    void bind() const;
    void unbind() const;
    void destroy();
    // Trades pictures with other: a texture replaced in place stays where
    // every user holds it.
    void swap(Texture& other) noexcept;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    GLenum format() const { return format_; }
    GLuint textureName() const { return name_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    GLuint name_ = 0;
    GLenum format_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace kelm
