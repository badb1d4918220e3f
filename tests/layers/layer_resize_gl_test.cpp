// A windowed run's window resized: the layers that made something for the
// window's size make it again for the new one.
#include <gtest/gtest.h>

#include "anim/controller_set.h"
#include "layers/layer_pp.h"
#include "layers/layer_under_water.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

TEST(LayerResize, ThePostprocessorsScreenTargetIsMadeAgainAtTheNewSize) {
    test::GlTestContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    test::ScopedWorkDir dir;
    TextureManager textures;
    ControllerSet controllers;
    Layer_PP pp(320, 180);
    pp.resized(400, 225);  // before loading: only the size it will make
    ASSERT_TRUE(pp.load(textures, controllers));
    EXPECT_EQ(pp.screenTarget().width(), 400);
    EXPECT_EQ(pp.screenTarget().height(), 225);

    pp.resized(640, 360);
    EXPECT_EQ(pp.screenTarget().width(), 640);
    EXPECT_EQ(pp.screenTarget().height(), 360);
    EXPECT_EQ(RenderTarget::screenTarget(), &pp.screenTarget()) << "still the screen target";
    // Its far corner can be drawn into and read back.
    pp.screenTarget().bind();
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto corner = test::readPixelsRgba(639, 359, 1, 1);
    pp.screenTarget().unbind();
    EXPECT_EQ(corner[1], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const GLuint framebuffer = pp.screenTarget().framebuffer();
    pp.resized(640, 360);
    EXPECT_EQ(pp.screenTarget().framebuffer(), framebuffer) << "the same size makes nothing again";
    RenderTarget::setScreenTarget(nullptr);
}

TEST(LayerResize, TheUnderwaterSurfaceLooksUpByTheNewWindowSize) {
    test::GlTestContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    test::ScopedWorkDir dir;
    dir.write("data/waterball.obj",
              "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nvn 0 0 -1\nvt 0 0\nvt 1 1\ng ball\nf 1/1/1 2/2/1 3/2/1\n");
    TextureManager textures;
    ControllerSet controllers;
    glViewport(0, 0, 320, 180);
    Layer_UnderWater layer;
    ASSERT_TRUE(layer.load(textures, controllers));
    auto screenRes = [&] {
        GLfloat v[2] = {0, 0};
        glGetUniformfvARB(layer.surfaceProgram().program(), layer.surfaceProgram().uniformLocation("screen_res"), v);
        return std::pair{v[0], v[1]};
    };
    EXPECT_EQ(screenRes(), (std::pair{320.0f, 180.0f}));
    // An 800 x 600 window: its 16:9 viewport 800 x 449 at y 75.
    glViewport(0, 75, 800, 449);
    layer.resized(800, 600);
    EXPECT_EQ(screenRes(), (std::pair{800.0f, 599.0f})) << "the viewport's width, its height with both bars";
}

}  // namespace
}  // namespace kelm
