// Texture creation in a real context: what OpenGL receives and the state left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "render/texture.h"
#include "tests/support/case_name.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

// Calls a texture class's create, bind, unbind and destroy in a live OpenGL context and reads the
// outcome back from OpenGL itself. The fixture owns the context, and its SetUp stops a test before
// its body when there is none. A test makes numbered bytes with pattern, hands them to create,
// then queries bindings, parameters, level sizes or the stored image. The query helpers work on
// the texture bound at that moment, so binding comes before them.
class TextureCreateTest : public ::testing::Test {
protected:
    test::GlTestContext gl;
    void SetUp() override { ASSERT_TRUE(gl.ok()); }
};

// Reads from whatever is bound to GL_TEXTURE_2D, so the caller binds the texture first. The value
// stays 0 if OpenGL rejects the query.
GLint texParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Also reads the bound texture. A level that was not defined reports width 0, which is how a test
// sees that there is no mipmap chain.
GLint levelParameter(GLint level, GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

// Reads level 0 back in the given format. The 64 spare bytes take up an answer somewhat longer
// than size, and resize cuts them off again. The texture stays bound and the pack alignment stays
// 1 afterwards.
std::vector<std::uint8_t> textureBytes(GLuint texture, GLenum format, std::size_t size) {
    std::vector<std::uint8_t> out(size + 64, 0xEE);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default alignment of 4 would pad rows: 3 RGB pixels are 9 bytes, but the next row would
    // start at byte 12 and the comparison would fail.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    out.resize(size);
    return out;
}

// Neighbouring bytes differ by 13 modulo 256 (7, 20, 33, ... 254, 11), and because 13 is odd no
// value repeats within 256 bytes. A shifted or swapped row therefore shows up.
std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(7 + i * 13);
    return bytes;
}

TEST_F(TextureCreateTest, NoDataCreatesNothing) {
    Texture texture;
    // The last argument asks for a pixel copy, so the empty pixels() below shows that a null
    // source leaves no copy either.
    EXPECT_FALSE(texture.create(nullptr, 4, 4, GL_RGB, false, GL_REPEAT, GL_REPEAT, GL_LINEAR, true));
    EXPECT_EQ(texture.textureName(), 0u);
    EXPECT_TRUE(texture.pixels().empty());
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
}

TEST_F(TextureCreateTest, LeavesTextureBoundAndTexturingDisabled) {
    const auto bytes = pattern(4 * 4 * 4);
    // Texturing starts off in a new context, so it is turned on here; otherwise the check after
    // create would pass without create doing anything.
    glEnable(GL_TEXTURE_2D);
    Texture texture;
    ASSERT_TRUE(texture.create(bytes.data(), 4, 4, GL_RGBA, false, GL_REPEAT, GL_REPEAT, GL_LINEAR, false));
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture.textureName());
    EXPECT_EQ(texture.width(), 4u);
    EXPECT_EQ(texture.height(), 4u);
    EXPECT_EQ(texture.format(), static_cast<GLenum>(GL_RGBA));
}

// Odd widths make rows that are not 4-byte aligned; OpenGL must get exactly the
// bytes given, row after row, the first row at t = 0.
struct UploadCase {
    // Used for the upload and for reading back, so the bytes are compared without a change of
    // channel order.
    GLenum format;
    std::uint32_t width, height;
    std::size_t bytesPerPixel;
    // The two BGR orders expect one byte per pixel: 5 x 3 in GL_BGR keeps the first 15 of 45
    // bytes, while 3 x 5 in GL_RGB keeps all 45.
    std::size_t keptBytes;  // size of the pixel copy
};

// GoogleTest finds this by argument type when it prints a parameter. std::dec is needed after the
// format, or the sizes would come out in hexadecimal too.
void PrintTo(const UploadCase& c, std::ostream* os) {
    *os << "format 0x" << std::hex << c.format << std::dec << ", " << c.width << " x " << c.height;
}

