/*
 * Sends mouse and key messages to the editor and checks the edits, selections, drags and undo
 * steps they lead to. The harness turns unit-square positions into pixels of a 1000 by 500
 * viewport, and the height of the mouse decides what a button does: key handles near 0.23, inserts
 * around them, the curve from 0.25 to 0.4, waveform and zoom range lower down. A button acts where
 * the last move left the mouse, so each gesture is a move followed by a press. Widgets that a
 * frame places, such as the segment buttons, need a drawFrame() before they can be clicked.
 */
#include <gtest/gtest.h>

#include "anim/controller_set.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

// Heights in the unit square: the middle of the key handles, and a point over the curve well above
// them.
constexpr float kKeyBand = 0.23f;
constexpr float kCurveBand = 0.3f;

// Keys at 1 s, 5 s and 9 s (x 0.1, 0.5, 0.9 of a 10 s soundtrack).
Controller& threeKeys(EditorHarness& h, const char* name = "A") {
    // A controller made first is the one the editor shows after start(), so the mouse gestures in
    // a test edit the keys added here.
    Controller& c = h.controllers.find(name);
    c.addKey(1.0f, 0.5f);
    c.addKey(5.0f, 0.2f);
    c.addKey(9.0f, 0.9f);
    return c;
}

TEST(EditorInput, MouseMapsThroughTheViewport) {
    EditorHarness h;
    Editor& e = h.start();
    // With this viewport x is 200 / 800 = 0.25, the offset of 40 left in, while y is 1 - (160 -
    // 60) / 400 = 0.75, with the offset of 60 taken off and the axis turned upwards.
    h.host.view = EditorViewport{40, 60, 800, 400};
    h.send(WM_MOUSEMOVE, 0, packMousePosition(200, 160));
    EXPECT_FLOAT_EQ(e.mouseX(), 0.25f) << "the viewport's x is not subtracted";
    EXPECT_FLOAT_EQ(e.mouseY(), 0.75f);
    EXPECT_STREQ(e.statusText(), "0.25 0.75 - 0");
    EXPECT_FALSE(e.cursorLineVisible()) << "above the timeline";
    // Now x is 0.5, which is 5 s of 10, and y is 0.15, low enough for the cursor line to show.
    h.send(WM_MOUSEMOVE, 0, packMousePosition(400, 400));
    EXPECT_TRUE(e.cursorLineVisible());
    EXPECT_FLOAT_EQ(e.cursorTime(), 5.0f);
    // Buttons act where the last move left the mouse, not where they say.
    const int reads = h.host.viewportReads;
    h.send(WM_LBUTTONDOWN, 0, packMousePosition(0, 0));
    EXPECT_EQ(h.host.viewportReads, reads + 1) << "every message reads the viewport";
    EXPECT_FLOAT_EQ(e.mouseX(), 0.5f);
}

// The press both selects the key and prepares a drag, so the snapshot is written before it is
// known whether anything will move. A release without a change throws the snapshot away and leaves
// the history empty.
TEST(EditorInput, AClickSelectsAKeyAndItStaysSelected) {
    EditorHarness h;
    threeKeys(h);
    Editor& e = h.start();
    h.move(0.1f, kKeyBand);
    EXPECT_EQ(e.hoveredKey(), 0);
    h.send(WM_LBUTTONDOWN);
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(e.dragState(), DragState::KeyTime);
    EXPECT_EQ(h.snapshotsOnDisk(), 1) << "the set before a possible drag";
    h.send(WM_LBUTTONUP);
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{0})) << "for Enter, the arrows or a copy";
    EXPECT_EQ(e.dragState(), DragState::None);
    EXPECT_EQ(h.snapshotsOnDisk(), 0) << "it moved nothing: no undo step";
    EXPECT_TRUE(e.undoSteps().empty());
    // A click on another key selects that one alone; one on empty space in
    // the band, none.
    h.leftAt(0.9f, kKeyBand);
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{2}));
    h.leftAt(0.3f, kKeyBand);
    EXPECT_TRUE(e.selectedKeys().empty());
}

