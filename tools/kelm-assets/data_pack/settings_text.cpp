#include "tools/kelm-assets/data_pack/settings_text.h"

#include <cstdio>

#include "tools/kelm-assets/data_pack/soundtrack.h"

namespace kelm::assets {

namespace {

struct SceneSection {
    const char* name;
    const char* scene;
    const char* skybox;
    const char* ambient;
    const char* fogColour;
    const char* fogStart;
    const char* fogEnd;
    const char* light;
    const char* specular;
    const char* alphaTest;
    const char* background;  // empty: the scene draws over the layers below
};

// Each scene gets its own mood: a cold logo room, warm credits, a hazy arena,
// a bright greetings hall and a dark, red end.
const SceneSection kScenes[] = {
    {"V3X8", "data/v3x8.kelm", "", "40 44 60", "10 12 24", "200", "1400", "1.1", "0.8", "0.1", "10 12 24"},
    {"credits", "data/credits.kelm", "", "60 48 40", "30 20 16", "150", "1100", "1.0", "0.6", "0.1", ""},
    {"LOGO", "data/logo.kelm", "", "30 34 48", "0 0 0", "300", "2000", "1.2", "1.0", "0.1", ""},
    {"ARENA", "data/arena.kelm", "data/skybox_arena", "50 54 64", "90 100 120", "100", "900", "1.0", "0.7", "0.2",
     "24 28 40"},
    {"GREETZ", "data/greetz.kelm", "", "64 60 70", "40 36 50", "250", "1600", "1.3", "1.2", "0.1", ""},
    {"ENDZEIT", "data/endzeit.kelm", "", "36 20 20", "20 4 4", "120", "1000", "0.9", "0.5", "0.1", "6 2 2"},
};

}  // namespace

std::string demoSettingsText() {
    std::string t;
    t += "; Kelm demo settings\n";
    t += "[MUSIC]\n";
    t += "SOUNDTRACK=data/music.ogg\n";
    // The editor's beat grid: the soundtrack's tempo, its first beat at 0 s.
    char tempo[64];
    std::snprintf(tempo, sizeof tempo, "BPM=%.6f\n", 60.0 * 4 / kBarSeconds);
    t += "\n[EDITOR]\n";
    t += tempo;
    t += "OFFSET=0\n";
    for (const SceneSection& s : kScenes) {
        t += "\n[";
        t += s.name;
        t += "]\n";
        // Every key is written; an empty BACKGROUND reads as "off".
        auto key = [&](const char* k, const char* v) {
            t += k;
            t += "=";
            t += v;
            t += "\n";
        };
        key("SCENE", s.scene);
        key("SKYBOX", s.skybox);
        key("AMBIENT_COLOR", s.ambient);
        key("DEPTH_FOG_COLOR", s.fogColour);
        key("DEPTH_FOG_START", s.fogStart);
        key("DEPTH_FOG_END", s.fogEnd);
        key("LIGHT_INTENSITY", s.light);
        key("SPECULAR_INTENSITY", s.specular);
        key("ALPHA_TEST", s.alphaTest);
        key("BACKGROUND", s.background);
    }
    return t;
}

}  // namespace kelm::assets
