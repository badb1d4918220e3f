#include "layers/composition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/demo.h"
#include "layers/layer_anim_logo_particle_effect.h"
#include "layers/layer_fullscreen_image.h"
#include "layers/layer_intro_scene.h"
#include "layers/layer_pp.h"
#include "layers/layer_statues.h"
#include "scene/layer_scene_player.h"
#include "layers/layer_noise.h"
#include "layers/layer_pp.h"
#include "layers/layer_star_background.h"
#include "layers/layer_swoosh.h"
#include "layers/layer_tumblewick.h"
#include "layers/layer_vexlor_logo.h"

namespace kelm {
namespace {

struct Expected {
    std::string name;
    std::uint32_t slot;
    std::uint32_t startMs;
    std::uint32_t endMs;
};

std::string nameOf(const Demo& demo, const Layer_Base* layer) {
    for (const LayerEntry& entry : demo.layers())
        if (entry.layer == layer) return entry.name;
    return "?";
}

std::string slotName(const Demo& demo, unsigned slot) {
    const ScheduleEntry* entry = demo.slotTable()[slot];
    return entry ? nameOf(demo, entry->layer) : "";
}

class Composition : public testing::Test {
protected:
    void SetUp() override { composeDemo(demo, 1280, 720); }
    Demo demo;
};

TEST_F(Composition, RegistersEveryLayerInLoadingOrder) {
    const std::vector<std::string> expected = {
        "intro",          "overlay_intro",   "logo_anim",       "logo_anim_ovl1",  "logo_anim_ovl2",
        "logo_anim_ovl3", "logo_anim_ovl4",  "logo_anim_ovl5",  "logo_anim_ovl6",  "background_stars",
        "vexlor_logo",    "under_water",     "arena",           "overlay_arena_1", "overlay_arena_2",
        "overlay_arena_3", "overlay_v3x8",   "V3X8",            "credits",         "overlay_kuvo",
        "overlay_zembla", "overlay_tarven",  "overlay_all",     "swoosh",          "noise",
        "greetz",         "overlay_credits", "tumblewick",      "statues",         "endzeit",
        "overlay_end",    "Postprocessor",
    };
    std::vector<std::string> names;
    for (const LayerEntry& entry : demo.layers()) names.push_back(entry.name);
    EXPECT_EQ(names, expected);
}

TEST_F(Composition, EachImageLayerCarriesItsImageAndOpacity) {
    struct Row {
        const char* name;
        const char* file;
        float maximumAlpha;
    };
    const Row rows[] = {
        {"overlay_intro", "overlay-depthscene.png", 1.0f},  {"overlay_v3x8", "SphereOverlay_v003.png", 0.5f},
        {"overlay_credits", "SphereOverlay_v003.png", 0.5f}, {"overlay_kuvo", "CREDITS_KUVO.png", 1.0f},
        {"overlay_zembla", "CREDITS_ZEMBLA.png", 1.0f},      {"overlay_tarven", "CREDITS_TARVEN.png", 1.0f},
        {"overlay_all", "CREDITS_ALL.png", 1.0f},            {"logo_anim_ovl1", "overlay-logo1.png", 1.0f},
        {"logo_anim_ovl4", "overlay-logo4.png", 1.0f},       {"logo_anim_ovl6", "overlay-logo6.png", 1.0f},
        {"overlay_arena_1", "overlay_arena_1.png", 1.0f},    {"overlay_arena_3", "overlay_arena_3.png", 1.0f},
        {"overlay_end", "LASTSzeneOVERLAY.png", 1.0f},
    };
    for (const Row& row : rows) {
        auto* layer = dynamic_cast<Layer_FullscreenImage*>(demo.findLayer(row.name));
        ASSERT_NE(layer, nullptr) << row.name;
        EXPECT_STREQ(layer->fileName(), row.file) << row.name;
        EXPECT_FLOAT_EQ(layer->maximumAlpha(), row.maximumAlpha) << row.name;
    }
    // The two sphere overlays are separate objects on the same image.
    EXPECT_NE(demo.findLayer("overlay_v3x8"), demo.findLayer("overlay_credits"));
    auto* pp = dynamic_cast<Layer_PP*>(demo.findLayer("Postprocessor"));
    ASSERT_NE(pp, nullptr);
}

TEST_F(Composition, SchedulesTheWholeTimelineInOrder) {
    const std::vector<Expected> expected = {
        {"Postprocessor", 0, 0, 240000},          {"background_stars", 1, 0, 103849},
        {"intro", 4, 26005, 51254},               {"overlay_intro", 5, 26005, 51254},
        {"vexlor_logo", 6, 0, 40000},             {"logo_anim", 7, 51254, 89651},
        {"logo_anim_ovl1", 11, 51254, 52856},     {"logo_anim_ovl2", 11, 52856, 56059},
        {"logo_anim_ovl3", 11, 56059, 59255},     {"logo_anim_ovl4", 11, 59255, 65659},
        {"logo_anim_ovl5", 11, 65659, 68863},     {"logo_anim_ovl6", 11, 68863, 76850},
        {"V3X8", 9, 76850, 89651},                {"overlay_v3x8", 11, 76850, 89651},
        {"credits", 8, 89651, 103849},            {"swoosh", 7, 89651, 103849},
        {"noise", 9, 89651, 106849},              {"overlay_kuvo", 10, 89651, 94000},
        {"overlay_zembla", 10, 94000, 99000},     {"overlay_tarven", 10, 99000, 101746},
        {"overlay_all", 10, 101746, 103849},      {"arena", 8, 103849, 133000},
        {"overlay_arena_1", 15, 103849, 107045},  {"overlay_arena_2", 15, 108245, 110145},
        {"overlay_arena_3", 15, 110145, 111845},  {"under_water", 9, 128000, 144000},
        {"statues", 10, 134445, 166091},          {"greetz", 11, 163245, 240000},
        {"endzeit", 11, 192027, 240000},          {"overlay_end", 110, 220000, 240000},
        {"Postprocessor", 100, 0, 240000},
    };
    const std::vector<ScheduleEntry>& schedule = demo.schedule();
    ASSERT_EQ(schedule.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(nameOf(demo, schedule[i].layer), expected[i].name) << i;
        EXPECT_EQ(schedule[i].slot, expected[i].slot) << i;
        EXPECT_EQ(schedule[i].startMs, expected[i].startMs) << i;
        EXPECT_EQ(schedule[i].endMs, expected[i].endMs) << i;
    }
    for (const ScheduleEntry& entry : schedule) {
        EXPECT_NE(nameOf(demo, entry.layer), "overlay_credits") << "registered only, never shown";
        EXPECT_NE(nameOf(demo, entry.layer), "tumblewick") << "registered only, never shown";
    }
    EXPECT_EQ(demo.firstStartMs(), 0u);
    EXPECT_EQ(demo.lastEndMs(), 240000u);
}

TEST_F(Composition, EffectLayersHaveTheirClasses) {
    EXPECT_NE(dynamic_cast<Layer_VexlorLogo*>(demo.findLayer("vexlor_logo")), nullptr);
    EXPECT_NE(dynamic_cast<Layer_StarBackground*>(demo.findLayer("background_stars")), nullptr);
    EXPECT_NE(dynamic_cast<Layer_Swoosh*>(demo.findLayer("swoosh")), nullptr);
    EXPECT_NE(dynamic_cast<Layer_Noise*>(demo.findLayer("noise")), nullptr);
    EXPECT_NE(dynamic_cast<Layer_Tumblewick*>(demo.findLayer("tumblewick")), nullptr);
}

TEST_F(Composition, LogoOverStarsForTheFirstFortySeconds) {
    ASSERT_TRUE(demo.selectActiveLayers(0));
    EXPECT_EQ(slotName(demo, 1), "background_stars");
    EXPECT_EQ(slotName(demo, 6), "vexlor_logo");
    ASSERT_TRUE(demo.selectActiveLayers(40000));
    EXPECT_EQ(slotName(demo, 6), "vexlor_logo");
    ASSERT_TRUE(demo.selectActiveLayers(40001));
    EXPECT_EQ(slotName(demo, 6), "");
    EXPECT_EQ(slotName(demo, 1), "background_stars");
    ASSERT_TRUE(demo.selectActiveLayers(89651));
    EXPECT_EQ(slotName(demo, 7), "swoosh");
    EXPECT_EQ(slotName(demo, 9), "noise");
    ASSERT_TRUE(demo.selectActiveLayers(103849));
    EXPECT_EQ(slotName(demo, 1), "background_stars");
    EXPECT_EQ(slotName(demo, 7), "swoosh");
    ASSERT_TRUE(demo.selectActiveLayers(106849));
    EXPECT_EQ(slotName(demo, 1), "");
    EXPECT_EQ(slotName(demo, 7), "");
    EXPECT_EQ(slotName(demo, 9), "noise");
    ASSERT_TRUE(demo.selectActiveLayers(106850));
    EXPECT_EQ(slotName(demo, 9), "");
}

TEST_F(Composition, BoundariesHandTheSlotToTheLaterEntry) {
    ASSERT_TRUE(demo.selectActiveLayers(51254));
    EXPECT_EQ(slotName(demo, 5), "overlay_intro");
    EXPECT_EQ(slotName(demo, 11), "logo_anim_ovl1");
    ASSERT_TRUE(demo.selectActiveLayers(52856));
    EXPECT_EQ(slotName(demo, 11), "logo_anim_ovl2");
    ASSERT_TRUE(demo.selectActiveLayers(76850));
    EXPECT_EQ(slotName(demo, 11), "overlay_v3x8");
    for (std::uint32_t ms : {107046u, 107500u, 108244u}) {
        ASSERT_TRUE(demo.selectActiveLayers(ms));
        EXPECT_EQ(slotName(demo, 15), "") << ms;
    }
    ASSERT_TRUE(demo.selectActiveLayers(108245));
    EXPECT_EQ(slotName(demo, 15), "overlay_arena_2");
    ASSERT_TRUE(demo.selectActiveLayers(128000));
    EXPECT_EQ(slotName(demo, 9), "under_water");
    ASSERT_TRUE(demo.selectActiveLayers(144000));
    EXPECT_EQ(slotName(demo, 9), "under_water");
    ASSERT_TRUE(demo.selectActiveLayers(144001));
    EXPECT_EQ(slotName(demo, 9), "");
    ASSERT_TRUE(demo.selectActiveLayers(240000));
    EXPECT_EQ(slotName(demo, 0), "Postprocessor");
    EXPECT_EQ(slotName(demo, 100), "Postprocessor");
    EXPECT_EQ(slotName(demo, 110), "overlay_end");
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

TEST_F(Composition, ScenePlayersReadTheirSectionsAndTheLogoPlayersLeaveRoomForAnInnerLayer) {
    struct Row {
        const char* name;
        const char* section;
    };
    const Row rows[] = {{"V3X8", "V3X8"},   {"credits", "credits"}, {"logo_anim", "LOGO"},
                        {"arena", "ARENA"}, {"greetz", "GREETZ"},   {"endzeit", "ENDZEIT"}};
    for (const Row& row : rows) {
        auto* player = dynamic_cast<Layer_ScenePlayer*>(demo.findLayer(row.name));
        ASSERT_NE(player, nullptr) << row.name;
        EXPECT_EQ(player->sectionName(), row.section);
    }
    // LOGO and GREETZ share the one particle layer, which is not registered itself.
    Layer_Base* particles = dynamic_cast<Layer_ScenePlayer*>(demo.findLayer("logo_anim"))->innerLayer();
    ASSERT_NE(dynamic_cast<Layer_AnimLogoParticleEffect*>(particles), nullptr);
    EXPECT_EQ(dynamic_cast<Layer_ScenePlayer*>(demo.findLayer("greetz"))->innerLayer(), particles);
    for (const char* name : {"V3X8", "credits", "arena", "endzeit"})
        EXPECT_EQ(dynamic_cast<Layer_ScenePlayer*>(demo.findLayer(name))->innerLayer(), nullptr) << name;
    for (const LayerEntry& entry : demo.layers()) EXPECT_NE(entry.layer, particles) << entry.name;
    EXPECT_NE(dynamic_cast<Layer_IntroScene*>(demo.findLayer("intro")), nullptr);
    EXPECT_NE(dynamic_cast<Layer_Statues*>(demo.findLayer("statues")), nullptr);
}

TEST_F(Composition, SceneEntriesHandOverTheirSlots) {
    ASSERT_TRUE(demo.selectActiveLayers(51254));
    EXPECT_EQ(slotName(demo, 4), "intro");
    EXPECT_EQ(slotName(demo, 7), "logo_anim");
    ASSERT_TRUE(demo.selectActiveLayers(89651));
    EXPECT_EQ(slotName(demo, 8), "credits");
    EXPECT_EQ(slotName(demo, 9), "noise");  // the later entry takes the slot from V3X8
    ASSERT_TRUE(demo.selectActiveLayers(103849));
    EXPECT_EQ(slotName(demo, 8), "arena");
    ASSERT_TRUE(demo.selectActiveLayers(150000));
    EXPECT_EQ(slotName(demo, 10), "statues");
    ASSERT_TRUE(demo.selectActiveLayers(192026));
    EXPECT_EQ(slotName(demo, 11), "greetz");
    ASSERT_TRUE(demo.selectActiveLayers(192027));
    EXPECT_EQ(slotName(demo, 11), "endzeit");
    ASSERT_TRUE(demo.selectActiveLayers(240000));
    EXPECT_EQ(slotName(demo, 11), "endzeit");
}

}  // namespace
}  // namespace kelm
