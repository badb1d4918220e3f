/*
 * Checks which audio offset wins between the command line and the settings file. Each row of the
 * table gets a work directory of its own, writes its settings text there if it has some, then
 * compares the returned milliseconds and the warning with what the row expects. The rows that
 * expect a warning also expect 0.
 */
#include "app/audio_offset.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

struct OffsetCase {
    const char* name;
    const char* settings;  // the settings file's text; null: no file
    std::optional<int> commandLine;
    int ms;
    bool warns;
};

class AudioOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(AudioOffset, CommandLineOverSettingsOverNothing) {
    const OffsetCase c = GetParam();
    test::ScopedWorkDir dir;
    if (c.settings) dir.write("data/demo.ini", c.settings);
    setSettingsPath("data/demo.ini");
    // Starts non-empty, so a row that expects no warning passes only if the call empties the
    // string.
    std::string warning = "stale";
    EXPECT_EQ(chosenAudioOffsetMs(c.commandLine, warning), c.ms);
    EXPECT_EQ(!warning.empty(), c.warns) << warning;
    if (c.warns) {
        EXPECT_NE(warning.find("AUDIO_OFFSET_MS"), std::string::npos) << warning;
    }
}

// A given 0 still beats the file's 35, so the option counts by its presence, not by its value.
// 5000 is refused and gives 0 instead of being clamped, and the 20-digit value would not fit even
// in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioOffset,
    ::testing::Values(OffsetCase{"NoFile", nullptr, std::nullopt, 0, false},
                      OffsetCase{"NoKey", "[MUSIC]\nSOUNDTRACK=data/music.ogg\n", std::nullopt, 0, false},
                      OffsetCase{"Key", "[MUSIC]\nAUDIO_OFFSET_MS=35\n", std::nullopt, 35, false},
                      OffsetCase{"NegativeKey", "[music]\naudio_offset_ms = -20\n", std::nullopt, -20, false},
                      OffsetCase{"CommandLineWins", "[MUSIC]\nAUDIO_OFFSET_MS=35\n", 10, 10, false},
                      OffsetCase{"CommandLineZeroWins", "[MUSIC]\nAUDIO_OFFSET_MS=35\n", 0, 0, false},
                      OffsetCase{"OtherSection", "[SCENE]\nAUDIO_OFFSET_MS=35\n", std::nullopt, 0, false},
                      OffsetCase{"NotANumber", "[MUSIC]\nAUDIO_OFFSET_MS=soon\n", std::nullopt, 0, true},
                      OffsetCase{"Fraction", "[MUSIC]\nAUDIO_OFFSET_MS=2.5\n", std::nullopt, 0, true},
                      OffsetCase{"TooLarge", "[MUSIC]\nAUDIO_OFFSET_MS=5000\n", std::nullopt, 0, true},
                      OffsetCase{"Huge", "[MUSIC]\nAUDIO_OFFSET_MS=99999999999999999999\n", std::nullopt, 0, true}),
    [](const ::testing::TestParamInfo<OffsetCase>& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace kelm
