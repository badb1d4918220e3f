// A layer's warm-up draws but leaves nothing behind: two layers made alike,
// one warmed up and one not, draw the same pictures afterwards (first without
// an update, as a paused demo draws, then over a few frames), and the shared
// random sequence stands where it stood.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "anim/controller_set.h"
#include "app/layer_base.h"
#include "app/schedule.h"
#include "layers/demo_random.h"
#include "layers/layer_anim_logo_particle_effect.h"
#include "layers/layer_fullscreen_image.h"
#include "layers/layer_intro_scene.h"
#include "layers/layer_noise.h"
#include "layers/layer_pp.h"
#include "layers/layer_star_background.h"
#include "layers/layer_statues.h"
#include "layers/layer_swoosh.h"
#include "layers/layer_under_water.h"
#include "layers/layer_vexlor_logo.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "scene/layer_scene_player.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"
#include "tests/layers/effect_test_images.h"
#include "tests/scene/test_scenes.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::setController;
using Pixels = std::vector<std::uint8_t>;

constexpr int kW = 160, kH = 90;
constexpr unsigned kRandomState = 777u;

// A layer, loaded, and the entry it is warmed up for.
struct Made {
    std::unique_ptr<Layer_Base> layer;
    std::unique_ptr<Layer_Base> inner;  // a scene player's inner layer
};

struct WarmUpCase {
    const char* name;
    std::function<Made()> make;
    ScheduleEntry entry;  // its layer is filled in
    int drawsPerFrame;    // the post-processor draws twice a frame
    bool wideView;        // a view of the particle field's 800 units instead of the unit square
};

class WarmUp : public testing::TestWithParam<WarmUpCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl->ok());
        test::writeFlatTga("rausch.tga", 32, 32, 90);
        test::writeFlatTga("rausch2.tga", 32, 32, 60);
        test::writeFlatJpeg("swoosh.jpg", 64, 64, 200);
        std::vector<std::uint8_t> ramp(256 * 4 * 3);
        for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::uint8_t((i / 3) % 256);
        test::writeJpeg("noise.jpg", 256, 4, ramp);
        test::writeFlatJpeg("partikel-center.jpg", 16, 16, 255);
        test::writeFlatPng("overlay.png", 32, 32, 250, 120, 20, 200);
        for (const char* scene : {"statues", "logo2"}) {
            const std::vector<std::uint8_t> bytes = encodeScene(test::scenes::redQuadOnTheLeft(scene));
            dir.write(std::string("data/") + scene + ".kelm", std::string(bytes.begin(), bytes.end()));
        }
        dir.write("data/waterball.obj",
                  "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nvn 0 0 -1\nvt 0 0\nvt 1 1\n"
                  "g ball\nf 1/1/1 2/2/1 3/2/1 4/1/1\n");
        for (auto [name, value] : {std::pair{"starfield-transparency", 0.6f}, {"background swoosh", 0.4f},
                                   {"noise", 0.7f}, {"Zquintrel-Fade Out", 0.3f}, {"Overlay: Fade Out", 0.2f},
                                   {"Postprocessor: blur factor", 0.2f}, {"Postprocessor: brightness", 0.03f},
                                   {"vexlor-logo", 0.6f}, {"vexlor-lensflar pos", 0.5f},
                                   {"vexlor-overlay alpha", 0.5f}, {"vexlor-blurglow", 0.4f}})
            setController(controllers, name, value);
        ASSERT_TRUE(screen.create({.width = kW, .height = kH}));
        RenderTarget::setScreenTarget(&screen);
        glViewport(0, 0, kW, kH);
    }
    void TearDown() override {
        RenderTarget::setScreenTarget(nullptr);
        releaseSceneShader();
    }

    // Draws one frame of `layer` into the screen target and reads it back;
    // with `time` negative the layer is not updated (a paused frame).
    Pixels frame(Layer_Base& layer, const ScheduleEntry& entry, float time, int draws, bool wide) {
        screen.bind();
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < draws; ++i) {
            if (time >= 0.0f) layer.update(makeFrameTime(entry, time, 1.0f / 50.0f));
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            if (wide) glOrtho(-450.0, 450.0, -253.0, 253.0, -1000.0, 1000.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glPushMatrix();
            layer.draw();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
        // The post-processor's second draw ends on the window: read what it shows.
        Pixels px = test::readPixelsRgba(0, 0, kW, kH);
        screen.unbind();
        return px;
    }

    // The pictures of a paused frame, then of three frames a fifth of a second apart.
    std::vector<Pixels> pictures(Layer_Base& layer, const ScheduleEntry& entry, int draws, bool wide) {
        std::vector<Pixels> out;
        out.push_back(frame(layer, entry, -1.0f, draws, wide));
        for (int i = 1; i <= 3; ++i)
            out.push_back(frame(layer, entry, static_cast<float>(entry.startMs) / 1000.0f + 0.2f * static_cast<float>(i), draws, wide));
        return out;
    }

    test::ScopedWorkDir dir;
    std::unique_ptr<test::GlTestContext> gl = std::make_unique<test::GlTestContext>(kW, kH);
    TextureManager textures;
    ControllerSet controllers;
    RenderTarget screen;
};

