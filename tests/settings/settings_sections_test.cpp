/*
 * Parses settings texts into sections with settingsSectionsOf and compares two parses with
 * changedSections. The first test fixes what a parse keeps of untidy text; the second measures
 * edited texts against one base, so a difference that parsing drops, such as a comment or a blank,
 * must not count as a change.
 */
#include "settings/settings_sections.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

using Names = std::vector<std::string>;

const char* const kBase =
    "; the demo's settings\n"
    "[MUSIC]\n"
    "SOUNDTRACK=data/music.ogg\n"
    "[ARENA]\n"
    "SCENE = data/arena.kelm\n"
    "AMBIENT_COLOR=50 54 64\n"
    "[EDITOR]\n"
    "BPM=120\n";

TEST(SettingsSections, ReadAsTheSettingsReadersReadThem) {
    const SettingsSections s = settingsSectionsOf(
        "[Arena]\r\n  scene =  \"data/a.kelm\"  \r\nnot a key\n; AMBIENT_COLOR=1 1 1\nScene=second\n"
        "[arena]\nAMBIENT_COLOR=9 9 9\n[MUSIC\nX=1\n");
    ASSERT_EQ(s.size(), 1u);
    const SettingsSection& arena = s.at("arena");
    // The lookup key is in lower case while the name keeps the spelling of the first header, so
    // the later [arena] does not rename the entry.
    EXPECT_EQ(arena.name, "Arena");
    // The first key of a name counts; a repeated section and a broken header line are nothing new.
    using Keys = std::vector<std::pair<std::string, std::string>>;
    // The value loses the blanks around it but keeps its quotes. X=1 after the broken header lands
    // in no section at all.
    EXPECT_EQ(arena.keys, (Keys{{"scene", "\"data/a.kelm\""}}));
}

struct ChangeCase {
    const char* what;
    const char* after;
    // Compared in order: the added LOGO comes before the removed EDITOR, and when everything is
    // gone the names are sorted, not listed as in kBase.
    Names changed;
};

TEST(SettingsSections, TheSectionsAnEditChanged) {
    const ChangeCase cases[] = {
        {"the same text", kBase, {}},
        {"blanks, comments and letter case of names",
         "[music]\n  soundtrack = data/music.ogg \n; note\n[ARENA]\nscene=data/arena.kelm\nAMBIENT_COLOR=50 54 64\n"
         "[EDITOR]\nbpm=120\n",
         {}},
        {"a value", "[MUSIC]\nSOUNDTRACK=data/music.ogg\n[ARENA]\nSCENE = data/arena.kelm\nAMBIENT_COLOR=50 54 65\n"
                    "[EDITOR]\nBPM=120\n",
         {"ARENA"}},
        {"a key added", "[MUSIC]\nSOUNDTRACK=data/music.ogg\nAUDIO_OFFSET_MS=20\n[ARENA]\nSCENE = data/arena.kelm\n"
                        "AMBIENT_COLOR=50 54 64\n[EDITOR]\nBPM=120\n",
         {"MUSIC"}},
        {"a key removed", "[MUSIC]\nSOUNDTRACK=data/music.ogg\n[ARENA]\nSCENE = data/arena.kelm\n[EDITOR]\nBPM=120\n",
         {"ARENA"}},
        {"a section added and one removed", "[MUSIC]\nSOUNDTRACK=data/music.ogg\n[ARENA]\nSCENE = data/arena.kelm\n"
                                            "AMBIENT_COLOR=50 54 64\n[LOGO]\nSCENE=data/logo.kelm\n",
         {"LOGO", "EDITOR"}},
        {"everything gone", "", {"ARENA", "EDITOR", "MUSIC"}},
    };
    const SettingsSections before = settingsSectionsOf(kBase);
    for (const ChangeCase& c : cases)
        EXPECT_EQ(changedSections(before, settingsSectionsOf(c.after)), c.changed) << c.what;
}

}  // namespace
}  // namespace kelm
