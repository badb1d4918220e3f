// Layers that keep something made from a data file take the file again: the
// underwater ball from its mesh (its cache written anew), the logo's paths
// from their line images. Each is held against the same layer loaded afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "layers/layer_under_water.h"
#include "layers/layer_vexlor_logo.h"
#include "platform/png_writer.h"
#include "reload/texture_files.h"
#include "render/texture_manager.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

// Two faces, and then a whole cube.
const char* const kBox =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vn 0 0 -1\nvn 0 0 1\nvt 0 0\nvt 1 1\ng ball\nf 1/1/1 2/2/1 3/2/1 4/1/1\nf 5/1/2 6/2/2 7/2/2 8/1/2\n";
const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vn 0 0 -1\nvn 0 0 1\nvn -1 0 0\nvn 1 0 0\nvn 0 -1 0\nvn 0 1 0\nvt 0 0\nvt 1 1\n"
    "g ball\nf 1/1/1 4/2/1 3/2/1 2/1/1\nf 5/1/2 6/2/2 7/2/2 8/1/2\nf 1/1/3 5/2/3 8/2/3 4/1/3\n"
    "f 2/1/4 3/2/4 7/2/4 6/1/4\nf 1/1/5 2/2/5 6/2/5 5/1/5\nf 4/1/6 8/2/6 7/2/6 3/1/6\n";

std::vector<MeshVector> ballCorners(const Layer_UnderWater& layer) {
    std::vector<MeshVector> all;
    for (const MeshBatch& b : layer.ball().batches) all.insert(all.end(), b.positions.begin(), b.positions.end());
    return all;
}

struct LayerReloadGl : ::testing::Test {
    test::GlTestContext context{64, 64};
    test::ScopedWorkDir dir;
    ControllerSet controllers;
};

TEST_F(LayerReloadGl, TheBallTakesItsMeshAgainAndItsCacheIsWrittenAnew) {
    ASSERT_TRUE(context.ok());
    dir.write("data/waterball.obj", kBox);
    TextureManager textures;
    Layer_UnderWater water;
    water.load(textures, controllers);
    const std::vector<MeshVector> box = ballCorners(water);
    ASSERT_EQ(box.size(), 12u);
    const std::string boxCache = dir.read("data/waterball.mesh");

    dir.write("data/waterball.obj", kCube);
    EXPECT_TRUE(water.slowToReload("data/waterball.obj"));
    ReloadOutcome o = water.reloadDataFile("data/waterball.obj", textures);
    EXPECT_EQ(o.kind, ReloadOutcome::Kind::Reloaded);
    EXPECT_EQ(o.line, "under_water shows data/waterball.obj as it is now");
    EXPECT_EQ(o.wrote, (std::vector<std::string>{"data/waterball.mesh"}));
    EXPECT_NE(dir.read("data/waterball.mesh"), boxCache);
    {
        // A fresh start reads the new cache: the same ball.
        TextureManager freshTextures;
        Layer_UnderWater fresh;
        fresh.load(freshTextures, controllers);
        EXPECT_EQ(ballCorners(water), ballCorners(fresh));
        EXPECT_EQ(ballCorners(water).size(), 36u);
    }

    // A mesh without faces keeps the ball.
    dir.write("data/waterball.obj", "v 0 0 0\n");
    o = water.reloadDataFile("data/waterball.obj", textures);
    EXPECT_EQ(o.kind, ReloadOutcome::Kind::Failed);
    EXPECT_EQ(o.line, "data/waterball.obj: holds no faces; under_water keeps the ball it had");
    EXPECT_EQ(ballCorners(water).size(), 36u);

    // The box's cache put in place is read as it lies.
    dir.write("data/waterball.mesh", boxCache);
    o = water.reloadDataFile("data/waterball.mesh", textures);
    EXPECT_EQ(o.line, "under_water shows data/waterball.mesh as it is now");
    EXPECT_TRUE(o.wrote.empty());
    EXPECT_EQ(ballCorners(water), box);
}

// A line image with one horizontal line at level 255 from x0, n pixels long.
void writeLines(const std::string& name, int x0, int n) {
    constexpr int kWidth = 1024, kHeight = 256;
    std::vector<std::uint8_t> px(std::size_t(kWidth) * kHeight * 4, 0);
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    for (int x = x0; x < x0 + n; ++x) px[(std::size_t(100) * kWidth + x) * 4] = 255;
    ASSERT_TRUE(writePng("data/" + name, kWidth, kHeight, 4, px.data()));
}

std::vector<std::uint32_t> pathLengths(const Layer_VexlorLogo& logo) {
    std::vector<std::uint32_t> steps;
    for (const LogoPath& p : logo.paths()) steps.push_back(p.stepCount);
    return steps;
}

TEST_F(LayerReloadGl, TheLogosPathsFollowTheirLineImages) {
    ASSERT_TRUE(context.ok());
    writeLines("vexlor-logo-lines2.png", 100, 50);
    writeLines("vexlor-logo-lines-main.png", 50, 200);
    TextureManager textures;
    Layer_VexlorLogo logo;
    logo.load(textures, controllers);
    const std::vector<std::uint32_t> before = pathLengths(logo);

    writeLines("vexlor-logo-lines-main.png", 50, 700);
    TextureFiles images(textures);
    EXPECT_EQ(images.reloadDataFile("data/vexlor-logo-lines-main.png", textures).kind,
              ReloadOutcome::Kind::Reloaded);
    EXPECT_EQ(logo.reloadDataFile("data/vexlor-logo-lines-main.png", textures).kind, ReloadOutcome::Kind::Reloaded);
    EXPECT_NE(pathLengths(logo), before);
    TextureManager freshTextures;
    Layer_VexlorLogo fresh;
    fresh.load(freshTextures, controllers);
    EXPECT_EQ(pathLengths(logo), pathLengths(fresh));
}

}  // namespace
}  // namespace kelm
