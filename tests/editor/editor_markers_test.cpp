// Markers: M names one at the play position, Page Up and Page Down go from
// one to the next, Shift+M takes one away; they are kept in
// editor/markers.txt, and a file that cannot be read is left as it was.
#include "editor/editor_markers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "anim/controller_set.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

// Passes the bytes with their length, so the parser gets exactly the string's contents and a
// refused text can be any bytes, such as the UTF-8 ones in a case below.
bool parse(MarkerList& list, const std::string& text, std::string& problem) {
    return list.parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), problem);
}

TEST(MarkerFile, ReadsTimesAndNamesInTimeOrder) {
    MarkerList list;
    std::string problem;
    // One text holds the forms a file may take: a comment, an empty line, a CRLF end, whole and
    // fractional times, and a last line without a newline. Two markers share 12.5, so the sort
    // must be stable for "Chorus one" to stay before "drop".
    ASSERT_TRUE(parse(list, "# comment\n\n12.5 Chorus one\r\n3 intro\n12.5 drop\n0.000 start", problem)) << problem;
    ASSERT_EQ(list.markers.size(), 4u);
    EXPECT_EQ(list.markers[0], (Marker{0.0f, "start"}));
    EXPECT_EQ(list.markers[1], (Marker{3.0f, "intro"}));
    EXPECT_EQ(list.markers[2], (Marker{12.5f, "Chorus one"}));
    EXPECT_EQ(list.markers[3], (Marker{12.5f, "drop"})) << "the same time: the file's order";
    // Written and read back alike.
    MarkerList again;
    // The round trip compares times exactly, which holds because 0, 3 and 12.5 lose nothing when
    // written as decimal text.
    ASSERT_TRUE(parse(again, list.text(), problem)) << problem;
    EXPECT_EQ(again.markers, list.markers);
}

TEST(MarkerFile, ADamagedFileIsRefusedWholeWithItsLine) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // The first two cases begin with a good line, so they also show that markers read before the
    // damage are dropped. A leading space leaves the time empty and counts as a wrong shape, while
    // "1 " has its space and fails on the empty name instead.
    const Case cases[] = {
        {"1 a\nnonsense\n", "line 2: expected a time in seconds, a space and a name"},
        {"1 a\n 2 b\n", "line 2: expected a time in seconds, a space and a name"},
        {"x1 a\n", "line 1: \"x1\" is not a time in seconds"},
        {"1.2.3 a\n", "line 1: \"1.2.3\" is not a time from 0 to 100000 seconds"},
        {"-1 a\n", "line 1: \"-1\" is not a time from 0 to 100000 seconds"},
        {"1e9 a\n", "line 1: \"1e9\" is not a time from 0 to 100000 seconds"},
        {"1 \n", "line 1: a name is 1 to 80 printable characters without spaces at its ends"},
        {"1 name \n", "line 1: a name is 1 to 80 printable characters without spaces at its ends"},
        {"1 tab\there\n", "line 1: a name is 1 to 80 printable characters without spaces at its ends"},
        {"1 \xc3\xa9t\xc3\xa9\n", "line 1: a name is 1 to 80 printable characters without spaces at its ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MarkerList list;
        // The list starts with a marker so that a refused parse has something to lose; revision
        // must stay too, since a changed count would report an edit that never happened.
        list.add(5.0f, "kept");
        const std::uint64_t revision = list.revision;
        std::string problem;
        EXPECT_FALSE(parse(list, c.text, problem));
        EXPECT_EQ(problem, c.problem);
        ASSERT_EQ(list.markers.size(), 1u) << "nothing changed";
        EXPECT_EQ(list.revision, revision);
    }
    MarkerList list;
    std::string problem;
    std::string many;
    // Counting from 0 to 2000 inclusive makes 2001 lines, one over the limit.
    for (int i = 0; i <= 2000; ++i) many += std::to_string(i) + " m\n";
    EXPECT_FALSE(parse(list, many, problem));
    EXPECT_EQ(problem, "more than 2000 markers");
    // 300 * 1024 is 307200 bytes in a single comment line with no marker in it, so only the size
    // can be the reason for refusal.
    EXPECT_FALSE(parse(list, std::string(300 * 1024, '#'), problem));
    EXPECT_EQ(problem, "larger than 262144 bytes");
}

TEST(MarkerList, BeforeAfterAndNearest) {
    MarkerList list;
    for (float t : {2.0f, 5.0f, 8.0f}) list.add(t, "m");
    // The second argument is a tolerance: the marker at 5.0 lies within 0.001 of the position and
    // is skipped, which leaves 2.0 before it and 8.0 after it.
    EXPECT_EQ(list.before(5.0f, 0.001f)->time, 2.0f) << "not the one it stands on";
    EXPECT_EQ(list.after(5.0f, 0.001f)->time, 8.0f);
    EXPECT_EQ(list.before(2.0f, 0.001f), nullptr);
    EXPECT_EQ(list.after(8.0f, 0.001f), nullptr);
    Marker removed;
    // 6.5 is 1.5 from both 5.0 and 8.0, outside the reach of 1.0; 7.5 is 0.5 from 8.0, so that one
    // goes.
    EXPECT_FALSE(list.removeNear(6.5f, 1.0f, &removed));
    EXPECT_TRUE(list.removeNear(7.5f, 1.0f, &removed));
    EXPECT_EQ(removed.time, 8.0f);
    EXPECT_EQ(list.markers.size(), 2u);
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string fileText(const EditorHarness& h) {
    std::ifstream in(h.dir.path() / "editor/markers.txt", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// As the window sends a key: down, for a letter its character, up.
void press(EditorHarness& h, int vk) {
    h.keyDown(vk);
    // Key codes of letters are the upper-case characters, but the character sent is lower-case:
    // 'M' (77) gives 'm' (109), even while Shift is held.
    if (vk >= 'A' && vk <= 'Z') h.send(WM_CHAR, static_cast<WordParam>(vk - 'A' + 'a'));
    h.keyUp(vk);
}

// Only lower-case letters are mapped to their key. Other characters go out as a key code of the
// same value without a WM_CHAR, so keep the text to lower-case letters.
void type(EditorHarness& h, const std::string& text) {
    for (char c : text) press(h, c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<unsigned char>(c));
}

TEST(EditorMarkers, MNamesOneAtThePlayPositionAndPageKeysJumpBetweenThem) {
    EditorHarness h;
    Editor& e = h.start();
    DemoClock& clock = h.demo.clock();
    for (float t : {2.5f, 6.0f}) {
        clock.setRunningTime(t);
        press(h, 'M');
        ASSERT_TRUE(e.entryLine().isOpen());
        EXPECT_EQ(e.entryLine().text, "marker " + std::to_string(e.markers().markers.size() + 1));
        // The first marker accepts the suggested name; for the second, typing replaces the
        // suggestion, giving "drop" and not "marker 2drop".
        if (t > 5.0f) type(h, "drop");
        press(h, VK_RETURN);
    }
    ASSERT_EQ(e.markers().markers.size(), 2u);
    EXPECT_EQ(e.markers().markers[0], (Marker{2.5f, "marker 1"}));
    EXPECT_EQ(e.markers().markers[1], (Marker{6.0f, "drop"}));
    EXPECT_EQ(fileText(h), "# Kelm editor markers: the time in seconds, a space, the name\n2.500 marker 1\n6.000 drop\n");
    EXPECT_TRUE(e.undoSteps().empty()) << "markers are no controller edit";

    clock.setRunningTime(9.0f);
    press(h, VK_PRIOR);
    EXPECT_FLOAT_EQ(clock.now(), 6.0f);
    EXPECT_EQ(e.notice().text, "at marker \"drop\" (6.000s)");
    // The clock now stands exactly on "drop", so this press has to pass over it to reach 2.5; the
    // next finds nothing earlier and leaves the clock alone.
    press(h, VK_PRIOR);
    EXPECT_FLOAT_EQ(clock.now(), 2.5f);
    press(h, VK_PRIOR);
    EXPECT_FLOAT_EQ(clock.now(), 2.5f);
    EXPECT_EQ(e.notice().text, "no marker before the play position");
    press(h, VK_NEXT);
    EXPECT_FLOAT_EQ(clock.now(), 6.0f);

    // Shift+M: the nearest one within a second goes, from the file too.
    clock.setRunningTime(6.4f);
    // Shift stays down around the whole press. From 6.4 "drop" is 0.4 s away and "marker 1" 3.9 s,
    // so only "drop" is in reach.
    h.keyDown(VK_SHIFT);
    press(h, 'M');
    h.keyUp(VK_SHIFT);
    ASSERT_EQ(e.markers().markers.size(), 1u);
    EXPECT_EQ(fileText(h), "# Kelm editor markers: the time in seconds, a space, the name\n2.500 marker 1\n");
}

TEST(EditorMarkers, TheNextRunReadsThemAndTheTimelineShowsThem) {
    EditorHarness h;
    // Written before start(), which reads it, and out of time order, so "verse" coming first shows
    // the sorting.
    h.dir.write("editor/markers.txt", "30 chorus\n10 verse\n");
    Editor& e = h.start();
    ASSERT_EQ(e.markers().markers.size(), 2u);
    EXPECT_EQ(e.markers().markers[0].name, "verse");
    // Comparing addresses shows that the timeline points at the editor's own list and needs no
    // copy refreshed after an edit.
    EXPECT_EQ(e.timeline().markers, &e.markers());
    EXPECT_TRUE(e.notice().text.empty());
}

TEST(EditorMarkers, AFileThatCannotBeReadIsKeptAsItWas) {
    EditorHarness h;
    const std::string damaged = "10 verse\n20\n";
    h.dir.write("editor/markers.txt", damaged);
    Editor& e = h.start();
    EXPECT_TRUE(e.markers().markers.empty());
    EXPECT_EQ(e.notice().text, "editor/markers.txt: line 2: expected a time in seconds, a space and a name; "
                               "no markers shown, the file is kept");
    EXPECT_NE(h.host.told.find("editor/markers.txt: line 2"), std::string::npos);
    h.demo.clock().setRunningTime(3.0f);
    // A new marker is still accepted in memory, but saving is refused: writing the list out now
    // would replace the unread file and lose "10 verse".
    press(h, 'M');
    press(h, VK_RETURN);
    EXPECT_EQ(e.markers().markers.size(), 1u) << "shown for this run";
    EXPECT_EQ(e.notice().text.rfind("markers not saved: editor/markers.txt could not be read", 0), 0u);
    EXPECT_EQ(fileText(h), damaged);
}

TEST(EditorMarkers, ALinkOrFifoInItsPlaceIsNotRead) {
    EditorHarness h;
    // The link's target is a valid marker file, so an empty list can only come from refusing the
    // link itself, not from its contents.
    h.dir.write("elsewhere.txt", "10 a\n");
    std::filesystem::create_symlink(h.dir.path() / "elsewhere.txt", h.dir.path() / "editor/markers.txt");
    Editor& e = h.start();
    EXPECT_TRUE(e.markers().markers.empty());
    EXPECT_EQ(e.notice().text.rfind("editor/markers.txt: ", 0), 0u) << e.notice().text;
    EXPECT_EQ(e.notice().kind, EditorNotice::Kind::Failed);
}

}  // namespace
}  // namespace kelm