TEST(EditorInput, TimeDragStopsAtTheNeighbours) {
    EditorHarness h;
    Controller& c = threeKeys(h);
    Editor& e = h.start();
    h.move(0.5f, kKeyBand);
    h.send(WM_LBUTTONDOWN);
    h.move(0.7f, kKeyBand);
    EXPECT_FLOAT_EQ(c.keyTime(1), 7.0f);
    EXPECT_EQ(e.hoveredKey(), -1);
    // 9.5 s would pass the key at 9 s. Such a move is ignored and not clamped to the neighbour, so
    // the key stays where the last valid move put it and key indices keep their time order.
    h.move(0.95f, kKeyBand);
    EXPECT_FLOAT_EQ(c.keyTime(1), 7.0f) << "never past the next key";
    h.move(0.6f, 0.5f);
    EXPECT_FLOAT_EQ(c.keyTime(1), 6.0f) << "follows the mouse's x at any height";
    h.send(WM_LBUTTONUP);
    h.move(0.3f, kKeyBand);
    EXPECT_FLOAT_EQ(c.keyTime(1), 6.0f) << "the drag ended";
}

TEST(EditorInput, ShiftSnapsATimeDragToTheCompareKeys) {
    EditorHarness h;
    Controller& c = threeKeys(h);
    h.controllers.find("B").addKey(3.0f, 1.0f);
    Editor& e = h.start();
    // B's key at 3 s is a snap target because B is the compare controller; the editor still edits
    // A.
    e.timeline().toggleCompare(h.controllers.controllerAt(1));
    h.move(0.5f, kKeyBand);
    h.send(WM_LBUTTONDOWN);
    h.keyDown(VK_SHIFT);
    // 3.06 s is close enough to snap, and the result is the compare key's exact time, hence the
    // comparison without tolerance. At 3.5 s the distance of 0.5 s is too large, even with Shift
    // still down.
    h.move(0.306f, kKeyBand);
    EXPECT_EQ(c.keyTime(1), 3.0f);
    h.move(0.35f, kKeyBand);
    EXPECT_FLOAT_EQ(c.keyTime(1), 3.5f) << "no compare key near: plain time";
}

TEST(EditorInput, ControlClicksAddAndTakeOutAndMoveNothing) {
    EditorHarness h;
    Controller& c = threeKeys(h);
    Editor& e = h.start();
    h.leftAt(0.9f, kKeyBand);
    h.keyDown(VK_CONTROL);
    h.leftAt(0.1f, kKeyBand);
    h.leftAt(0.5f, kKeyBand);
    // The selection keeps the order of the clicks and is not sorted by key index.
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{2, 0, 1})) << "Control adds to the plain click's key";
    h.leftAt(0.9f, kKeyBand);
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{0, 1})) << "and takes a selected one out";
    h.move(0.5f, kKeyBand);
    // Control acts at the press: key 1 leaves the selection at once, and the move that follows
    // finds no drag to continue.
    h.send(WM_LBUTTONDOWN);
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{0}));
    h.move(0.7f, kKeyBand);
    EXPECT_FLOAT_EQ(c.keyTime(1), 5.0f) << "a Control press drags nothing";
    h.send(WM_LBUTTONUP);
    h.keyUp(VK_CONTROL);
    EXPECT_TRUE(e.undoSteps().empty());
}

// Keys at 1 s, 5 s and 9 s with values 0.5, 0 and 1: the value view is 0 to
// 1 over the curve band's 0.15 of the height.
Controller& fullRange(EditorHarness& h) {
    Controller& c = h.controllers.find("A");
    // The keys at 0 and 1 keep the value view at 0 to 1 while the first key is dragged between
    // them, so the scale stays the same through a test.
    c.addKey(1.0f, 0.5f);
    c.addKey(5.0f, 0.0f);
    c.addKey(9.0f, 1.0f);
    return c;
}

