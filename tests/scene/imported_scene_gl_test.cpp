// A cube exported with a plain material and no texture (OBJ's "Kd 1 1 1", the
// default of glTF too), imported with the real kelm-assets and drawn by the
// scene renderer: its front face is lit, by the lighting rule worked out here
// for the centre of the picture. The renderer's fallback for a missing colour
// texture may be the clear one (whichever of the two built-ins is asked for
// first serves both), so a surface must come with its own texture to show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/render_target.h"
#include "render/texture_manager.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

constexpr int kSize = 64;
const float kAmbient[3] = {0.2f, 0.2f, 0.2f};
const float kBlack[3] = {0, 0, 0};
constexpr float kLightColour = 0.5f;

// A cube of side 2 about the origin, each face with its own normal.
void writeCube(const std::string& kd) {
    std::ofstream("cube.mtl") << "newmtl plain\nKd " << kd << "\nKs 0 0 0\n";
    std::ofstream("cube.obj") << "mtllib cube.mtl\n"
                                 "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                                 "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                                 "vn 0 0 1\nvn 0 0 -1\nvn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\n"
                                 "usemtl plain\n"
                                 "f 5//1 6//1 7//1 8//1\nf 2//2 1//2 4//2 3//2\nf 6//3 2//3 3//3 7//3\n"
                                 "f 1//4 5//4 8//4 4//4\nf 8//5 7//5 3//5 4//5\nf 1//6 2//6 6//6 5//6\n";
}

// The lit level at the picture's centre: the importer's framing camera (no
// camera in the source) stands in front of the bounds' centre, raised by 0.3
// of their radius, at radius / sin(20 degrees), looking at the centre; the
// centre's ray meets the front face z = 1, lit by a light at the eye.
float centreLevel(float diffuse) {
    const double r = std::sqrt(3.0), distance = r / std::sin(20.0 * M_PI / 180.0), rise = 0.3 * r;
    const double t = (distance - 1.0) / distance;  // along the eye's ray to z = 1
    const double py = rise * (1.0 - t);
    const double ly = rise - py, lz = distance - 1.0;
    const double d = lz / std::sqrt(ly * ly + lz * lz);
    return float((kAmbient[0] + d * kLightColour) * diffuse);
}

class ImportedSceneGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        target.create({.width = kSize, .height = kSize, .filter = Filter::Nearest});
        initSceneShader();
    }
    void TearDown() override { releaseSceneShader(); }

    test::GlTestContext context{kSize, kSize};
    test::ScopedWorkDir dir;
    TextureManager textures;
    RenderTarget target;
};

TEST_F(ImportedSceneGl, AnUntexturedCubeIsDrawnLitInItsColour) {
    const std::string assets = test::binaryPath("bin/kelm-assets");
    if (!std::filesystem::exists(assets)) GTEST_SKIP() << "not built yet: " << assets;
    // An earlier layer's object without a light map asked for the clear texture first.
    textures.clearTexture();
    const struct Row {
        const char* kd;
        float colour[3];
    } rows[] = {{"1 1 1", {1, 1, 1}}, {"0.5 1 0.25", {0.5f, 1.0f, 0.25f}}};
    int pass = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kd);
        writeCube(row.kd);
        const std::string out = "data/cube" + std::to_string(pass++) + ".kelm";
        ASSERT_EQ(std::system((assets + " import-scene cube.obj " + out + " 2>/dev/null >/dev/null").c_str()), 0);
        Scene scene = readScene(out);
        ASSERT_NE(scene.root(), nullptr);
        ASSERT_TRUE(uploadSceneObjects(scene.root(), textures));

        target.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The source has no lights: light 0 at the eye, light 1 dark.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const float atEye[4] = {0, 0, 0, 1}, colour[4] = {kLightColour, kLightColour, kLightColour, 1.0f},
                    none[4] = {0, 0, 0, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, atEye);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, none);
        applySceneSettings(kAmbient, 1.0f, 0.0f, 0.0f, kBlack, 10000.0f, 1e6f);
        drawScene(scene, 0.0f, false);
        const std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kSize, kSize);
        target.unbind();
        const std::uint8_t* centre = &px[(std::size_t(kSize / 2) * kSize + kSize / 2) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(double(centre[c]), std::round(centreLevel(row.colour[c]) * 255.0), 3.0) << "channel " << c;
        // Around the cube, nothing.
        EXPECT_EQ(px[0] + px[1] + px[2], 0);
    }
}

}  // namespace
}  // namespace kelm
