#include "render/shader_program.h"

#include <vector>

#include "platform/debug_output.h"
#include "platform/message_box.h"

namespace kelm {

namespace {

constexpr GLsizei kLogBytes = 4096;

std::string infoLog(GLhandleARB object) {
    std::vector<GLcharARB> buffer(kLogBytes + 1, 0);
    GLsizei length = 0;
    glGetInfoLogARB(object, kLogBytes, &length, buffer.data());
    if (length < 0) length = 0;
    if (length > kLogBytes) length = kLogBytes;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (usable_ && bound_) {
        glUseProgramObjectARB(0);
        bound_ = false;
    }
    // A program that never became usable still owns its object.
    deleteProgram();
}

bool ShaderProgram::build(const std::string& vertexSource, const std::string& fragmentSource) {
    program_ = glCreateProgramObjectARB();
    if (program_ == 0) return false;

    const bool vertexOk = compileShader(vertexSource, GL_VERTEX_SHADER_ARB);
    if (!vertexOk) showMessageBox("Vertex Program", errorText_.c_str(), MessageBoxIcon::Error);
    const bool fragmentOk = compileShader(fragmentSource, GL_FRAGMENT_SHADER_ARB);
    if (!fragmentOk) showMessageBox("Fragment Program", errorText_.c_str(), MessageBoxIcon::Error);

    // A link failure with one stage compiled is not looked for: the program
    // still counts as usable.
    glLinkProgramARB(program_);

    if (vertexOk || fragmentOk) {
        usable_ = true;
        return true;
    }
    const std::string log = infoLog(program_);
    warningOutput(log + "\n");
    errorText_ = log;
    return false;
}

bool ShaderProgram::compileShader(const std::string& source, GLenum kind) {
    const std::string text(source.c_str());  // terminated copy, cut at any embedded zero
    if (text.empty()) return false;

    GLhandleARB shader = glCreateShaderObjectARB(kind);
    const GLcharARB* strings[1] = {text.c_str()};
    glShaderSourceARB(shader, 1, strings, nullptr);
    glCompileShaderARB(shader);
    GLint compiled = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    debugOutput(infoLog(shader) + "\n");

    if (!compiled) {
        errorText_ = infoLog(shader);
        warningOutput(errorText_ + "\n");
        glDeleteObjectARB(shader);
        return false;
    }
    glAttachObjectARB(program_, shader);
    // Flagged for deletion: it goes when the program does.
    glDeleteObjectARB(shader);
    return true;
}

void ShaderProgram::bind() {
    if (!usable_ || bound_) return;
    glUseProgramObjectARB(program_);
    bound_ = true;
}

void ShaderProgram::unbind() {
    if (!usable_ || !bound_) return;
    glUseProgramObjectARB(0);
    bound_ = false;
}

GLint ShaderProgram::uniformLocation(const char* name) const {
    if (program_ == 0 || !name) return -1;
    return glGetUniformLocationARB(program_, name);
}

void ShaderProgram::deleteProgram() {
    if (program_ != 0) glDeleteObjectARB(program_);
    // Forget the handle so that a later delete cannot hit a reused name.
    program_ = 0;
}

}  // namespace kelm
