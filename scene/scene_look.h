#pragma once
// How a scene section of the settings file says a scene is to look: the
// scene file, its ambient light, fog, light and specular strength, alpha
// threshold and an optional background colour. The scene players read it
// from the settings file; the scene viewer from the settings' text.
#include <string>
#include <vector>

namespace kelm {

struct SceneLook {
    std::string scenePath;  // SCENE
    std::string skybox;     // SKYBOX: read and kept, no effect
    float ambient[3] = {0, 0, 0};
    float fogColour[3] = {0, 0, 0};
    float fogStart = 10000.0f;
    float fogEnd = 1000000.0f;
    float lightIntensity = 1.0f;
    float specularIntensity = 1.0f;
    float alphaThreshold = 0.1f;
    bool backgroundOn = false;
    float background[3] = {0, 0, 0};

    bool operator==(const SceneLook&) const = default;
};

// What a number of a section may be: one outside it, or not finite (an
// overflow reads as infinity), is refused with its key named on standard
// error and the default used.
struct SettingRange {
    float lo;
    float hi;
};

// The settings of one section, read key by key with the settings' rules.
class SceneSettings {
public:
    virtual ~SceneSettings() = default;
    virtual std::string text(const char* key, const std::string& fallback) const = 0;
    virtual float number(const char* key, float fallback, SettingRange range) const = 0;
    virtual void numbers(const char* key, std::vector<float>& out) const = 0;
};

// The keys in the table's order, each with its reader. A three-number value
// must hold exactly three numbers (each divided by 255, held to 0 to 1);
// any other count gives black, or switches the background off.
SceneLook readSceneLook(const SceneSettings& settings);
// One three-number colour of it; false (and black) for any other count.
bool readSceneColour(const SceneSettings& settings, const char* key, float out[3]);

// The section of the settings file that readSetting* reads.
class SettingsFileSection : public SceneSettings {
public:
    explicit SettingsFileSection(std::string section) : section_(std::move(section)) {}
    std::string text(const char* key, const std::string& fallback) const override;
    float number(const char* key, float fallback, SettingRange range) const override;
    void numbers(const char* key, std::vector<float>& out) const override;

private:
    std::string section_;
};

// The same section of settings text held in memory.
class SettingsTextSection : public SceneSettings {
public:
    SettingsTextSection(std::string text, std::string section) : text_(std::move(text)), section_(std::move(section)) {}
    std::string text(const char* key, const std::string& fallback) const override;
    float number(const char* key, float fallback, SettingRange range) const override;
    void numbers(const char* key, std::vector<float>& out) const override;

private:
    std::string text_;
    std::string section_;
};

}  // namespace kelm