class TextureUploadTest : public TextureCreateTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(TextureUploadTest, OpenGlReceivesTheBytesAsGivenAndTheCopyHasTheDocumentedSize) {
    const UploadCase c = GetParam();
    const std::size_t size = std::size_t(c.width) * c.height * c.bytesPerPixel;
    const auto bytes = pattern(size);
    Texture texture;
    ASSERT_TRUE(texture.create(bytes.data(), c.width, c.height, c.format, false, GL_CLAMP_TO_EDGE, GL_REPEAT,
                               GL_NEAREST, true));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(textureBytes(texture.textureName(), c.format, size), bytes);
    // Has to be an ASSERT: std::equal below walks the whole copy and would run past the end of
    // bytes if the copy were longer.
    ASSERT_EQ(texture.pixels().size(), c.keptBytes);
    EXPECT_TRUE(std::equal(texture.pixels().begin(), texture.pixels().end(), bytes.begin()));
}

// Test names within a suite must be unique; here the format alone tells the four cases apart.
INSTANTIATE_TEST_SUITE_P(Formats, TextureUploadTest,
                         ::testing::Values(UploadCase{GL_RGB, 3, 5, 3, 3 * 5 * 3},
                                           UploadCase{GL_RGBA, 3, 2, 4, 3 * 2 * 4},
                                           UploadCase{GL_BGR, 5, 3, 3, 5 * 3},
                                           UploadCase{GL_BGRA, 2, 2, 4, 2 * 2}),
                         [](const auto& i) {
                             const UploadCase& c = i.param;
                             const char* format = c.format == GL_RGB    ? "Rgb"
                                                  : c.format == GL_RGBA ? "Rgba"
                                                  : c.format == GL_BGR  ? "Bgr"
                                                                        : "Bgra";
                             return test::caseName(format, c.width, "x", c.height);
                         });

TEST_F(TextureCreateTest, WithoutMipmapsUsesTheFilterAndWrapModesGiven) {
    const auto bytes = pattern(8 * 8 * 3);
    Texture texture;
    ASSERT_TRUE(texture.create(bytes.data(), 8, 8, GL_RGB, false, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_NEAREST, false));
    glBindTexture(GL_TEXTURE_2D, texture.textureName());
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    // Width 0 at level 1 means that no second level was made.
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0);
    EXPECT_TRUE(texture.pixels().empty());
}

// GL_NEAREST is passed on purpose, so that the linear filters found afterwards cannot come from
// the argument. The sizes run 8 x 4, 4 x 2, 2 x 1, 1 x 1, which makes level 3 the last one.
TEST_F(TextureCreateTest, WithMipmapsBuildsTheChainAndIgnoresTheFilter) {
    const auto bytes = pattern(8 * 4 * 4);
    Texture texture;
    ASSERT_TRUE(texture.create(bytes.data(), 8, 4, GL_RGBA, true, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_NEAREST, false));
    glBindTexture(GL_TEXTURE_2D, texture.textureName());
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(levelParameter(3, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(textureBytes(texture.textureName(), GL_RGBA, bytes.size()), bytes);
}

TEST_F(TextureCreateTest, BindEnablesAndUnbindKeepsTexturingEnabled) {
    const auto bytes = pattern(2 * 2 * 3);
    Texture texture;
    ASSERT_TRUE(texture.create(bytes.data(), 2, 2, GL_RGB, false, GL_REPEAT, GL_REPEAT, GL_LINEAR, false));
    // create leaves its texture bound, so the binding is cleared first; what is found below is
    // then the work of bind.
    glBindTexture(GL_TEXTURE_2D, 0);

    texture.bind();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture.textureName());
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);

    texture.unbind();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);
}

// The OpenGL name is copied before destroy, because it is needed afterwards to ask whether the
// texture still exists.
TEST_F(TextureCreateTest, DestroyDeletesTheTextureAndThePixelCopy) {
    const auto bytes = pattern(2 * 2 * 4);
    Texture texture;
    ASSERT_TRUE(texture.create(bytes.data(), 2, 2, GL_RGBA, false, GL_REPEAT, GL_REPEAT, GL_LINEAR, true));
    const GLuint name = texture.textureName();
    texture.destroy();
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_TRUE(texture.pixels().empty());
    texture.destroy();  // a second destroy finds nothing to delete
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelm
