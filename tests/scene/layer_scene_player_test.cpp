/*
 * Checks how readColour turns settings text into three channels, comparing both its verdict and
 * the values it writes; each row gets its own work folder and settings file.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"
#include "scene/layer_scene_player.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

TEST(ScenePlayerSettings, ColoursNeedExactlyThreeNumbers) {
    struct Row {
        const char* value;  // nullptr: no key
        bool valid;
        float r, g, b;
    };
    const Row rows[] = {
        {"255 128 0", true, 1.0f, 128.0f / 255.0f, 0.0f},
        {"255  128 0", false, 0, 0, 0},  // two blanks read a fourth number
        {"10 20", false, 0, 0, 0},
        {"10 20 30 ", true, 10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f},
        {"1 2 3 4", false, 0, 0, 0},
        // Three numbers, some outside 0 to 255: held at the nearer end.
        {"300 0 0", true, 1.0f, 0.0f, 0.0f},
        {"128 -1 999", true, 128.0f / 255.0f, 0.0f, 1.0f},
        {"", false, 0, 0, 0},
        {nullptr, false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(no key)");
        test::ScopedWorkDir dir;
        // A null value leaves the section without the key, while "" writes the key with nothing
        // after it; both are refused.
        dir.write("data/demo.ini", std::string("[scene]\n") + (row.value ? std::string("COLOUR=") + row.value + "\n" : ""));
        setSettingsPath("data/demo.ini");
        // Starts at 9, a value no row expects, so a refused colour must be written as zeros and
        // not just left alone.
        float c[3] = {9, 9, 9};
        EXPECT_EQ(Layer_ScenePlayer::readColour("scene", "COLOUR", c), row.valid);
        EXPECT_FLOAT_EQ(c[0], row.r);
        EXPECT_FLOAT_EQ(c[1], row.g);
        EXPECT_FLOAT_EQ(c[2], row.b);
    }
    // The path is shared by the process and would still name the last row's file.
    setSettingsPath("");
}

}  // namespace
}  // namespace kelm