// Each move adds its own distance, divided by the band's height of 0.15, to the current value.
// 0.03 up is 0.2 of value, so 0.5 becomes 0.7; with Shift the same distance adds 0.02, and after
// its release 0.2 again, giving 0.92. Because the steps add up, pressing or releasing Shift in
// mid-drag makes the value neither jump nor start over.
TEST(EditorInput, AValueDragFollowsTheMouseThroughTheValueViewTenTimesFinerWithShift) {
    EditorHarness h;
    Controller& c = fullRange(h);
    Editor& e = h.start();
    ASSERT_EQ(e.timeline().values, (ValueView{0.0f, 1.0f}));
    h.move(0.1f, kKeyBand);  // hover, no selection
    h.send(WM_RBUTTONDOWN);
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(e.dragState(), DragState::KeyValue);
    h.move(0.1f, kKeyBand + 0.03f);  // a fifth of the band
    EXPECT_NEAR(c.keyValue(0), 0.7f, 1e-4f);
    h.keyDown(VK_SHIFT);
    h.move(0.1f, kKeyBand + 0.06f);
    EXPECT_NEAR(c.keyValue(0), 0.72f, 1e-4f) << "Shift: a tenth of that";
    h.keyUp(VK_SHIFT);
    h.move(0.1f, kKeyBand + 0.09f);
    EXPECT_NEAR(c.keyValue(0), 0.92f, 1e-4f) << "on from where it was, not from the press";
    h.move(0.1f, kKeyBand + 0.3f);
    EXPECT_EQ(c.keyValue(0), 1.0f) << "values stay at most 1";
    h.move(0.1f, kKeyBand - 0.2f);
    EXPECT_EQ(c.keyValue(0), 0.0f) << "and at least 0";
    EXPECT_FLOAT_EQ(c.keyValue(1), 0.0f);
    h.send(WM_RBUTTONUP);
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(e.dragState(), DragState::None);
    // All the moves between press and release make one undo step.
    ASSERT_EQ(e.undoSteps().size(), 1u);
    EXPECT_EQ(e.undoSteps()[0].what, "key value changed");
}

TEST(EditorInput, SelectedKeysMoveInValueAlikeEachFromItsOwn) {
    EditorHarness h;
    Controller& c = fullRange(h);
    Editor& e = h.start();
    h.leftAt(0.1f, kKeyBand);
    h.keyDown(VK_CONTROL);
    h.leftAt(0.5f, kKeyBand);
    h.keyUp(VK_CONTROL);
    h.move(0.3f, 0.3f);  // over the curve, no key under the mouse
    h.send(WM_RBUTTONDOWN);
    h.move(0.3f, 0.33f);  // a fifth of the band up
    EXPECT_NEAR(c.keyValue(0), 0.7f, 1e-4f);
    EXPECT_NEAR(c.keyValue(1), 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(c.keyValue(2), 1.0f) << "not selected";
    h.send(WM_RBUTTONUP);
    EXPECT_EQ(e.selectedKeys().size(), 2u);
    // A right press on a key outside the selection drags that key alone.
    h.move(0.9f, kKeyBand);
    h.send(WM_RBUTTONDOWN);
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{2}));
    h.send(WM_RBUTTONUP);
}

// Brightness moves between 0 and 0.06: fitted, the band shows 0 to 0.066,
// and a pixel of a 500-pixel window is 0.066 / 75 of value.
TEST(EditorInput, ASmallRangeControllerFillsTheBandAndMovesFinely) {
    EditorHarness h;
    Controller& c = h.controllers.find("Postprocessor: brightness");
    c.addKey(1.0f, 0.0f);
    c.addKey(5.0f, 0.06f);
    c.addKey(9.0f, 0.02f);
    Editor& e = h.start();
    EXPECT_FLOAT_EQ(e.timeline().values.low, 0.0f);
    EXPECT_NEAR(e.timeline().values.high, 0.066f, 1e-6f);
    EXPECT_NEAR(e.timeline().valueToY(0.06f), 0.25f + 0.15f * 0.06f / 0.066f, 1e-6f) << "near the band's top";
    h.move(0.5f, kKeyBand);
    h.send(WM_RBUTTONDOWN);
    // Row 385 is height 0.23 of a 500-pixel window, as (1 - 0.23) * 500 = 385, and rows count
    // downwards. One pixel is 0.002 of the height, or 1/75 of the band's 0.15.
    h.send(WM_MOUSEMOVE, 0, packMousePosition(500, 385 - 1));  // a pixel up
    EXPECT_NEAR(c.keyValue(1), 0.06f + 0.066f / 75.0f, 1e-6f);
    h.keyDown(VK_SHIFT);
    h.send(WM_MOUSEMOVE, 0, packMousePosition(500, 385 - 2));
    EXPECT_NEAR(c.keyValue(1), 0.06f + 1.1f * 0.066f / 75.0f, 1e-6f) << "a tenth of a pixel's worth";
    h.keyUp(VK_SHIFT);
    h.send(WM_RBUTTONUP);
}

TEST(EditorInput, RightPressAtTheWaveformShowsAll) {
    EditorHarness h;
    Editor& e = h.start();
    // A zoom to 1000 sample frames, so that going back to all 441000 is a visible change.
    e.timeline().viewStart = 1000;
    e.timeline().viewEnd = 2000;
    h.move(0.5f, 0.17f);
    h.send(WM_RBUTTONDOWN);
    EXPECT_EQ(e.timeline().viewStart, 0u);
    EXPECT_EQ(e.timeline().viewEnd, 441000u);
    EXPECT_EQ(e.dragState(), DragState::None);
}

TEST(EditorInput, MiddleClickInsertsOnTheCurveBetweenKeysOnly) {
    struct Case {
        float x, y;
        bool adds;
        int hovered;  // the new key is hovered only inside the handles' band
    };
    // Height decides whether a click inserts, and the fourth case shows that a key under the mouse
    // blocks it. At 0.21 and 0.246 a key is added without being hovered afterwards, so the insert
    // band reaches further both ways than the handles.
    const Case cases[] = {{0.3f, 0.21f, true, -1},  {0.3f, 0.235f, true, 1}, {0.3f, 0.246f, true, -1},
                          {0.1f, 0.23f, false, 0},  {0.3f, 0.19f, false, -1}, {0.3f, 0.26f, false, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << " " << k.y);
        EditorHarness h;
        Controller& c = threeKeys(h);
        Editor& e = h.start();
        // Inserting a key renumbers the segments behind it, so a selected index could point at
        // another segment. The middle click drops the selection in all six cases, even where it
        // adds nothing.
        e.selectSegment(1);
        h.move(k.x, k.y);
        h.send(WM_MBUTTONDOWN);
        EXPECT_EQ(e.selectedSegment(), -1);
        EXPECT_EQ(e.timeline().highlightedSegment, -1);
        EXPECT_EQ(c.keyCount(), k.adds ? 4u : 3u);
        EXPECT_EQ(h.snapshotsOnDisk(), k.adds ? 1 : 0);
        if (k.adds) {
            // On the curve: 3 s lies halfway between 0.5 at 1 s and 0.2 at 5 s.
            EXPECT_FLOAT_EQ(c.keyTime(1), 3.0f);
            EXPECT_NEAR(c.keyValue(1), 0.35f, 1e-5f);
            EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{1})) << "the new key is selected";
        }
        EXPECT_EQ(e.hoveredKey(), k.hovered);
    }
}

// The curve sampled every 10 ms over the 10 s soundtrack.
std::vector<float> sampled(Controller& c) {
    // Takes 1001 samples, both ends included. evaluate() changes the controller, so its value
    // afterwards is the one at 10 s.
    std::vector<float> v;
    for (int i = 0; i <= 1000; ++i) {
        c.evaluate(static_cast<float>(i) / 100.0f);
        v.push_back(c.value());
    }
    return v;
}

std::vector<std::uint32_t> modesOf(const Controller& c) {
    std::vector<std::uint32_t> m;
    // n keys have n - 1 segments. Writing the test as i + 1 < count keeps it right for no keys,
    // where an unsigned count - 1 would wrap around.
    for (unsigned i = 0; i + 1 < c.keyCount(); ++i) {
        const SegmentMode mode = c.segmentMode(i);
        // Packs a mode into one number so that whole lists compare with ==. It is taken apart
        // again with / 16 and % 16, which works as long as endpoints stay below 16.
        m.push_back(mode.shape * 16 + mode.endpoints);
    }
    return m;
}

