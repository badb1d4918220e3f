// Shader programs built by the driver: outcomes, messages and binding rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "render/render_target.h"
#include "render/shader_program.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

// Builds ShaderProgram objects from small GLSL sources in a real OpenGL context and checks the
// result of build(), the error text, the messages shown and which program is current. The
// fixture's listeners gather message boxes in boxes and debugger output in debug, so a test builds
// first and then compares those records with the program's own state. Binding is checked against
// the driver through currentProgram(), not only through bound().
const char* const kVertex =
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
const char* const kFragment =
    "uniform vec4 tint;\n"
    "uniform float unused;\n"
    "void main() { gl_FragColor = tint; }\n";
// The missing semicolon after ftransform() makes the compile fail; the fragment source below fails
// on a + with no right operand.
const char* const kBrokenVertex = "void main() { gl_Position = ftransform() }\n";
const char* const kBrokenFragment = "void main() { gl_FragColor = vec4(1.0) +; }\n";

GLhandleARB currentProgram() { return glGetHandleARB(GL_PROGRAM_OBJECT_ARB); }

// Counts overlapping matches, because each search resumes one character after the last hit: "aa"
// occurs twice in "aaa". An empty needle would match at every position, so it counts as 0.
std::size_t countOf(const std::string& haystack, const std::string& needle) {
    if (needle.empty()) return 0;
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

class ShaderProgramTest : public ::testing::Test {
protected:
    test::GlTestContext gl{64, 64};
    std::vector<std::pair<std::string, std::string>> boxes;
    std::string debug;

    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        setAutomatedRun(true);  // a real box would wait for a click
        setMessageBoxListener([this](const char* title, const char* text) { boxes.emplace_back(title, text); });
        setDebugOutputListener([this](const char* text) { debug += text; });
    }
    void TearDown() override {
        // Both lambdas capture this, so they must be removed before the fixture is destroyed, or
        // later messages would be written into dead members.
        setMessageBoxListener(nullptr);
        setDebugOutputListener(nullptr);
        glUseProgramObjectARB(0);
    }
};

TEST_F(ShaderProgramTest, CorrectSourcesBuildWithoutMessages) {
    ShaderProgram program;
    EXPECT_FALSE(program.usable());
    EXPECT_TRUE(program.errorText().empty());
    ASSERT_TRUE(program.build(kVertex, kFragment));
    EXPECT_TRUE(program.usable());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(program.errorText().empty());
    program.bind();
    EXPECT_EQ(currentProgram(), program.program());
    EXPECT_TRUE(program.bound());
    program.unbind();
    EXPECT_EQ(currentProgram(), 0u);
    EXPECT_FALSE(program.bound());
}

TEST_F(ShaderProgramTest, FragmentErrorShowsOneBoxAndLeavesAHalfBuiltUsableProgram) {
    ShaderProgram program;
    // Only the fragment stage fails; the vertex stage still links alone, so build() returns true
    // and the compile log stays as the error text.
    EXPECT_TRUE(program.build(kVertex, kBrokenFragment));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Fragment Program");
    EXPECT_FALSE(program.errorText().empty());
    EXPECT_EQ(boxes[0].second, program.errorText());
    // The compile log goes to the debugger output twice.
    EXPECT_GE(countOf(debug, program.errorText() + "\n"), 2u);
    program.bind();
    EXPECT_EQ(currentProgram(), program.program());
}

TEST_F(ShaderProgramTest, VertexErrorShowsTheVertexBox) {
    ShaderProgram program;
    EXPECT_TRUE(program.build(kBrokenVertex, kFragment));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Vertex Program");
    EXPECT_EQ(boxes[0].second, program.errorText());
    EXPECT_FALSE(program.errorText().empty());
}

TEST_F(ShaderProgramTest, BothStagesFailingGiveTwoBoxesAndAnUnusableProgram) {
    ShaderProgram program;
    EXPECT_FALSE(program.build(kBrokenVertex, kBrokenFragment));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, "Vertex Program");
    EXPECT_EQ(boxes[1].first, "Fragment Program");
    EXPECT_FALSE(boxes[0].second.empty());
    EXPECT_FALSE(boxes[1].second.empty());
    EXPECT_FALSE(program.usable());
    // The error text is now the program's own log, replacing the fragment's
    // compile log, and is written out too.
    char log[4096] = {0};
    GLsizei length = 0;
    // The size passed leaves the last byte of the zeroed buffer untouched, and length excludes the
    // terminator, so the string built from both holds just the log.
    glGetInfoLogARB(program.program(), sizeof log - 1, &length, log);
    EXPECT_EQ(program.errorText(), std::string(log, length));
    EXPECT_NE(program.errorText(), boxes[1].second);
    // Searching for the two logs joined together also fixes their order: fragment log first,
    // program log directly after it.
    EXPECT_NE(debug.find(boxes[1].second + "\n" + program.errorText() + "\n"), std::string::npos);
    program.bind();
    EXPECT_EQ(currentProgram(), 0u);
    EXPECT_FALSE(program.bound());
}