TEST_P(WarmUp, LeavesTheLayerAndTheSharedStateAsTheyWere) {
    const WarmUpCase& c = GetParam();
    Made warmed = c.make();
    Made cold = c.make();
    ASSERT_TRUE(warmed.layer->load(textures, controllers));
    ASSERT_TRUE(cold.layer->load(textures, controllers));
    ScheduleEntry entry = c.entry;

    setDemoRandState(kRandomState);
    // Well after the entry's start, so that a local time left behind shows.
    const FrameTime warmTime = makeFrameTime(entry, static_cast<float>(entry.startMs) / 1000.0f + 6.5f, 1.0f / 60.0f);
    screen.bind();
    for (int i = 0; i < c.drawsPerFrame; ++i) warmed.layer->warmUp(warmTime);
    screen.unbind();
    EXPECT_EQ(demoRandState(), kRandomState);

    entry.layer = warmed.layer.get();
    const std::vector<Pixels> afterWarmUp = pictures(*warmed.layer, entry, c.drawsPerFrame, c.wideView);
    const unsigned randomAfterWarmed = demoRandState();

    setDemoRandState(kRandomState);
    entry.layer = cold.layer.get();
    const std::vector<Pixels> withoutWarmUp = pictures(*cold.layer, entry, c.drawsPerFrame, c.wideView);
    for (std::size_t i = 0; i < afterWarmUp.size(); ++i)
        EXPECT_TRUE(afterWarmUp[i] == withoutWarmUp[i]) << "picture " << i << (i == 0 ? " (paused)" : "");
    EXPECT_EQ(randomAfterWarmed, demoRandState());
}

template <class L, class... Args>
std::function<Made()> plain(Args... args) {
    return [=] { return Made{std::make_unique<L>(args...), nullptr}; };
}

Made scenePlayerWithParticles() {
    Made m;
    m.inner = std::make_unique<Layer_AnimLogoParticleEffect>();
    // No settings file: no scene, so what it draws is its inner layer's.
    m.layer = std::make_unique<Layer_ScenePlayer>("LOGO", m.inner.get());
    return m;
}

ScheduleEntry entryAt(std::uint32_t slot, std::uint32_t startMs, std::uint32_t endMs) {
    return ScheduleEntry{nullptr, slot, startMs, endMs};
}

INSTANTIATE_TEST_SUITE_P(
    Layers, WarmUp,
    testing::Values(WarmUpCase{"Stars", plain<Layer_StarBackground>(), entryAt(1, 0, 103849), 1, false},
                    WarmUpCase{"Swoosh", plain<Layer_Swoosh>(), entryAt(7, 89651, 103849), 1, false},
                    WarmUpCase{"Noise", plain<Layer_Noise>(), entryAt(9, 89651, 106849), 1, false},
                    WarmUpCase{"Particles", plain<Layer_AnimLogoParticleEffect>(), entryAt(7, 51254, 89651), 1, true},
                    WarmUpCase{"FadingImage",
                               plain<Layer_FullscreenImage>("overlay.png", 0.8f, 2000u, 0u, GLenum(GL_SRC_ALPHA),
                                                            GLenum(GL_ONE_MINUS_SRC_ALPHA)),
                               entryAt(11, 51254, 52856), 1, false},
                    WarmUpCase{"UnderWater", plain<Layer_UnderWater>(), entryAt(9, 133500, 144000), 1, false},
                    WarmUpCase{"Statues", plain<Layer_Statues>(), entryAt(10, 134445, 166091), 1, false},
                    WarmUpCase{"IntroScene", plain<Layer_IntroScene>(), entryAt(4, 26005, 51254), 1, false},
                    WarmUpCase{"VexlorLogo", plain<Layer_VexlorLogo>(), entryAt(6, 0, 40000), 1, false},
                    WarmUpCase{"ScenePlayerAndItsInnerLayer", scenePlayerWithParticles, entryAt(7, 51254, 89651), 1,
                               true},
                    WarmUpCase{"PostProcessor", plain<Layer_PP>(kW, kH), entryAt(0, 0, 240000), 2, false}),
    [](const testing::TestParamInfo<WarmUpCase>& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace kelm
