// Mesh models in a real context: buffers per group, material textures with
// their suffixes and defaults, and drawing.
#include "scene/mesh_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/png_writer.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "scene/mesh_obj.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// Size in bytes as GL reports it; -1 is left if the query writes nothing. The array buffer binding
// is 0 afterwards, whatever the caller had bound.
GLint bufferSize(GLuint buffer) {
    GLint size = -1;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return size;
}

// A 4 x 4 image of three channels with one value throughout. A failed assertion ends this helper
// but not the test that called it.
void writeImage(const std::string& path, std::uint8_t value) {
    const std::vector<std::uint8_t> px(4 * 4 * 3, value);
    ASSERT_TRUE(writePng(path, 4, 4, 3, px.data()));
}

class MeshModelTest : public testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no GL call runs without a
    // context.
    void SetUp() override { ASSERT_TRUE(gl.ok()); }

    // Members are destroyed in reverse order: the textures go while the GL context still exists,
    // and the work directory goes last.
    test::ScopedWorkDir dir;
    test::GlTestContext gl{64, 64};
    TextureManager textures;
};

TEST_F(MeshModelTest, OneBatchPerGroupWithBuffersSizedByCorners) {
    Mesh mesh = parseObjText(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.25 0.5\nvn 0 0 1\n"
        "g quad\nusemtl stone\nf 1/1/1 2/1/1 3/1/1 4/1/1\n"
        "g tri\nusemtl nowhere\nf 1/1/1 2/1/1 3/1/1\nf 1 2\n");
    mesh.materials = parseMtlText("newmtl stone\nKa 0.1 0.2 0.3\nKd 0.4 0.5 0.6\nKs 0.7 0.8 0.9\nmap_Kd rock.png\n");
    writeImage("data/rock.png", 200);
    writeImage("data/rock.png_norm", 100);

    MeshModel model;
    buildMeshModel(model, textures, mesh);
    ASSERT_EQ(model.batches.size(), 2u);
    const MeshBatch& quad = model.batches[0];
    const MeshBatch& tri = model.batches[1];
    // The quad is split into two triangles, so it has six corners. In the other group the
    // two-corner face gives no triangle, which leaves three.
    EXPECT_EQ(quad.positions.size(), 6u);
    EXPECT_EQ(tri.positions.size(), 3u);
    // Three floats per corner make 12 bytes, so 72 in all. Texcoords keep just u and v, 8 bytes
    // per corner, so 48 for the quad and 24 for the triangle.
    EXPECT_EQ(bufferSize(quad.positionBuffer), 6 * 12);
    EXPECT_EQ(bufferSize(quad.normalBuffer), 6 * 12);
    EXPECT_EQ(bufferSize(quad.texcoordBuffer), 6 * 8);
    EXPECT_EQ(bufferSize(tri.texcoordBuffer), 3 * 8);
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0);

    // The texcoord buffer holds u, v of each corner.
    std::vector<float> uv(12, -1.0f);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, quad.texcoordBuffer);
    // 48 bytes are six corners of two floats. The vector starts at -1, so an element that was not
    // filled would fail the checks below.
    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, 48, uv.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(uv[2 * i], 0.25f);
        EXPECT_FLOAT_EQ(uv[2 * i + 1], 0.5f);
    }

    // The material's three colour values get an alpha of 1.
    EXPECT_EQ(quad.ambient, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(quad.diffuse, (std::array<float, 4>{0.4f, 0.5f, 0.6f, 1.0f}));
    EXPECT_EQ(quad.specular, (std::array<float, 4>{0.7f, 0.8f, 0.9f, 1.0f}));
    // The suffix goes after the whole name; maps that are missing fall back.
    ASSERT_NE(quad.colourTexture, nullptr);
    EXPECT_NE(quad.colourTexture, textures.whiteTexture());
    // Asking again with the same name and options has to give the same texture, so comparing
    // pointers shows which image the batch uses.
    EXPECT_EQ(quad.colourTexture, textures.getTexture("rock.png", {.mipmaps = true}));
    EXPECT_EQ(quad.normalMap, textures.getTexture("rock.png_norm", {.mipmaps = true}));
    // Just the colour image and the _norm image were written, so these two maps get the clear
    // texture. A missing colour map gets the white one instead.
    EXPECT_EQ(quad.specularMap, textures.clearTexture());
    EXPECT_EQ(quad.occlusionMap, textures.clearTexture());
    // No material of that name: the defaults.
    EXPECT_EQ(tri.colourTexture, textures.whiteTexture());
    EXPECT_EQ(tri.normalMap, textures.clearTexture());
}

TEST_F(MeshModelTest, DrawsEachBatchAsTrianglesAndResetsTheArrays) {
    // A quad over the left half of the clip space and a triangle in the top right.
    const Mesh mesh = parseObjText(
        "v -1 -1 0\nv 0 -1 0\nv 0 1 0\nv -1 1 0\nv 0.5 0.5 0\nv 1 0.5 0\nv 1 1 0\n"
        "g left\nf 1 2 3 4\ng corner\nf 5 6 7\n");
    MeshModel model;
    buildMeshModel(model, textures, mesh);
    ASSERT_EQ(model.batches.size(), 2u);

    RenderTarget target;
    ASSERT_TRUE(target.create({.width = 64, .height = 64, .filter = Filter::Nearest}));
    target.bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With both matrices at identity the vertex coordinates are clip coordinates, so the quad
    // covers pixel columns 0 to 31 of 64.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Without texturing the current colour reaches the pixels unchanged, and a covered pixel reads
    // exactly 255 in red.
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 0.0f, 0.0f);
    drawMeshBatch(model, 0, true);
    // An index past the two batches has to be ignored; the GL error check at the end covers this
    // call too.
    drawMeshBatch(model, 7, true);  // no such batch: nothing
    std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, 64, 64);
    // Four bytes per pixel, 64 pixels per row: (10, 32) is at (32 * 64 + 10) * 4 = 8232, where its
    // red byte lies.
    auto red = [&](int x, int y) { return px[(std::size_t(y) * 64 + x) * 4]; };
    // The centre of column 10 is at 10.5 / 32 - 1, about -0.67, so it lies in the left quad. Pixel
    // (54, 10) is at about (0.70, -0.67), which neither shape covers.
    EXPECT_EQ(red(10, 32), 255);
    EXPECT_EQ(red(54, 58), 0);
    EXPECT_EQ(red(54, 10), 0);

    // Wipes the red of the single-batch draw, so what is read next comes from drawing the whole
    // model.
    glClear(GL_COLOR_BUFFER_BIT);
    drawMeshModel(model, true);
    px = test::readPixelsRgba(0, 0, 64, 64);
    EXPECT_EQ(red(10, 32), 255);
    EXPECT_EQ(red(60, 60), 255);
    EXPECT_EQ(red(54, 10), 0);
    target.unbind();

    // A client array left enabled would be read by the next draw call of unrelated code, and a
    // buffer left bound would change what its array pointers mean.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshModelTest, EmptyModelDrawsNothing) {
    MeshModel model;
    // A mesh without groups gives a model without batches. Building and drawing it must both leave
    // no GL error behind.
    buildMeshModel(model, textures, Mesh{});
    EXPECT_TRUE(model.batches.empty());
    drawMeshModel(model, false);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelm
