/*
 * Checks how settings are read from INI text: first the functions that work on a string alone, for
 * key lookup, float lists and number prefixes, then the readers that open data/demo.ini. The file
 * tests set the path in SetUp, write a file and read it back through those readers. Trouble with a
 * file shows in two places, the debug output listener and the count of file failures; both outlive
 * a test, so the tests that check them reset them before and after.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <clocale>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/run_failures.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

struct ProfileCase {
    // Becomes part of the gtest name, so it must be unique within the suite and free of blanks and
    // punctuation.
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* defaultValue;
    // Counts the terminating zero: a size of 5 leaves "abcd" of "abcdefgh", and a size of 0 gives
    // an empty string. The default is cut in the same way.
    std::size_t bufferSize;
    const char* expected;
};

class ProfileReader : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileReader, ReadsLikeTheProfileReader) {
    const ProfileCase& c = GetParam();
    EXPECT_EQ(readProfileStringFromText(c.text, c.section, c.key, c.defaultValue, c.bufferSize), c.expected);
}

// Blanks are trimmed before one matching pair of quotes is removed, so blanks inside the quotes
// survive. A key that is present with an empty value still beats the default; the default is for a
// missing key, section or text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReader,
    ::testing::Values(
        ProfileCase{"plain", "[MUSIC]\nSOUNDTRACK=data/music.ogg\n", "MUSIC", "SOUNDTRACK", "x", 4096,
                    "data/music.ogg"},
        ProfileCase{"lowerCaseNames", "[music]\nsoundtrack=a.ogg\n", "MUSIC", "SOUNDTRACK", "", 4096, "a.ogg"},
        ProfileCase{"blanksTrimmed", "  [ MUSIC ]  \n  SOUNDTRACK  =   a b  \t\n", "MUSIC", "SOUNDTRACK", "",
                    4096, "a b"},
        ProfileCase{"crlf", "[S]\r\nK=v\r\n", "S", "K", "", 4096, "v"},
        ProfileCase{"emptyValue", "[MUSIC]\nSOUNDTRACK=\n", "MUSIC", "SOUNDTRACK", "default", 4096, ""},
        ProfileCase{"doubleQuotes", "[S]\nK= \"  quoted  \" \n", "S", "K", "", 4096, "  quoted  "},
        ProfileCase{"singleQuotes", "[S]\nK='q'\n", "S", "K", "", 4096, "q"},
        ProfileCase{"onlyOnePairRemoved", "[S]\nK=\"\"x\"\"\n", "S", "K", "", 4096, "\"x\""},
        ProfileCase{"unbalancedQuotesKept", "[S]\nK=\"x\n", "S", "K", "", 4096, "\"x"},
        ProfileCase{"mixedQuotesKept", "[S]\nK=\"x'\n", "S", "K", "", 4096, "\"x'"},
        ProfileCase{"loneQuoteKept", "[S]\nK=\"\n", "S", "K", "", 4096, "\""},
        ProfileCase{"missingFileText", "", "S", "K", "dflt", 4096, "dflt"},
        ProfileCase{"missingSection", "[T]\nK=v\n", "S", "K", "dflt", 4096, "dflt"},
        ProfileCase{"missingKey", "[S]\nJ=v\n", "S", "K", "dflt", 4096, "dflt"},
        ProfileCase{"keyOfOtherSection", "[T]\nK=t\n[S]\nJ=s\n", "S", "K", "d", 4096, "d"},
        ProfileCase{"keyAfterOtherSection", "[T]\nK=t\n[S]\nK=s\n", "S", "K", "d", 4096, "s"},
        ProfileCase{"keyBeforeAnySection", "K=v\n[S]\n", "S", "K", "d", 4096, "d"},
        ProfileCase{"firstKeyWins", "[S]\nK=1\nK=2\n", "S", "K", "", 4096, "1"},
        ProfileCase{"valueKeepsEquals", "[S]\nK=a=b\n", "S", "K", "", 4096, "a=b"},
        ProfileCase{"commentLine", "[S]\n;K=c\nK=v\n", "S", "K", "", 4096, "v"},
        ProfileCase{"noNewlineAtEnd", "[S]\nK=v", "S", "K", "", 4096, "v"},
        ProfileCase{"cutToBuffer", "[S]\nK=abcdefgh\n", "S", "K", "", 5, "abcd"},
        ProfileCase{"defaultCutToBuffer", "", "S", "K", "abcdefgh", 4, "abc"},
        ProfileCase{"defaultTrailingBlanksDropped", "", "S", "K", "d  ", 4096, "d"},
        ProfileCase{"zeroBuffer", "[S]\nK=v\n", "S", "K", "", 0, ""},
        ProfileCase{"noBracketIsNoSection", "[S\nK=v\n", "S", "K", "d", 4096, "d"}),
    [](const ::testing::TestParamInfo<ProfileCase>& paramInfo) { return std::string(paramInfo.param.name); });

struct ListCase {
    const char* name;
    const char* value;
    std::vector<float> expected;
};

class FloatListSplit : public ::testing::TestWithParam<ListCase> {};

TEST_P(FloatListSplit, SplitsCharacterByCharacter) {
    // The 99 stands for earlier content: it must still be in front afterwards, which a split that
    // cleared the list would fail.
    std::vector<float> list{99.0f};  // splitting appends
    splitFloatList(GetParam().value, list);
    std::vector<float> expected{99.0f};
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    EXPECT_EQ(list, expected);
}

// Only a blank separates. Each blank ends a token, even an empty one that reads as 0, so "1 2  3"
// gives four numbers, while a trailing blank adds none. Characters that cannot belong to a plain
// decimal are dropped before conversion: "1e5" becomes "15". Points and minus signs stay, and the
// conversion stops at a misplaced one: "1.2.3" gives 1.2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatListSplit,
    ::testing::Values(ListCase{"empty", "", {}}, ListCase{"one", "1", {1.0f}},
                      ListCase{"doubleBlank", "1 2  3", {1.0f, 2.0f, 0.0f, 3.0f}},
                      ListCase{"leadingBlank", " 4", {0.0f, 4.0f}}, ListCase{"trailingBlank", "4 ", {4.0f}},
                      ListCase{"onlyBlank", " ", {0.0f}}, ListCase{"exponentLost", "1e5", {15.0f}},
                      ListCase{"commaDoesNotSeparate", "1,5", {15.0f}},
                      ListCase{"tabDoesNotSeparate", "1\t2", {12.0f}},
                      ListCase{"fractionsAndSigns", "-0.5 .25 2.", {-0.5f, 0.25f, 2.0f}},
                      ListCase{"plusDropped", "+3", {3.0f}}, ListCase{"secondPointEnds", "1.2.3", {1.2f}},
                      ListCase{"minusInsideEnds", "1-2", {1.0f}}, ListCase{"lettersOnly", "abc", {0.0f}},
                      ListCase{"trailingLetter", "7 x", {7.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<ListCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(FloatListSplit, OverlongTokenKeepsItsFirst255Characters) {
    // 255 characters fit ("000...01"); the rest of the run ("2") is dropped.
    std::string value = std::string(254, '0') + "12 2";
    std::vector<float> list;
    splitFloatList(value, list);
    // The blank after the overlong token still ends it, so the next token starts afresh and is not
    // lost with the cut characters.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], 1.0f);
    EXPECT_EQ(list[1], 2.0f);
}

// The longest decimal prefix counts and the rest is ignored; without a prefix the result is 0. An
// exponent needs digits, so "1e+" is 1. Hexadecimal, inf and nan, which the C library's strtod
// accepts, are not numbers here: "0x10" stops at the x and gives 0.
TEST(TextToDouble, DecimalPrefixOnly) {
    EXPECT_EQ(textToDouble("  12.5abc"), 12.5);
    EXPECT_EQ(textToDouble("-1e2"), -100.0);
    EXPECT_EQ(textToDouble("1e"), 1.0);
    EXPECT_EQ(textToDouble("1e+"), 1.0);
    EXPECT_EQ(textToDouble("0x10"), 0.0);
    EXPECT_EQ(textToDouble("inf"), 0.0);
    EXPECT_EQ(textToDouble("nan"), 0.0);
    EXPECT_EQ(textToDouble("."), 0.0);
    EXPECT_EQ(textToDouble("-"), 0.0);
    EXPECT_EQ(textToDouble(""), 0.0);
    EXPECT_EQ(textToDouble(".5"), 0.5);
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { setSettingsPath("data/demo.ini"); }
    // The path is state outside the fixture, so it is put back for tests that run later.
    void TearDown() override { setSettingsPath(""); }
    // gtest builds a new fixture for each test; as a member, the directory exists before SetUp and
    // lasts until after TearDown.
    test::ScopedWorkDir dir;
};

// A default is turned into text with six decimals and read back, so small ones are rounded: 4e-7
// becomes 0.000000 and 6e-7 becomes 0.000001. Values such as 0.5 and -2.25 come through exactly.
TEST_F(SettingsFile, FloatDefaultsGoThroughSixDecimals) {
    dir.write("data/demo.ini", "[LOGO]\nSCENE=x\n");
    EXPECT_EQ(readSettingFloat("LOGO", "MISSING", 0.5f), 0.5f);
    EXPECT_EQ(readSettingFloat("LOGO", "MISSING", 4e-7f), 0.0f);
    EXPECT_EQ(readSettingFloat("LOGO", "MISSING", 6e-7f), 0.000001f);
    EXPECT_EQ(readSettingFloat("LOGO", "MISSING", -2.25f), -2.25f);
    EXPECT_EQ(readSettingFloat("NOSECTION", "X", 3.0f), 3.0f);
}

TEST_F(SettingsFile, FloatValues) {
    dir.write("data/demo.ini", "[v3x8]\nlight_intensity = 1.75\nALPHA_TEST=abc\nFOG=\"2.5\"\nE=1e3\n");
    EXPECT_EQ(readSettingFloat("V3X8", "LIGHT_INTENSITY", 0.0f), 1.75f);
    // A key that is present but holds no number gives 0, not the default of 9.
    EXPECT_EQ(readSettingFloat("V3X8", "ALPHA_TEST", 9.0f), 0.0f);
    EXPECT_EQ(readSettingFloat("V3X8", "FOG", 9.0f), 2.5f);
    // The exponent counts here, unlike in a float list, where the letter e is dropped.
    EXPECT_EQ(readSettingFloat("V3X8", "E", 9.0f), 1000.0f);
}

TEST_F(SettingsFile, FloatsIgnoreTheProcessLocale) {
    dir.write("data/demo.ini", "[S]\nK=1.5\n");
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string saved = old ? old : "C";
    // A comma locale, when the machine has one; the reader must not care.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(readSettingFloat("S", "K", 0.0f), 1.5f);
    // The default passes through text too, so both writing and reading it must use a point
    // whatever the locale.
    EXPECT_EQ(readSettingFloat("S", "MISSING", 0.25f), 0.25f);
    // The locale belongs to the whole process. The checks above are EXPECTs, which do not leave
    // the test on failure, so this line is still reached.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched) GTEST_LOG_(INFO) << "no comma locale installed; ran in the C locale";
}

TEST_F(SettingsFile, StringsAndTheirBuffer) {
    dir.write("data/demo.ini", "[MUSIC]\nSOUNDTRACK=\n[LONG]\nK=" + std::string(5000, 'a') + "\n");
    EXPECT_EQ(readSettingString("MUSIC", "SOUNDTRACK", "dflt"), "");
    // The string buffer holds 4096 bytes with the terminating zero, so 4095 of the 5000 characters
    // remain.
    EXPECT_EQ(readSettingString("LONG", "K", "").size(), 4095u);
    EXPECT_EQ(readSettingString("MUSIC", "NONE", "dflt"), "dflt");
}

TEST_F(SettingsFile, FloatValueCutTo511Characters) {
    // The 512-byte buffer keeps 511 characters: the trailing "3" is cut.
    dir.write("data/demo.ini", "[S]\nK=" + std::string(509, '0') + "123\n");
    // 509 zeros and "123" make 512 characters, one too many, so the text converted ends in "12".
    EXPECT_EQ(readSettingFloat("S", "K", 0.0f), 12.0f);
}

TEST_F(SettingsFile, MissingFileGivesDefaults) {
    EXPECT_EQ(readSettingString("MUSIC", "SOUNDTRACK", "d"), "d");
    EXPECT_EQ(readSettingFloat("MUSIC", "X", 1.5f), 1.5f);
    std::vector<float> list{1.0f};
    // The list is cleared even when there is no file to read; the old 1 must not pass for a
    // setting.
    EXPECT_TRUE(readSettingFloatList("A", "B", list).empty());
}

TEST_F(SettingsFile, ReadAnewOnEveryCall) {
    dir.write("data/demo.ini", "[S]\nK=1\n");
    EXPECT_EQ(readSettingString("S", "K", ""), "1");
    // Same length as the first text, so a cache that compared only file sizes would return the old
    // value.
    dir.write("data/demo.ini", "[S]\nK=2\n");
    EXPECT_EQ(readSettingString("S", "K", ""), "2");
}

TEST_F(SettingsFile, ListClearsAndSplits) {
    dir.write("data/demo.ini", "[ENDZEIT]\nAMBIENT_COLOR=0.1 0.2  0.3\n");
    std::vector<float> list{7.0f, 8.0f};
    // Unlike splitFloatList, this drops the 7 and 8 first, and it returns the caller's own list,
    // not a copy. The double blank in the value still yields a 0.
    std::vector<float>& same = readSettingFloatList("endzeit", "ambient_color", list);
    EXPECT_EQ(&same, &list);
    EXPECT_EQ(list, (std::vector<float>{0.1f, 0.2f, 0.0f, 0.3f}));
}

TEST_F(SettingsFile, AFileThatIsNotTextIsNamedAndEverySettingTakesItsDefault) {
    // A megabyte of noise: zero bytes and control characters in nearly every line.
    std::string noise(1000000, '\0');
    // A fixed seed makes the noise the same on every run. The unsigned arithmetic wraps by
    // definition, and the bytes come from the upper half of the state.
    std::uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 214013u + 2531011u;
        c = static_cast<char>(state >> 16);
    }
    // The file opens with a well-formed section, yet the read of SOUNDTRACK below must give the
    // default: the file is refused as a whole, not line by line.
    dir.write("data/demo.ini", "[MUSIC]\nSOUNDTRACK=data/music.ogg\n" + noise);
    std::string said;
    setDebugOutputListener([&](const char* text) { said += text; });
    clearFileFailures();
    EXPECT_EQ(readSettingString("MUSIC", "SOUNDTRACK", "none"), "none");
    EXPECT_EQ(readSettingFloat("MUSIC", "X", 2.5f), 2.5f);
    // The listener holds a reference to said, so it has to be removed before said goes out of
    // scope.
    setDebugOutputListener(nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(said.rfind("Settings: data/demo.ini is not a text file (", 0), 0u) << said;
    EXPECT_NE(said.find(" lines hold zero bytes or control characters); every setting takes its default\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once for all the reads";
    EXPECT_EQ(fileFailureCount(), 1u);
    clearFileFailures();
}

TEST_F(SettingsFile, AStrayControlCharacterLeavesTheFileText) {
    // A few damaged lines among many: the file is text; only a zero byte in a
    // value is the value's problem.
    dir.write("data/demo.ini", "; \x01 a comment\n[MUSIC]\nSOUNDTRACK=data/music.ogg\nA=1\nB=2\n");
    // One line of five holds a control character, too few for the file to be refused. The blank
    // after \x01 matters: without it the a of "a comment" would be taken as part of the hex
    // escape.
    EXPECT_EQ(readSettingString("MUSIC", "SOUNDTRACK", "none"), "data/music.ogg");
}

TEST_F(SettingsFile, AValueWithAZeroByteIsNamedAndTheDefaultUsed) {
    // Built from a count and a character, since a literal "\0" passed as a C string would end at
    // once and give an empty string.
    const std::string zero(1, '\0');
    dir.write("data/demo.ini", "[MUSIC]\nSOUNDTRACK=data/mu" + zero + "sic.ogg\nOTHER=fine\n[S]\nK=1" + zero + "\n");
    std::string said;
    setDebugOutputListener([&](const char* text) { said += text; });
    clearFileFailures();
    EXPECT_EQ(readSettingString("MUSIC", "SOUNDTRACK", "none"), "none");
    // Read twice on purpose: the same value is reported once, so the two damaged keys make two
    // messages and two failures.
    EXPECT_EQ(readSettingString("MUSIC", "SOUNDTRACK", "none"), "none");
    EXPECT_EQ(readSettingString("MUSIC", "OTHER", "none"), "fine");
    // The "1" before the zero byte is not used as a number; the value is refused whole.
    EXPECT_EQ(readSettingFloat("S", "K", 7.0f), 7.0f);
    setDebugOutputListener(nullptr);
    EXPECT_EQ(said,
              "Settings: data/demo.ini: the value of SOUNDTRACK in [MUSIC] holds a zero byte; the default is used\n"
              "Settings: data/demo.ini: the value of K in [S] holds a zero byte; the default is used\n");
    EXPECT_EQ(fileFailureCount(), 2u);
    clearFileFailures();
}

TEST_F(SettingsFile, ANumberInARangeIsTakenAtItsEndsAndRefusedPastThem) {
    struct Row {
        const char* value;
        // Both ends of the range are allowed. "abc" is not refused: it reads as 0, which lies
        // within 0 to 1. 1e309 is too large for a double and 1e30 is merely out of range, and both
        // give the default.
        float read;  // the default, 0.25, when refused
    } rows[] = {
        {"0", 0.0f},     {"1", 1.0f},    {"0.5", 0.5f},  {"1.0001", 0.25f}, {"-0.0001", 0.25f},
        {"1e309", 0.25f}, {"-1e309", 0.25f}, {"1e30", 0.25f}, {"abc", 0.0f},
    };
    for (const Row& r : rows) {
        dir.write("data/demo.ini", std::string("[S]\nK=") + r.value + "\n");
        EXPECT_EQ(readSettingFloatInRange("S", "K", 0.25f, 0.0f, 1.0f), r.read) << r.value;
    }
    EXPECT_EQ(readSettingFloatInRange("S", "MISSING", 0.25f, 0.0f, 1.0f), 0.25f);
    // Empties the shared count so that nothing from these rows carries over into a test that
    // compares it.
    clearFileFailures();
}

TEST_F(SettingsFile, OversizedFileReadsAsMissing) {
    // The key stands at the very start, before 2097152 blanks, so getting the default shows that
    // an oversized file is not read up to a limit but ignored entirely.
    dir.write("data/demo.ini", "[S]\nK=v\n" + std::string(2u << 20, ' '));
    EXPECT_EQ(readSettingString("S", "K", "d"), "d");
}

}  // namespace
}  // namespace kelm
