// The beat grid and snapping to it: the grid's edges (before its first beat,
// on a beat, halfway between two), quarter beats as the zoom allows, the
// compare controller's keys winning over the grid, and the settings it comes from.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "anim/controller_set.h"
#include "settings/settings.h"
#include "editor/editor_beat_grid.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

// A settings file in the harness's folder, read by the editor it starts.
class ScopedSettings {
public:
    ScopedSettings(EditorHarness& h, const std::string& text) : before_(settingsPath()) {
        h.dir.write("data/demo.ini", text);
        setSettingsPath("data/demo.ini");
    }
    ~ScopedSettings() { setSettingsPath(before_); }

private:
    std::string before_;
};

TEST(BeatGrid, SnapsToTheNearestPointAndNothingBeforeTheFirstBeat) {
    // 120 beats a minute: a beat each 0.5 s from 2.25 s on, quarters of 0.125 s.
    const BeatGrid grid = BeatGrid::fromTempo(120.0, 2.25);
    ASSERT_TRUE(grid.valid());
    struct Case {
        const char* what;
        float t;
        double step;
        float expected;
    };
    const Case cases[] = {
        {"long before the first beat: left alone", 1.5f, 0.5, 1.5f},
        {"half a beat before the first beat: onto it", 2.0f, 0.5, 2.25f},
        {"just before the first beat", 2.2f, 0.5, 2.25f},
        {"on the first beat", 2.25f, 0.5, 2.25f},
        {"on a later beat", 5.25f, 0.5, 5.25f},
        {"halfway between two beats: the later", 3.5f, 0.5, 3.75f},
        {"just short of halfway: the earlier", 3.49f, 0.5, 3.25f},
        {"past halfway", 3.51f, 0.5, 3.75f},
        {"quarter steps: to a quarter", 3.32f, 0.125, 3.375f},
        {"quarter steps: halfway between quarters", 3.3125f, 0.125, 3.375f},
        {"quarter steps: before the first beat", 2.0f, 0.125, 2.0f},
        {"far after the last bar of the track", 1000.1f, 0.5, 1000.25f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(grid.snap(c.t, c.step), c.expected) << c.what;
}

TEST(BeatGrid, ANegativeOffsetStartsTheGridAtItsFirstPointAfterZero) {
    // Beats at -0.3, 0.2, 0.7 s: nothing snaps before 0 s.
    const BeatGrid grid = BeatGrid::fromTempo(120.0, -0.3);
    EXPECT_FLOAT_EQ(grid.snap(0.0f, 0.5), 0.2f);
    EXPECT_FLOAT_EQ(grid.snap(0.6f, 0.5), 0.7f);
    EXPECT_FLOAT_EQ(grid.snap(-0.3f, 0.5), -0.3f) << "a time before 0 s is left alone";
}

TEST(BeatGrid, QuartersWhenTheyLieEightPixelsApart) {
    const BeatGrid grid = BeatGrid::fromTempo(120.0, 0.0);  // quarters of 0.125 s
    EXPECT_DOUBLE_EQ(grid.snapStep(64.0), 0.125) << "8 px apart";
    EXPECT_DOUBLE_EQ(grid.snapStep(63.9), 0.5) << "just under 8 px: beats";
    EXPECT_DOUBLE_EQ(grid.snapStep(1000.0), 0.125);
}

TEST(BeatGrid, TemposOutOfRangeGiveNoGrid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bpm : {0.0, -120.0, 1000.5, nan, std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(BeatGrid::fromTempo(bpm, 0.0).valid()) << bpm;
    EXPECT_FALSE(BeatGrid::fromTempo(120.0, nan).valid());
    EXPECT_TRUE(BeatGrid::fromTempo(1000.0, 0.0).valid());
    EXPECT_FLOAT_EQ(BeatGrid{}.snap(3.3f, 0.5), 3.3f) << "no grid: no snapping";
}

TEST(BeatGrid, ReadFromTheEditorSectionOfTheSettings) {
    struct Case {
        const char* text;
        bool valid;
        double beat, offset;
    };
    const Case cases[] = {
        {"[EDITOR]\nBPM=150\nOFFSET=0.12\n", true, 0.4, 0.12},
        {"[editor]\nbpm = 120\n", true, 0.5, 0.0},  // names in any case, no offset: 0
        {"[EDITOR]\nOFFSET=1\n", false, 0, 0},        // no tempo, no grid
        {"[EDITOR]\nBPM=fast\n", false, 0, 0},
        {"[MUSIC]\nBPM=120\n", false, 0, 0},          // another section's key
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EditorHarness h;
        ScopedSettings settings(h, c.text);
        const BeatGrid grid = readBeatGridSettings();
        EXPECT_EQ(grid.valid(), c.valid);
        if (c.valid) {
            EXPECT_DOUBLE_EQ(grid.beatSeconds, c.beat);
            EXPECT_DOUBLE_EQ(grid.offset, c.offset);
        }
    }
}

constexpr float kKeyBand = 0.23f;
constexpr float kInsert = 0.21f;

// An editor over a 10 s soundtrack with a grid of 120 beats a minute from
// 0.25 s, snapping on. At the harness's 1000 px, quarters lie 12.5 px apart.
struct SnappingEditor {
    explicit SnappingEditor(int widthPx = 1000) : settings(h, "[EDITOR]\nBPM=120\nOFFSET=0.25\n") {
        h.host.view.width = widthPx;
        a = &h.controllers.find("A");
        a->addKey(1.0f, 0.5f);
        a->addKey(9.0f, 0.5f);
        h.controllers.find("B").addKey(4.1f, 0.0f);
        e = &h.start();
        h.keyDown('G');
        h.keyUp('G');
    }
    EditorHarness h;
    ScopedSettings settings;
    Controller* a = nullptr;
    Editor* e = nullptr;
};

TEST(GridSnapping, GTogglesItAndTheStatusLineSaysSo) {
    SnappingEditor s;
    EXPECT_TRUE(s.e->gridSnap());
    s.h.move(0.6f, 0.7f);
    EXPECT_STREQ(s.e->statusText(), "0.60 0.70 - 0");
    EXPECT_NE(s.e->readoutLine().text.find("grid snap"), std::string::npos) << s.e->readoutLine().text;
    s.h.keyDown('G');
    EXPECT_FALSE(s.e->gridSnap());
    EXPECT_STREQ(s.e->statusText(), "0.60 0.70 - 0");
    EXPECT_EQ(s.e->readoutLine().text.find("grid snap"), std::string::npos) << s.e->readoutLine().text;
    // Control+G and Alt+G are left alone.
    s.h.keyDown(VK_CONTROL);
    s.h.keyDown('G');
    s.h.keyUp(VK_CONTROL);
    EXPECT_FALSE(s.e->gridSnap());
}

TEST(GridSnapping, WithoutAGridGSaysWhyAndStaysOff) {
    EditorHarness h;
    Editor& e = h.start();
    h.keyDown('G');
    EXPECT_FALSE(e.gridSnap());
    EXPECT_EQ(e.notice().text.rfind("no beat grid", 0), 0u) << e.notice().text;
}

TEST(GridSnapping, AnInsertedKeyLandsOnTheGrid) {
    struct Case {
        int widthPx;
        float x;
        float expected;
    };
    // 1000 px: quarter beats (12.5 px apart); 500 px: beats only (quarters 6.25 px).
    const Case cases[] = {{1000, 0.332f, 3.375f}, {500, 0.332f, 3.25f}, {500, 0.351f, 3.75f},
                          {1000, 0.01f, 0.1f}};  // before the first beat by more than half a quarter
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.widthPx) + " px at " + std::to_string(c.x));
        SnappingEditor s(c.widthPx);
        s.h.move(c.x, kInsert);
        s.h.send(WM_MBUTTONDOWN);
        ASSERT_EQ(s.a->keyCount(), 3u);
        float inserted = -1.0f;
        for (unsigned i = 0; i < 3; ++i)
            if (s.a->keyTime(i) != 1.0f && s.a->keyTime(i) != 9.0f) inserted = s.a->keyTime(i);
        EXPECT_NEAR(inserted, c.expected, 1e-4f);
    }
}