TEST(EditorInput, AnInsertKeepsTheCurveAndItsDeletionTheModes) {
    struct Key {
        float time, value;
    };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<std::uint32_t> modes;  // shape * 16 + endpoints per segment
        float at;                          // seconds, x = at / 10
        float changesFrom, changesTo;      // where the curve may differ afterwards (none when equal)
        std::vector<std::uint32_t> modesAfter;
    };
    const std::uint32_t linOneone = linear * 16 + oneone, linValval = linear * 16 + valval;
    const std::uint32_t smoothValval = smoothstep * 16 + valval, expValval = exponential * 16 + valval;
    // An insert between two keys gives both halves the old segment's shape. One outside the keys
    // adds a linear valval segment and leaves the existing modes alone, moved up by one index when
    // it comes first. In the smoothstep case the curve must change: at 3.5 s the single S gives
    // 0.156, but the first of two halves, rising to 0.5 at 5 s, gives 0.25.
    const Case cases[] = {
        // A fade's overlay: full until 4 s, then a flat 0 that the insert must leave flat.
        {"flat part after a oneone segment", {{0, 0}, {4, 0}, {8, 0}}, {linOneone, linValval}, 6, 0, 0,
         {linOneone, linValval, linValval}},
        {"linear ramp", {{1, 0.2f}, {9, 0.8f}}, {linValval}, 5, 0, 0, {linValval, linValval}},
        // Both halves of an S keep its shape, so only the split segment can change.
        {"smoothstep after a oneone segment", {{0, 0}, {2, 0}, {8, 1}}, {linOneone, smoothValval}, 5, 2, 8,
         {linOneone, smoothValval, smoothValval}},
        {"before the first key", {{3, 0.5f}, {7, 0.2f}}, {linOneone}, 1, 0, 0, {linValval, linOneone}},
        {"after the last key", {{1, 0.5f}, {4, 0.3f}}, {expValval}, 8, 0, 0, {expValval, linValval}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EditorHarness h;
        Controller& c = h.controllers.find("A");
        for (const Key& key : k.keys) c.addKey(key.time, key.value);
        // Modes are set once all keys are there, since segment i needs key i + 1.
        for (unsigned i = 0; i < k.modes.size(); ++i) c.setSegmentMode(i, k.modes[i] / 16, k.modes[i] % 16);
        ASSERT_EQ(modesOf(c), k.modes);
        Editor& e = h.start();
        const std::vector<float> before = sampled(c);
        const std::vector<std::uint32_t> modesBefore = modesOf(c);

        h.move(k.at / 10.0f, 0.21f);
        h.send(WM_MBUTTONDOWN);
        ASSERT_EQ(c.keyCount(), k.keys.size() + 1);
        EXPECT_EQ(modesOf(c), k.modesAfter);
        const std::vector<float> after = sampled(c);
        for (int i = 0; i <= 1000; ++i) {
            const float t = static_cast<float>(i) / 100.0f;
            // Both bounds are excluded, so the keys at 2 s and 8 s are still compared; with equal
            // bounds nothing is skipped.
            if (k.changesFrom < t && t < k.changesTo) continue;
            // A split ramp's halves may round the last bit differently.
            ASSERT_NEAR(after[i], before[i], 1e-6f) << "at " << t << " s";
        }

        // Delete + right click on the new key gives the old curve back.
        e.drawFrame();
        h.keyDown(VK_DELETE);
        // The insert was made below the handles, so the mouse has to move up into their band for
        // the new key to be hovered and deleted.
        h.move(k.at / 10.0f, kKeyBand);
        h.send(WM_RBUTTONDOWN);
        h.keyUp(VK_DELETE);
        ASSERT_EQ(c.keyCount(), k.keys.size());
        EXPECT_EQ(modesOf(c), modesBefore);
        // Here the samples must match exactly: with the same keys and modes back, the same
        // arithmetic runs again.
        EXPECT_EQ(sampled(c), before);
    }
}

TEST(EditorInput, AnInsertOnAFadesFlatPartLeavesItAtZero) {
    // The case by hand: a fade's overlay full (oneone) until 4 s, 0 from there.
    EditorHarness h;
    Controller& c = h.controllers.find("Overlay: Fade Out");
    c.addKey(0.0f, 0.0f);
    c.addKey(4.0f, 0.0f);
    c.addKey(8.0f, 0.0f);
    // oneone makes the segment 1 throughout although both its keys hold 0. If the insert at 6 s
    // passed that mode on to the flat part, the overlay would come back there.
    c.setSegmentMode(0, linear, oneone);
    h.start();
    h.move(0.6f, 0.21f);
    h.send(WM_MBUTTONDOWN);
    ASSERT_EQ(c.keyCount(), 4u);
    // Samples on both sides of the new key and at the key itself, so that each half of the split
    // part is covered.
    for (float t : {4.0f, 5.0f, 5.99f, 6.0f, 6.5f, 7.99f}) {
        c.evaluate(t);
        EXPECT_EQ(c.value(), 0.0f) << t;
    }
    c.evaluate(2.0f);
    EXPECT_EQ(c.value(), 1.0f);
}

TEST(EditorInput, DeleteWithARightClickRemovesAndSnapshotsOnlyWhatItRemoves) {
    EditorHarness h;
    Controller& c = threeKeys(h);
    Editor& e = h.start();
    h.keyDown(VK_DELETE);
    h.move(0.3f, kKeyBand);
    h.send(WM_RBUTTONDOWN);
    EXPECT_EQ(c.keyCount(), 3u);
    EXPECT_EQ(h.snapshotsOnDisk(), 0) << "nothing deleted, no undo step";
    EXPECT_TRUE(e.undoSteps().empty());
    h.move(0.5f, kKeyBand);
    // Selected so that the check below can see it dropped: deleting a key joins two segments and
    // renumbers the rest.
    e.selectSegment(0);
    h.send(WM_RBUTTONDOWN);
    EXPECT_EQ(c.keyCount(), 2u);
    // The key from 9 s has moved down to index 1.
    EXPECT_FLOAT_EQ(c.keyTime(1), 9.0f);
    EXPECT_EQ(h.snapshotsOnDisk(), 1);
    ASSERT_EQ(e.undoSteps().size(), 1u);
    EXPECT_EQ(e.undoSteps()[0].what, "key deleted");
    EXPECT_EQ(e.hoveredKey(), -1);
    EXPECT_EQ(e.selectedSegment(), -1);
    EXPECT_EQ(e.dragState(), DragState::None) << "no value drag starts";
}

TEST(EditorInput, ZoomRangeDraggedBelowTheRuler) {
    EditorHarness h;
    Editor& e = h.start();
    e.selectSegment(2);
    h.move(0.4f, 0.1f);
    h.send(WM_LBUTTONDOWN);
    EXPECT_TRUE(e.rangeSelecting());
    EXPECT_EQ(e.selectedSegment(), -1);
    EXPECT_TRUE(e.timeline().selectionVisible);
    // Dragged from right to left, the range keeps its start at 4 s and its end at 2 s. The release
    // puts them in order for the view: 2 s is frame 88200 and 4 s is frame 176400.
    h.move(0.2f, 0.05f);
    EXPECT_FLOAT_EQ(e.timeline().selectionStart, 4.0f);
    EXPECT_FLOAT_EQ(e.timeline().selectionEnd, 2.0f);
    h.send(WM_LBUTTONUP);
    EXPECT_FALSE(e.rangeSelecting());
    EXPECT_FALSE(e.timeline().selectionVisible);
    EXPECT_EQ(e.timeline().viewStart, 88200u);
    EXPECT_EQ(e.timeline().viewEnd, 176400u);
    // The mouse has not moved since the zoom, yet its time is worked out anew: 2 s plus 0.2 of the
    // 2 s now in view.
    EXPECT_FLOAT_EQ(e.cursorTime(), 2.4f) << "x 0.2 in the new view";
}

TEST(EditorInput, TabClickSeeksDemoAndMusicTogether) {
    EditorHarness h;
    ASSERT_TRUE(h.openMusic());
    Editor& e = h.start();
    h.keyDown(VK_TAB);
    e.selectKeys({1});
    // A height of 0.7 is far above the timeline: with Tab held, a click seeks by its x alone, here
    // to 0.25 of 10 s.
    h.move(0.25f, 0.7f);
    h.send(WM_LBUTTONDOWN);
    EXPECT_FLOAT_EQ(h.demo.clock().now(), 2.5f);
    EXPECT_FLOAT_EQ(h.music.timeSeconds(), 2.5f);
    EXPECT_EQ(e.selectedKeys(), (std::vector<std::uint32_t>{1})) << "a seek keeps the selection";
    EXPECT_FALSE(e.rangeSelecting());

    // A clock started later (--start) still lands on the clicked time.
    h.demo.clock().reset(30.0f);
    h.move(0.5f, 0.1f);
    h.send(WM_LBUTTONDOWN);
    EXPECT_FLOAT_EQ(h.demo.clock().now(), 5.0f);
    EXPECT_FLOAT_EQ(h.music.timeSeconds(), 5.0f);
    EXPECT_FALSE(e.rangeSelecting()) << "nothing else happens for a seek";
}

TEST(EditorInput, TransportButtonsPlayPauseAndRecord) {
    EditorHarness h;
    threeKeys(h);
    Editor& e = h.start();
    // Play, pause and record stand 0, 0.033 and 0.066 along the bar; the extra 0.01 and 0.02 move
    // the point inside each button.
    h.leftAt(0.9f + 0.033f + 0.01f, 0.87f + 0.02f);
    EXPECT_EQ(h.demo.state(), DemoState::Paused);
    h.leftAt(0.9f + 0.01f, 0.87f + 0.02f);
    EXPECT_EQ(h.demo.state(), DemoState::Running);

    h.leftAt(0.9f + 0.066f + 0.01f, 0.87f + 0.02f);
    EXPECT_TRUE(e.recordMode());
    EXPECT_TRUE(e.stepOpen()) << "the pass is no undo step yet";
    EXPECT_EQ(h.snapshotsOnDisk(), 1) << "but the set before it is kept";
    h.leftAt(0.9f + 0.066f + 0.01f, 0.87f + 0.02f);
    EXPECT_FALSE(e.recordMode());
    EXPECT_FALSE(e.stepOpen());
    EXPECT_TRUE(e.undoSteps().empty()) << "a pass that added no key is no step";
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
}

TEST(EditorInput, SegmentSelectionAndItsButtons) {
    EditorHarness h;
    Controller& c = threeKeys(h);
    Editor& e = h.start();
    // 3 s lies between the keys at 1 s and 5 s, which makes it segment 0.
    h.leftAt(0.3f, kCurveBand);
    EXPECT_EQ(e.selectedSegment(), 0);
    EXPECT_EQ(e.timeline().highlightedSegment, 0);
    e.drawFrame();  // places the segment bar at the segment's first key
    EXPECT_FLOAT_EQ(e.segmentButtons().x, 0.1f);
    EXPECT_FLOAT_EQ(e.segmentButtons().y, 0.4f);

    // smoothstep (id 1 at 0, 0.17), then valone (id 6 at 0.038, 0.17).
    h.leftAt(0.1f + 0.01f, 0.4f + 0.17f + 0.02f);
    EXPECT_EQ(c.segmentMode(0).shape, 2u);
    EXPECT_EQ(c.segmentMode(0).endpoints, 1u);
    EXPECT_EQ(h.snapshotsOnDisk(), 1);
    EXPECT_EQ(e.selectedSegment(), 0) << "released inside the segment's width";
    h.leftAt(0.1f + 0.038f + 0.01f, 0.4f + 0.17f + 0.02f);
    EXPECT_EQ(c.segmentMode(0).shape, 2u);
    EXPECT_EQ(c.segmentMode(0).endpoints, 3u);
    EXPECT_EQ(h.snapshotsOnDisk(), 2);

    // A click in the curve band over another segment selects that one.
    h.leftAt(0.7f, kCurveBand);
    EXPECT_EQ(e.selectedSegment(), 1);
    // A release outside the selected segment deselects it.
    h.move(0.3f, 0.6f);
    h.send(WM_LBUTTONUP);
    EXPECT_EQ(e.selectedSegment(), -1);
    EXPECT_EQ(e.timeline().highlightedSegment, -1);
}

