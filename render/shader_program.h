/*
 * Compiles and links two sources through build, after which bind and unbind switch the program on
 * and off around drawing.
 */
#pragma once
// One GLSL program of a vertex and a fragment shader, built from source text.
#include <GL/glew.h>

#include <string>

namespace kelm {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    bool build(const std::string& vertexSource, const std::string& fragmentSource);
    void bind();
    void unbind();
    GLint uniformLocation(const char* name) const;
    const std::string& errorText() const { return errorText_; }
    void deleteProgram();

    bool usable() const { return usable_; }
    bool bound() const { return bound_; }
    GLhandleARB program() const { return program_; }

private:
    bool compileShader(const std::string& source, GLenum kind);

    bool usable_ = false;
    // This object's own record, not OpenGL's: binding another program does not clear it, so unbind
    // first, or a later bind here does nothing.
    bool bound_ = false;
    std::string errorText_;
    GLhandleARB program_ = 0;
};

}  // namespace kelm
