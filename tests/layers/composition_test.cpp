// The demo's score: which layers load, in which order and with what, and what
// every frame draws slot by slot. The expectations are the composition's
// tables worked through by hand: what a viewer sees at each moment, not the
// tables copied.
#include "layers/composition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/demo.h"
#include "layers/layer_anim_logo_particle_effect.h"
#include "layers/layer_fullscreen_image.h"
#include "layers/layer_intro_scene.h"
#include "layers/layer_noise.h"
#include "layers/layer_pp.h"
#include "layers/layer_star_background.h"
#include "layers/layer_statues.h"
#include "layers/layer_swoosh.h"
#include "layers/layer_tumblewick.h"
#include "layers/layer_under_water.h"
#include "layers/layer_vexlor_logo.h"
#include "scene/layer_scene_player.h"

namespace kelm {
namespace {

std::string nameOf(const Demo& demo, const Layer_Base* layer) {
    for (const LayerEntry& entry : demo.layers())
        if (entry.layer == layer) return entry.name;
    return "?";
}

// "slot name, slot name, ..." of what a frame at ms draws, in drawing order.
std::string drawnAt(Demo& demo, std::uint32_t ms) {
    if (!demo.selectActiveLayers(ms)) return "(nothing)";
    std::string out;
    for (unsigned slot = 0; slot < demo.slotTable().size(); ++slot) {
        const ScheduleEntry* entry = demo.slotTable()[slot];
        if (!entry) continue;
        if (!out.empty()) out += ", ";
        out += std::to_string(slot) + " " + nameOf(demo, entry->layer);
    }
    return out;
}

class Composition : public testing::Test {
protected:
    void SetUp() override { composeDemo(demo, 1280, 720); }
    Demo demo;
};

// Every registered layer in loading order, with its class and what it was made with.
TEST_F(Composition, RegistersEveryLayerInLoadingOrderWithItsMaking) {
    enum Kind { Image, Scene, Intro, Stars, MakerLogo, UnderWater, Swoosh, Noise, Skybox, Statues, Post };
    struct Row {
        const char* name;
        Kind kind;
        const char* made = "";  // the image file, or the scene player's settings section
        float maximumAlpha = 1.0f;
        bool particles = false;  // a scene player that draws the logo particles after its scene
    };
    const Row rows[] = {
        {"intro", Intro},
        {"overlay_intro", Image, "overlay-depthscene.png"},
        {"logo_anim", Scene, "LOGO", 1.0f, true},
        {"logo_anim_ovl1", Image, "overlay-logo1.png"},
        {"logo_anim_ovl2", Image, "overlay-logo2.png"},
        {"logo_anim_ovl3", Image, "overlay-logo3.png"},
        {"logo_anim_ovl4", Image, "overlay-logo4.png"},
        {"logo_anim_ovl5", Image, "overlay-logo5.png"},
        {"logo_anim_ovl6", Image, "overlay-logo6.png"},
        {"background_stars", Stars},
        {"vexlor_logo", MakerLogo},
        {"under_water", UnderWater},
        {"arena", Scene, "ARENA"},
        {"overlay_arena_1", Image, "overlay_arena_1.png"},
        {"overlay_arena_2", Image, "overlay_arena_2.png"},
        {"overlay_arena_3", Image, "overlay_arena_3.png"},
        {"overlay_v3x8", Image, "SphereOverlay_v003.png", 0.5f},
        {"V3X8", Scene, "V3X8"},
        {"credits", Scene, "credits"},
        {"overlay_kuvo", Image, "CREDITS_KUVO.png"},
        {"overlay_zembla", Image, "CREDITS_ZEMBLA.png"},
        {"overlay_tarven", Image, "CREDITS_TARVEN.png"},
        {"overlay_all", Image, "CREDITS_ALL.png"},
        {"swoosh", Swoosh},
        {"noise", Noise},
        {"greetz", Scene, "GREETZ", 1.0f, true},
        {"overlay_credits", Image, "SphereOverlay_v003.png", 0.5f},
        {"tumblewick", Skybox},
        {"statues", Statues},
        {"endzeit", Scene, "ENDZEIT"},
        {"overlay_end", Image, "LASTSzeneOVERLAY.png"},
        {"Postprocessor", Post},
    };
    const std::vector<LayerEntry>& layers = demo.layers();
    ASSERT_EQ(layers.size(), std::size(rows));
    const Layer_Base* particles = nullptr;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(layers[i].name, row.name) << "loaded as number " << i + 1;
        Layer_Base* layer = layers[i].layer;
        ASSERT_NE(layer, nullptr);
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(layers[j].layer, layer) << "the same object as " << layers[j].name;
        switch (row.kind) {
            case Image: {
                auto* image = dynamic_cast<Layer_FullscreenImage*>(layer);
                ASSERT_NE(image, nullptr);
                EXPECT_STREQ(image->fileName(), row.made);
                EXPECT_FLOAT_EQ(image->maximumAlpha(), row.maximumAlpha);
                break;
            }
            case Scene: {
                auto* player = dynamic_cast<Layer_ScenePlayer*>(layer);
                ASSERT_NE(player, nullptr);
                EXPECT_EQ(player->sectionName(), row.made);
                if (!row.particles) {
                    EXPECT_EQ(player->innerLayer(), nullptr);
                    break;
                }
                EXPECT_NE(dynamic_cast<Layer_AnimLogoParticleEffect*>(player->innerLayer()), nullptr);
                // One particle layer for both players.
                if (particles) {
                    EXPECT_EQ(player->innerLayer(), particles);
                }
                particles = player->innerLayer();
                break;
            }
            case Intro: EXPECT_NE(dynamic_cast<Layer_IntroScene*>(layer), nullptr); break;
            case Stars: EXPECT_NE(dynamic_cast<Layer_StarBackground*>(layer), nullptr); break;
            case MakerLogo: EXPECT_NE(dynamic_cast<Layer_VexlorLogo*>(layer), nullptr); break;
            case UnderWater: EXPECT_NE(dynamic_cast<Layer_UnderWater*>(layer), nullptr); break;
            case Swoosh: EXPECT_NE(dynamic_cast<Layer_Swoosh*>(layer), nullptr); break;
            case Noise: EXPECT_NE(dynamic_cast<Layer_Noise*>(layer), nullptr); break;
            case Skybox: EXPECT_NE(dynamic_cast<Layer_Tumblewick*>(layer), nullptr); break;
            case Statues: EXPECT_NE(dynamic_cast<Layer_Statues*>(layer), nullptr); break;
            case Post: EXPECT_NE(dynamic_cast<Layer_PP*>(layer), nullptr); break;
        }
    }
    // The particles are loaded and drawn only through their two players.
    ASSERT_NE(particles, nullptr);
    for (const LayerEntry& entry : layers) EXPECT_NE(entry.layer, particles) << entry.name;
}

// What a frame draws, slot by slot, at the moments where the picture changes
// and just beside them. A range holds both its ends, and where two entries
// share a slot the later one in the schedule draws.
TEST_F(Composition, EachFrameDrawsTheLayersOfItsMoment) {
    struct Frame {
        std::uint32_t ms;
        const char* drawn;
    };
    const Frame frames[] = {
        {0, "0 Postprocessor, 1 background_stars, 6 vexlor_logo, 100 Postprocessor"},
        {26004, "0 Postprocessor, 1 background_stars, 6 vexlor_logo, 100 Postprocessor"},
        {26005, "0 Postprocessor, 1 background_stars, 4 intro, 5 overlay_intro, 6 vexlor_logo, 100 Postprocessor"},
        {40000, "0 Postprocessor, 1 background_stars, 4 intro, 5 overlay_intro, 6 vexlor_logo, 100 Postprocessor"},
        {40001, "0 Postprocessor, 1 background_stars, 4 intro, 5 overlay_intro, 100 Postprocessor"},
        // The intro's last millisecond is the logo scene's first.
        {51254, "0 Postprocessor, 1 background_stars, 4 intro, 5 overlay_intro, 7 logo_anim, 11 logo_anim_ovl1, "
                "100 Postprocessor"},
        {51255, "0 Postprocessor, 1 background_stars, 7 logo_anim, 11 logo_anim_ovl1, 100 Postprocessor"},
        // Each logo card hands slot 11 to the next on their shared millisecond.
        {52856, "0 Postprocessor, 1 background_stars, 7 logo_anim, 11 logo_anim_ovl2, 100 Postprocessor"},
        {56059, "0 Postprocessor, 1 background_stars, 7 logo_anim, 11 logo_anim_ovl3, 100 Postprocessor"},
        {59255, "0 Postprocessor, 1 background_stars, 7 logo_anim, 11 logo_anim_ovl4, 100 Postprocessor"},
        {65659, "0 Postprocessor, 1 background_stars, 7 logo_anim, 11 logo_anim_ovl5, 100 Postprocessor"},
        {68863, "0 Postprocessor, 1 background_stars, 7 logo_anim, 11 logo_anim_ovl6, 100 Postprocessor"},
        {76849, "0 Postprocessor, 1 background_stars, 7 logo_anim, 11 logo_anim_ovl6, 100 Postprocessor"},
        {76850, "0 Postprocessor, 1 background_stars, 7 logo_anim, 9 V3X8, 11 overlay_v3x8, 100 Postprocessor"},
        // Swoosh takes slot 7 from the logo scene, noise slot 9 from V3X8.
        {89651, "0 Postprocessor, 1 background_stars, 7 swoosh, 8 credits, 9 noise, 10 overlay_kuvo, "
                "11 overlay_v3x8, 100 Postprocessor"},
        {89652, "0 Postprocessor, 1 background_stars, 7 swoosh, 8 credits, 9 noise, 10 overlay_kuvo, "
                "100 Postprocessor"},
        {94000, "0 Postprocessor, 1 background_stars, 7 swoosh, 8 credits, 9 noise, 10 overlay_zembla, "
                "100 Postprocessor"},
        {99000, "0 Postprocessor, 1 background_stars, 7 swoosh, 8 credits, 9 noise, 10 overlay_tarven, "
                "100 Postprocessor"},
        {101746, "0 Postprocessor, 1 background_stars, 7 swoosh, 8 credits, 9 noise, 10 overlay_all, "
                 "100 Postprocessor"},
        // The arena takes slot 8 from the credits.
        {103849, "0 Postprocessor, 1 background_stars, 7 swoosh, 8 arena, 9 noise, 10 overlay_all, "
                 "15 overlay_arena_1, 100 Postprocessor"},
        {103850, "0 Postprocessor, 8 arena, 9 noise, 15 overlay_arena_1, 100 Postprocessor"},
        {106849, "0 Postprocessor, 8 arena, 9 noise, 15 overlay_arena_1, 100 Postprocessor"},
        {106850, "0 Postprocessor, 8 arena, 15 overlay_arena_1, 100 Postprocessor"},
        {107045, "0 Postprocessor, 8 arena, 15 overlay_arena_1, 100 Postprocessor"},
        // No arena card between the first and the second.
        {107046, "0 Postprocessor, 8 arena, 100 Postprocessor"},
        {108244, "0 Postprocessor, 8 arena, 100 Postprocessor"},
        {108245, "0 Postprocessor, 8 arena, 15 overlay_arena_2, 100 Postprocessor"},
        {110145, "0 Postprocessor, 8 arena, 15 overlay_arena_3, 100 Postprocessor"},
        {111845, "0 Postprocessor, 8 arena, 15 overlay_arena_3, 100 Postprocessor"},
        {111846, "0 Postprocessor, 8 arena, 100 Postprocessor"},
        {127999, "0 Postprocessor, 8 arena, 100 Postprocessor"},
        // Arena and under water overlap, drawn in that order.
        {128000, "0 Postprocessor, 8 arena, 9 under_water, 100 Postprocessor"},
        {133000, "0 Postprocessor, 8 arena, 9 under_water, 100 Postprocessor"},
        {133001, "0 Postprocessor, 9 under_water, 100 Postprocessor"},
        {134445, "0 Postprocessor, 9 under_water, 10 statues, 100 Postprocessor"},
        {144000, "0 Postprocessor, 9 under_water, 10 statues, 100 Postprocessor"},
        {144001, "0 Postprocessor, 10 statues, 100 Postprocessor"},
        {163245, "0 Postprocessor, 10 statues, 11 greetz, 100 Postprocessor"},
        {166091, "0 Postprocessor, 10 statues, 11 greetz, 100 Postprocessor"},
        {166092, "0 Postprocessor, 11 greetz, 100 Postprocessor"},
        // Endzeit takes slot 11 from greetz for good.
        {192026, "0 Postprocessor, 11 greetz, 100 Postprocessor"},
        {192027, "0 Postprocessor, 11 endzeit, 100 Postprocessor"},
        {219999, "0 Postprocessor, 11 endzeit, 100 Postprocessor"},
        {220000, "0 Postprocessor, 11 endzeit, 100 Postprocessor, 110 overlay_end"},
        {240000, "0 Postprocessor, 11 endzeit, 100 Postprocessor, 110 overlay_end"},
        {240001, "(nothing)"},
    };
    for (const Frame& f : frames) EXPECT_EQ(drawnAt(demo, f.ms), f.drawn) << "at " << f.ms << " ms";
    EXPECT_EQ(demo.firstStartMs(), 0u);
    EXPECT_EQ(demo.lastEndMs(), 240000u);
}

// Registered, and so loaded, but never on the timeline.
TEST_F(Composition, TheSkyboxAndTheCreditsSphereAreNeverDrawn) {
    const Layer_Base* never[] = {demo.findLayer("tumblewick"), demo.findLayer("overlay_credits")};
    ASSERT_NE(never[0], nullptr);
    ASSERT_NE(never[1], nullptr);
    for (const ScheduleEntry& entry : demo.schedule())
        for (const Layer_Base* layer : never) EXPECT_NE(entry.layer, layer) << nameOf(demo, layer);
}

TEST(CompositionAgain, LaterCallsReuseTheLayersBuiltByTheFirst) {
    Demo first;
    composeDemo(first, 640, 360);
    Demo second;
    composeDemo(second, 320, 200);
    ASSERT_EQ(first.layers().size(), second.layers().size());
    for (std::size_t i = 0; i < first.layers().size(); ++i)
        EXPECT_EQ(first.layers()[i].layer, second.layers()[i].layer) << first.layers()[i].name;
    auto* pp = dynamic_cast<Layer_PP*>(second.findLayer("Postprocessor"));
    ASSERT_NE(pp, nullptr);
    // Built once, with the size of the process's first call.
    EXPECT_NE(pp->width(), 320);
    EXPECT_NE(pp->height(), 200);
}

}  // namespace
}  // namespace kelm
