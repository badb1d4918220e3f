// A scene section's look, read from the settings file and from the same
// text in memory, against values worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "settings/settings.h"
#include "scene/scene_look.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

TEST(SceneLook, BothReadersTakeTheSectionsKeysAndDefaults) {
    // The other section comes first with its own LIGHT_INTENSITY, so reading 0.5 below shows that
    // keys are taken from the named section alone.
    const std::string text =
        "[other]\nLIGHT_INTENSITY=7\n"
        "[Arena]\nSCENE=data/hall.kelm\nAMBIENT_COLOR=51 102 255\nDEPTH_FOG_COLOR=1 2\nDEPTH_FOG_START=100\n"
        "DEPTH_FOG_END=900.5\nLIGHT_INTENSITY=0.5\nBACKGROUND=0 0 510\n";
    test::ScopedWorkDir dir;
    dir.write("data/demo.ini", text);
    // The file reader is given just a section name, so the path must be set before it is built.
    setSettingsPath("data/demo.ini");
    // The text says Arena and the readers ask for ARENA: section names match whatever their case.
    const std::unique_ptr<SceneSettings> readers[] = {std::make_unique<SettingsFileSection>("ARENA"),
                                                      std::make_unique<SettingsTextSection>(text, "ARENA")};
    for (const auto& reader : readers) {
        const SceneLook look = readSceneLook(*reader);
        EXPECT_EQ(look.scenePath, "data/hall.kelm");
        EXPECT_EQ(look.skybox, "");
        // Colour parts are divided by 255: 51 / 255 = 0.2 and 102 / 255 = 0.4.
        EXPECT_FLOAT_EQ(look.ambient[0], 0.2f);
        EXPECT_FLOAT_EQ(look.ambient[1], 0.4f);
        EXPECT_FLOAT_EQ(look.ambient[2], 1.0f);
        EXPECT_FLOAT_EQ(look.fogColour[0], 0.0f);  // two numbers: black
        EXPECT_FLOAT_EQ(look.fogStart, 100.0f);
        EXPECT_FLOAT_EQ(look.fogEnd, 900.5f);
        EXPECT_FLOAT_EQ(look.lightIntensity, 0.5f);
        // Neither this key nor the alpha threshold is in the section, so both show their defaults.
        EXPECT_FLOAT_EQ(look.specularIntensity, 1.0f);
        EXPECT_FLOAT_EQ(look.alphaThreshold, 0.1f);
        EXPECT_TRUE(look.backgroundOn);
        EXPECT_FLOAT_EQ(look.background[2], 1.0f);  // held at 255
    }
    // A section that does not exist is no error; the look falls back to defaults.
    const SceneLook none = readSceneLook(SettingsTextSection(text, "missing"));
    EXPECT_FLOAT_EQ(none.fogStart, 10000.0f);
    EXPECT_FLOAT_EQ(none.fogEnd, 1000000.0f);
    EXPECT_FALSE(none.backgroundOn);
    // The path outlives this test, so it is reset for those that follow.
    setSettingsPath("");
}

}  // namespace
}  // namespace kelm