TEST(GridSnapping, AnInsertSnappedOntoAKeyAddsNothingAndNoUndoStep) {
    SnappingEditor s(500);
    s.a->addKey(1.25f, 0.2f);
    s.h.move(0.118f, kInsert);  // 1.18 s: off the handles, nearest beat 1.25 s
    ASSERT_EQ(s.e->timeline().keyAt(0.118f, 0.23f), -1);
    s.h.send(WM_MBUTTONDOWN);
    EXPECT_EQ(s.a->keyCount(), 3u);
    EXPECT_EQ(s.h.snapshotsOnDisk(), 0);
}

TEST(GridSnapping, ATimeDragSnapsAndAnyNearCompareKeyWins) {
    SnappingEditor s;
    s.e->timeline().toggleCompare(s.h.controllers.controllerAt(1));  // B: a key at 4.1 s
    s.h.move(0.1f, kKeyBand);
    s.h.send(WM_LBUTTONDOWN);
    s.h.move(0.563f, kKeyBand);
    EXPECT_FLOAT_EQ(s.a->keyTime(0), 5.625f) << "to the nearest quarter";
    s.h.keyDown(VK_SHIFT);
    s.h.move(0.405f, kKeyBand);
    EXPECT_FLOAT_EQ(s.a->keyTime(0), 4.1f) << "Shift: the compare key, off the grid";
    s.h.move(0.7f, kKeyBand);
    EXPECT_FLOAT_EQ(s.a->keyTime(0), 7.0f) << "Shift with no compare key near: the grid";
    s.h.keyUp(VK_SHIFT);
    s.h.send(WM_LBUTTONUP);
    s.h.keyDown('G');
    s.h.move(0.7f, kKeyBand);
    s.h.send(WM_LBUTTONDOWN);
    s.h.move(0.663f, kKeyBand);
    EXPECT_FLOAT_EQ(s.a->keyTime(0), 6.63f) << "snapping off: the mouse's time";
}

}  // namespace
}  // namespace kelm
