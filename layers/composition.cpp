/*
 * Builds the demo's layers, hands them to the Demo under their names and gives them their times.
 * composeDemo first fills a table of names and layers, which fixes the construction order, then
 * adds the layers in the separate order of kRegistration, and last walks kScheduleTable. Names
 * alone tie the three together, so a name must be spelt the same in each. The Demo gets plain
 * pointers to function-local statics, which live until the program exits.
 */
#include "layers/composition.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstring>
#include <iterator>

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
#include "app/schedule_table.h"
#include "scene/layer_scene_player.h"

namespace kelm {

namespace {

struct ImageRow {
    const char* name;
    const char* file;
    float maximumAlpha;
};

// Pairs a name with a layer it doesn't own; the layer is a static of the function that returned
// the pair.
struct NamedLayer {
    const char* name;
    Layer_Base* layer;
};

// image<I> picks a row by its position, so a row inserted in the middle shifts the rows that the
// later calls in composeDemo stand for.
constexpr ImageRow kImages[] = {
    {"overlay_intro", "overlay-depthscene.png", 1.0f},
    {"overlay_v3x8", "SphereOverlay_v003.png", 0.5f},
    {"overlay_credits", "SphereOverlay_v003.png", 0.5f},
    {"overlay_kuvo", "CREDITS_KUVO.png", 1.0f},
    {"overlay_zembla", "CREDITS_ZEMBLA.png", 1.0f},
    {"overlay_tarven", "CREDITS_TARVEN.png", 1.0f},
    {"overlay_all", "CREDITS_ALL.png", 1.0f},
    {"logo_anim_ovl1", "overlay-logo1.png", 1.0f},
    {"logo_anim_ovl2", "overlay-logo2.png", 1.0f},
    {"logo_anim_ovl3", "overlay-logo3.png", 1.0f},
    {"logo_anim_ovl4", "overlay-logo4.png", 1.0f},
    {"logo_anim_ovl5", "overlay-logo5.png", 1.0f},
    {"logo_anim_ovl6", "overlay-logo6.png", 1.0f},
    {"overlay_arena_1", "overlay_arena_1.png", 1.0f},
    {"overlay_arena_2", "overlay_arena_2.png", 1.0f},
    {"overlay_arena_3", "overlay_arena_3.png", 1.0f},
    {"overlay_end", "LASTSzeneOVERLAY.png", 1.0f},
};

// The order of the addLayer calls, which differs from the construction order: "intro" is added
// first but built fifth.
constexpr const char* kRegistration[] = {
    "intro",          "overlay_intro",   "logo_anim",       "logo_anim_ovl1",  "logo_anim_ovl2",
    "logo_anim_ovl3", "logo_anim_ovl4",  "logo_anim_ovl5",  "logo_anim_ovl6",  "background_stars",
    "vexlor_logo",    "under_water",     "arena",           "overlay_arena_1", "overlay_arena_2",
    "overlay_arena_3", "overlay_v3x8",   "V3X8",            "credits",         "overlay_kuvo",
    "overlay_zembla", "overlay_tarven",  "overlay_all",     "swoosh",          "noise",
    "greetz",         "overlay_credits", "tumblewick",      "statues",         "endzeit",
    "overlay_end",    "Postprocessor",
};

// Each layer is a function-local static: built on the first call, in the
// order composeDemo asks for them, and destroyed in reverse at exit.
Layer_PP& postprocessor(int width, int height) {
    // The size counts only on the first call; later calls return the same layer whatever they
    // pass.
    static Layer_PP layer(width, height);
    return layer;
}

template <class L>
NamedLayer single(const char* name) {
    // One instance per type, not per name: a second call with the same L would return the same
    // layer under another name. Images and scene players are therefore told apart by an index.
    static L layer;
    return {name, &layer};
}

// Not registered: loaded, updated and drawn only inside "LOGO" and "GREETZ".
Layer_AnimLogoParticleEffect& logoParticles() {
    static Layer_AnimLogoParticleEffect layer;
    return layer;
}

struct ScenePlayerRow {
    const char* name;
    const char* section;
    bool logoInside;
};

// The name is what the layer is registered and scheduled under, the section is what the player is
// built with; they can differ, as in "logo_anim" and "LOGO".
constexpr ScenePlayerRow kScenePlayers[] = {
    {"V3X8", "V3X8", false},   {"credits", "credits", false}, {"logo_anim", "LOGO", true},
    {"arena", "ARENA", false}, {"greetz", "GREETZ", true},    {"endzeit", "ENDZEIT", false},
};

template <std::size_t I>
NamedLayer scenePlayer() {
    // The particle layer is finished before the player that takes its address, so at exit it is
    // destroyed after it. Both players with logoInside set share that one layer.
    static Layer_ScenePlayer layer(kScenePlayers[I].section, kScenePlayers[I].logoInside ? &logoParticles() : nullptr);
    return {kScenePlayers[I].name, &layer};
}

template <std::size_t I>
NamedLayer image() {
    static Layer_FullscreenImage layer(kImages[I].file, kImages[I].maximumAlpha, 0, 0, GL_SRC_ALPHA,
                                       GL_ONE_MINUS_SRC_ALPHA);
    return {kImages[I].name, &layer};
}

template <std::size_t N>
Layer_Base* lookUp(const NamedLayer (&layers)[N], const char* name) {
    for (const NamedLayer& entry : layers) {
        // Compares the text, case included, and the first match wins; null tells the caller to
        // pass the name over.
        if (std::strcmp(entry.name, name) == 0) return entry.layer;
    }
    return nullptr;
}

}  // namespace

void composeDemo(Demo& demo, int width, int height) {
    // A braced list is evaluated left to right: this is the construction order.
    const NamedLayer layers[] = {
        single<Layer_Tumblewick>("tumblewick"),
        single<Layer_Statues>("statues"),
        single<Layer_UnderWater>("under_water"),
        {"Postprocessor", &postprocessor(width, height)},
        single<Layer_IntroScene>("intro"),
        image<0>(),  // overlay_intro
        single<Layer_VexlorLogo>("vexlor_logo"),
        scenePlayer<0>(),  // V3X8
        image<1>(),        // overlay_v3x8
        scenePlayer<1>(),  // credits
        image<2>(),        // overlay_credits
        single<Layer_Swoosh>("swoosh"),
        single<Layer_Noise>("noise"),
        image<3>(),
        image<4>(),
        image<5>(),
        image<6>(),
        scenePlayer<2>(),  // logo_anim, after the particle layer it carries
        scenePlayer<3>(),  // arena
        scenePlayer<4>(),  // greetz
        scenePlayer<5>(),  // endzeit
        image<7>(),
        image<8>(),
        image<9>(),
        image<10>(),
        image<11>(),
        image<12>(),
        image<13>(),
        image<14>(),
        image<15>(),
        image<16>(),  // overlay_end
        single<Layer_StarBackground>("background_stars"),
    };
    static_assert(std::size(kImages) == 17);
    // Compares only the counts, 32 on each side. A layer added to one list but not to the other
    // stops the build, while a misspelt name doesn't.
    static_assert(std::size(layers) == std::size(kRegistration));

    for (const char* name : kRegistration) {
        if (Layer_Base* layer = lookUp(layers, name)) demo.addLayer(layer, name);
    }
    // Runs once all layers are added, as scheduleLayer is given only a name. A row whose name has
    // no layer here is skipped, and a layer may have several rows, each scheduled in turn.
    for (const ScheduleRow& row : kScheduleTable) {
        if (lookUp(layers, row.name)) demo.scheduleLayer(row.name, row.slot, row.startMs, row.endMs);
    }
}

}  // namespace kelm
