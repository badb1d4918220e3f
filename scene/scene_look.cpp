#include "scene/scene_look.h"

#include <algorithm>
#include <cmath>
#include <clocale>
#include <cstdio>

#include "settings/settings.h"
#include "platform/debug_output.h"

namespace kelm {

namespace {

// The settings reader's buffers: what a value may hold.
constexpr std::size_t kNumberBufferSize = 512;
constexpr std::size_t kTextBufferSize = 4096;

// Far beyond any set the scenes have (a few hundred units across) and any
// light a picture can show, yet well inside what the renderer computes with.
constexpr SettingRange kFogDistance{-1.0e9f, 1.0e9f};
constexpr SettingRange kLightStrength{0.0f, 1000.0f};
constexpr SettingRange kAlphaThreshold{0.0f, 1.0f};

}  // namespace

bool readSceneColour(const SceneSettings& s, const char* key, float out[3]) {
    std::vector<float> list;
    s.numbers(key, list);
    const bool valid = list.size() == 3;
    // Only the count decides; a number outside 0 to 255 is held at the nearer
    // end, so that the colour stays within 0 to 1.
    for (int i = 0; i < 3; ++i) out[i] = valid ? std::min(std::max(list[std::size_t(i)], 0.0f), 255.0f) / 255.0f : 0.0f;
    return valid;
}

SceneLook readSceneLook(const SceneSettings& s) {
    SceneLook look;
    look.scenePath = s.text("SCENE", "");
    look.skybox = s.text("SKYBOX", "");
    readSceneColour(s, "AMBIENT_COLOR", look.ambient);
    readSceneColour(s, "DEPTH_FOG_COLOR", look.fogColour);
    look.fogStart = s.number("DEPTH_FOG_START", 10000.0f, kFogDistance);
    look.fogEnd = s.number("DEPTH_FOG_END", 1000000.0f, kFogDistance);
    look.lightIntensity = s.number("LIGHT_INTENSITY", 1.0f, kLightStrength);
    look.specularIntensity = s.number("SPECULAR_INTENSITY", 1.0f, kLightStrength);
    look.alphaThreshold = s.number("ALPHA_TEST", 0.1f, kAlphaThreshold);
    look.backgroundOn = readSceneColour(s, "BACKGROUND", look.background);
    return look;
}

std::string SettingsFileSection::text(const char* key, const std::string& fallback) const {
    return readSettingString(section_, key, fallback);
}

float SettingsFileSection::number(const char* key, float fallback, SettingRange range) const {
    return readSettingFloatInRange(section_, key, fallback, range.lo, range.hi);
}

void SettingsFileSection::numbers(const char* key, std::vector<float>& out) const {
    readSettingFloatList(section_, key, out);
}

std::string SettingsTextSection::text(const char* key, const std::string& fallback) const {
    return readProfileStringFromText(text_, section_, key, fallback, kTextBufferSize);
}

float SettingsTextSection::number(const char* key, float fallback, SettingRange range) const {
    // As the file's reader: a missing key reads the default's "%f" text.
    char fallbackText[64];
    std::snprintf(fallbackText, sizeof fallbackText, "%f", double(fallback));
    const float value =
        float(textToDouble(readProfileStringFromText(text_, section_, key, fallbackText, kNumberBufferSize).c_str()));
    if (std::isfinite(value) && value >= range.lo && value <= range.hi) return value;
    warningOutput(refusedSettingLine(section_, key, value, range.lo, range.hi, fallback));
    return fallback;
}

void SettingsTextSection::numbers(const char* key, std::vector<float>& out) const {
    out.clear();
    splitFloatList(text(key, ""), out);
}

}  // namespace kelm