TEST(EditorInput, ControllersPanelChoosesAndShiftCompares) {
    EditorHarness h;
    threeKeys(h, "A");
    h.controllers.find("B").addKey(2.0f, 0.5f);
    h.controllers.find("C");
    Editor& e = h.start();
    ASSERT_EQ(e.controllersList().items.size(), 3u);
    EXPECT_EQ(e.currentController(), h.controllers.controllerAt(0));
    e.selectSegment(1);

    const float x = 0.325f + 0.05f;
    h.move(x, 0.95f);  // the title opens the panel
    ASSERT_TRUE(e.controllersList().open);
    // Rows hang below the title, each 1/50 high, so the middle of row n is n + 0.5 rows down: 1.5
    // for B, 2.5 for C.
    const float rowB = 0.95f - 1.5f / 50.0f;
    h.move(x, rowB);
    EXPECT_EQ(e.controllersList().hoverId, 1);
    h.send(WM_LBUTTONDOWN);
    EXPECT_EQ(e.chosenControllerIndex(), 1);
    EXPECT_EQ(e.currentController(), h.controllers.controllerAt(1));
    EXPECT_EQ(e.selectedSegment(), 1) << "kept for the new controller";
    h.send(WM_LBUTTONUP);

    h.keyDown(VK_SHIFT);
    // With Shift a click on a row sets the compare controller and leaves the shown one alone. The
    // same click again takes it back, so secondId returns to -1.
    h.move(x, 0.95f - 2.5f / 50.0f);
    h.send(WM_LBUTTONDOWN);
    EXPECT_EQ(e.currentController(), h.controllers.controllerAt(1));
    EXPECT_EQ(e.timeline().compareController, h.controllers.controllerAt(2));
    EXPECT_EQ(e.controllersList().secondId, 2);
    h.send(WM_LBUTTONUP);
    h.send(WM_LBUTTONDOWN);
    EXPECT_EQ(e.timeline().compareController, nullptr);
    EXPECT_EQ(e.controllersList().secondId, -1);
}

TEST(EditorInput, ControlZUndoesOncePerKeyDown) {
    EditorHarness h;
    Controller& c = threeKeys(h);
    Editor& e = h.start();
    // Three inserts at 2 s, 3 s and 4 s give three undo steps on top of the three keys.
    for (float x : {0.2f, 0.3f, 0.4f}) {
        h.move(x, 0.21f);
        h.send(WM_MBUTTONDOWN);
    }
    ASSERT_EQ(c.keyCount(), 6u);
    h.keyDown(VK_CONTROL);
    h.keyDown('Z');
    EXPECT_EQ(c.keyCount(), 5u);
    // Each key-down message undoes one step, repeats from a held key included, so two of the three
    // steps are gone by now. The Z sent after Control goes up undoes nothing and leaves one.
    h.keyDown('Z');  // auto-repeat
    EXPECT_EQ(c.keyCount(), 4u);
    h.keyUp(VK_CONTROL);
    h.keyDown('Z');
    EXPECT_EQ(c.keyCount(), 4u);
    EXPECT_EQ(e.undoSteps().size(), 1u);
    h.send(WM_KEYDOWN, 300);  // outside the table: ignored
    h.send(WM_KEYUP, 300);
}

// Tries each mouse gesture with no controller to show. They must cope with a null current
// controller, write no snapshot and create no controller on the way.
TEST(EditorInput, WithoutControllersNothingEdits) {
    EditorHarness h;
    Editor& e = h.start();
    EXPECT_EQ(e.currentController(), nullptr);
    h.move(0.3f, 0.21f);
    h.send(WM_MBUTTONDOWN);
    h.move(0.3f, kKeyBand);
    h.send(WM_LBUTTONDOWN);
    h.send(WM_LBUTTONUP);
    h.send(WM_RBUTTONDOWN);
    h.send(WM_RBUTTONUP);
    h.leftAt(0.3f, kCurveBand);
    EXPECT_EQ(e.selectedSegment(), -1);
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
    EXPECT_EQ(h.controllers.count(), 0u);
}

}  // namespace
}  // namespace kelm