TEST_F(ShaderProgramTest, EmptySourceFailsThatStageWithTheErrorTextUnchanged) {
    ShaderProgram program;
    EXPECT_TRUE(program.build("", kFragment));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Vertex Program");
    EXPECT_EQ(boxes[0].second, "");
    EXPECT_TRUE(program.usable());
}

TEST_F(ShaderProgramTest, BindTwiceThenUnbindOnceLeavesNoProgramCurrent) {
    ShaderProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment));
    program.bind();
    program.bind();
    // Binds are not counted: two bind() calls are undone by one unbind().
    program.unbind();
    EXPECT_EQ(currentProgram(), 0u);
    EXPECT_FALSE(program.bound());
}

TEST_F(ShaderProgramTest, UnbindOfANeverBoundProgramLeavesTheCurrentOneAlone) {
    ShaderProgram first, second;
    ASSERT_TRUE(first.build(kVertex, kFragment));
    ASSERT_TRUE(second.build(kVertex, kFragment));
    first.bind();
    second.unbind();
    EXPECT_EQ(currentProgram(), first.program());
    // Binding another program leaves the first marked as bound.
    second.bind();
    // bound() is thus each object's own record and says nothing about which program the driver is
    // using.
    EXPECT_TRUE(first.bound());
    EXPECT_EQ(currentProgram(), second.program());
    second.unbind();
}

TEST_F(ShaderProgramTest, UniformLocations) {
    ShaderProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment));
    EXPECT_GE(program.uniformLocation("tint"), 0);
    EXPECT_EQ(program.uniformLocation("unused"), -1);  // never read, so dropped
    EXPECT_EQ(program.uniformLocation("nowhere"), -1);
    program.bind();
    // OpenGL silently ignores a uniform call for location -1, but a call with no current program
    // is an error, hence the bind() first.
    glUniform1fARB(program.uniformLocation("unused"), 3.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, BoundProgramDrawsWithItsUniforms) {
    RenderTarget target;
    ASSERT_TRUE(target.create({.width = 8, .height = 8, .filter = Filter::Nearest}));
    ShaderProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment));
    target.bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    program.bind();
    glUniform4fARB(program.uniformLocation("tint"), 0.0f, 1.0f, 0.0f, 1.0f);
    // Red here and green in the tint tell the two paths apart: fixed-function drawing would give
    // red, the cleared target 0, 0, 0, 0.
    glColor4f(1, 0, 0, 1);
    drawFullscreenQuad(false);
    program.unbind();
    const auto px = test::readPixelsRgba(4, 4, 1, 1);
    target.unbind();
    EXPECT_EQ(px, (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

TEST_F(ShaderProgramTest, DestroyingABoundProgramMakesNoProgramCurrent) {
    GLhandleARB handle = 0;
    {
        ShaderProgram program;
        ASSERT_TRUE(program.build(kVertex, kFragment));
        program.bind();
        handle = program.program();
        EXPECT_EQ(currentProgram(), handle);
    }
    EXPECT_EQ(currentProgram(), 0u);
    // OpenGL only marks a program for deletion while it is current, so the handle would still be
    // valid here if the destructor had not also made it non-current.
    EXPECT_EQ(glIsProgram(handle), GL_FALSE);
}

TEST_F(ShaderProgramTest, DeleteProgramKeepsTheFlags) {
    ShaderProgram program;
    ASSERT_TRUE(program.build(kVertex, kFragment));
    const GLhandleARB handle = program.program();
    program.deleteProgram();
    EXPECT_EQ(glIsProgram(handle), GL_FALSE);
    // usable() keeps the outcome of build() and does not tell whether the handle is still alive.
    EXPECT_TRUE(program.usable());
    EXPECT_EQ(program.uniformLocation("tint"), -1);
}

}  // namespace
}  // namespace kelm
