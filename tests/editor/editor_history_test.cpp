// The undo history holds the edits an author made, one step each, and no
// more: a gesture that changed nothing leaves it as it was, and undo and redo
// show the controller they changed and say what they took back.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "anim/controller_set.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/set_contents.h"

namespace kelm {
namespace {

using test::contentsOf;
using test::EditorHarness;
using test::SetContents;

// Heights in the unit square. At 0.23 the mouse hovers key handles; at 0.21 a middle click still
// inserts a key but no handle is hovered; 0.3 lies over the curve, where a click selects a
// segment.
constexpr float kKeyBand = 0.23f;
constexpr float kInsertBand = 0.21f;
constexpr float kCurveBand = 0.3f;
// The record button, third in the transport bar at (0.9, 0.87): 0.066 along, then a little inside
// its corner.
const float kRecordButton[2] = {0.9f + 0.066f + 0.01f, 0.87f + 0.02f};

// Keys of "A" at 1 s, 5 s and 9 s (x 0.1, 0.5, 0.9 of the 10 s soundtrack),
// the first segment smoothstep valval; one key of "B".
Controller& keysOfA(EditorHarness& h) {
    // A has to be made before B, since the first controller is the one shown after start() and the
    // gestures act on the shown one.
    Controller& a = h.controllers.find("A");
    a.addKey(1.0f, 0.5f);
    a.addKey(5.0f, 0.2f);
    a.addKey(9.0f, 0.9f);
    a.setSegmentMode(0, smoothstep, valval);
    h.controllers.find("B").addKey(3.0f, 0.4f);
    return a;
}

// One undo step on the history first, so that a gesture that wrongly adds or
// drops a step shows: a key inserted at 7 s.
void oneEdit(EditorHarness& h) {
    // Calling this twice really inserts twice: at this height the key already at 7 s is not
    // hovered, so it does not block the second insert. The press alone does the edit, so no
    // release is sent.
    h.move(0.7f, kInsertBand);
    h.send(WM_MBUTTONDOWN);
}

void press(EditorHarness& h, std::uint32_t down, std::uint32_t up) {
    // Button messages carry no position here. They act where the last move() left the mouse, so a
    // move has to come first.
    h.send(down);
    h.send(up);
}

// One row of the table: run performs the gesture on a started harness, and name also supplies the
// test's name, so names must stay distinct once everything but letters and digits is dropped.
struct NoOpGesture {
    const char* name;
    std::function<void(EditorHarness&)> run;
};

const NoOpGesture kNoOps[] = {
    {"a click on a key", [](EditorHarness& h) {
         h.move(0.1f, kKeyBand);
         press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
     }},
    {"a double click on a key", [](EditorHarness& h) {
         h.move(0.5f, kKeyBand);
         press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
         press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
     }},
    {"a key dragged away and back", [](EditorHarness& h) {
         h.move(0.5f, kKeyBand);
         // The key goes from 5 s to 6 s and back, so the press and the moves did real work. The
         // step has to be judged by comparing the controllers at the release, not by whether the
         // mouse moved.
         h.send(WM_LBUTTONDOWN);
         h.move(0.6f, kKeyBand);
         h.move(0.5f, kKeyBand);
         h.send(WM_LBUTTONUP);
     }},
    {"Control + clicks on keys", [](EditorHarness& h) {
         // Control goes down before the clicks, so they change the selection and start no drag.
         h.keyDown(VK_CONTROL);
         h.move(0.1f, kKeyBand);
         press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
         h.move(0.5f, kKeyBand);
         press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
         h.keyUp(VK_CONTROL);
     }},
    {"a right press and release on a key", [](EditorHarness& h) {
         h.move(0.9f, kKeyBand);
         press(h, WM_RBUTTONDOWN, WM_RBUTTONUP);
     }},
    {"Delete + right click on empty space", [](EditorHarness& h) {
         h.keyDown(VK_DELETE);
         // 3 s lies between the keys at 1 s and 5 s, so there is nothing here to delete.
         h.move(0.3f, kKeyBand);
         press(h, WM_RBUTTONDOWN, WM_RBUTTONUP);
         h.keyUp(VK_DELETE);
     }},
    {"the shape button already in use", [](EditorHarness& h) {
         h.move(0.3f, kCurveBand);  // the smoothstep segment from 1 s
         press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
         // The frame places the segment bar over the segment's first key, at x 0.1 and y 0.4.
         // Without it the button position below would not be where the button is.
         h.editor->drawFrame();
         h.move(0.1f + 0.0125f, 0.4f + 0.17f + 0.025f);  // its smoothstep button
         press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
     }},
    {"a middle click on a key", [](EditorHarness& h) {
         h.move(0.5f, kKeyBand);
         h.send(WM_MBUTTONDOWN);
     }},
    {"a recording pass without taps", [](EditorHarness& h) {
         h.leftAt(kRecordButton[0], kRecordButton[1]);
         h.editor->drawFrame();
         h.leftAt(kRecordButton[0], kRecordButton[1]);
     }},
};

class NoOpGestures : public ::testing::TestWithParam<NoOpGesture> {};

// Runs each gesture of the table with one step to undo and one to redo. A wrongly recorded step
// would show in the undo count or drop the redo step, and a wrongly dropped one would make the
// last undo take back the wrong thing.
TEST_P(NoOpGestures, LeaveTheHistoryAsItWas) {
    EditorHarness h;
    ASSERT_TRUE(h.openMusic());
    Controller& a = keysOfA(h);
    Editor& e = h.start();
    oneEdit(h);
    oneEdit(h);
    // Two inserts make five keys and two steps; this undo leaves four keys, one undo step and one
    // redo step.
    e.undo();  // one step to redo as well
    ASSERT_EQ(a.keyCount(), 4u);
    ASSERT_EQ(e.undoSteps().size(), 1u);
    ASSERT_EQ(e.redoSteps().size(), 1u);
    const SetContents before = contentsOf(h.controllers);
    // The count alone would miss a step that was dropped and replaced by another, so the
    // snapshot's file name is compared too.
    const std::string undoFile = e.undoSteps()[0].file;

    GetParam().run(h);

    EXPECT_EQ(contentsOf(h.controllers), before) << "the gesture changes nothing";
    EXPECT_FALSE(e.stepOpen());
    ASSERT_EQ(e.undoSteps().size(), 1u);
    EXPECT_EQ(e.undoSteps()[0].file, undoFile);
    EXPECT_EQ(e.redoSteps().size(), 1u) << "no edit, so redo stays";
    EXPECT_EQ(h.snapshotsOnDisk(), 1);
    // The next undo takes back the insert, not nothing.
    e.undo();
    EXPECT_EQ(a.keyCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Gestures, NoOpGestures, ::testing::ValuesIn(kNoOps),
                         [](const auto& paramInfo) {
                             // Google Test accepts letters, digits and underscores in a parameter
                             // name, so "a click on a key" becomes "aclickonakey". The cast to
                             // unsigned char is needed because std::isalnum is undefined for
                             // negative values.
                             std::string n;
                             for (const char* c = paramInfo.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

TEST(EditorHistory, AfterADragAndTwoControlClicksOneUndoTakesTheDragBack) {
    EditorHarness h;
    Controller& a = keysOfA(h);
    h.start();
    h.move(0.5f, kKeyBand);
    h.send(WM_LBUTTONDOWN);
    h.move(0.6f, kKeyBand);
    h.send(WM_LBUTTONUP);
    ASSERT_NEAR(a.keyTime(1), 6.0f, 0.01f);
    h.keyDown(VK_CONTROL);
    for (float x : {0.1f, 0.9f}) {
        h.move(x, kKeyBand);
        press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
    }
    EXPECT_NEAR(a.keyTime(0), 1.0f, 1e-6f) << "Control + click moves no key";
    // Not even when the mouse moves while the button is down: it selects.
    h.move(0.1f, kKeyBand);
    h.send(WM_LBUTTONDOWN);
    // The one snapshot is that of the finished drag.
    EXPECT_EQ(h.snapshotsOnDisk(), 1) << "no snapshot for a Control + press";
    h.move(0.2f, kKeyBand);
    h.send(WM_LBUTTONUP);
    EXPECT_FLOAT_EQ(a.keyTime(0), 1.0f);
    h.keyDown('Z');
    h.keyUp('Z');
    h.keyUp(VK_CONTROL);
    EXPECT_FLOAT_EQ(a.keyTime(1), 5.0f);
    // One undo emptied the history, so the Control clicks after the drag left no steps of their
    // own.
    EXPECT_TRUE(h.editor->undoSteps().empty());
}

TEST(EditorHistory, UndoAndRedoShowTheControllerTheyChangedAndSayWhat) {
    EditorHarness h;
    Controller& a = keysOfA(h);
    Controller& b = h.controllers.find("B");
    Editor& e = h.start();
    ASSERT_EQ(e.currentController(), &a);

    // A key of A moved, then B shown.
    h.move(0.5f, kKeyBand);
    h.send(WM_LBUTTONDOWN);
    h.move(0.6f, kKeyBand);
    h.send(WM_LBUTTONUP);
    h.move(0.375f, 0.95f);
    // Moving onto the title opens the panel, and a second move picks the row. Rows are 1/50 high,
    // so 1.5 rows down is the middle of the second, at y 0.92.
    h.move(0.375f, 0.95f - 1.5f / 50.0f);  // the panel's second row: B
    press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
    ASSERT_EQ(e.currentController(), &b);

    h.keyDown(VK_CONTROL);
    h.keyDown('Z');
    h.keyUp('Z');
    // The comparison is by address, so undo has to restore the contents of the existing
    // controllers and not replace the objects.
    EXPECT_EQ(e.currentController(), &a) << "the undone controller is shown";
    EXPECT_EQ(e.chosenControllerIndex(), 0);
    EXPECT_EQ(e.timeline().controller, &a);
    EXPECT_EQ(e.notice().text, "undo: key moved on A");
    EXPECT_FLOAT_EQ(a.keyTime(1), 5.0f);

    // Shown B again; redo comes back to A.
    h.move(0.375f, 0.95f);
    h.move(0.375f, 0.95f - 1.5f / 50.0f);
    press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
    h.keyDown('Y');
    h.keyUp('Y');
    h.keyUp(VK_CONTROL);
    EXPECT_EQ(e.currentController(), &a);
    EXPECT_EQ(e.notice().text, "redo: key moved on A");
    EXPECT_NEAR(a.keyTime(1), 6.0f, 0.01f);

    // A step that changed several controllers says how many.
    e.beginStep("2 keys pasted");
    a.setKeyValue(0, 0.0f);
    b.setKeyValue(0, 0.0f);
    ASSERT_TRUE(e.settleStep());
    e.undo();
    EXPECT_EQ(e.notice().text, "undo: 2 keys pasted on 2 controllers");
    EXPECT_EQ(e.currentController(), &a) << "the shown one was among them";

    // Nothing left.
    e.undo();
    e.undo();
    EXPECT_EQ(e.notice().text, "nothing to undo");
}

TEST(EditorHistory, EachGestureNamesItsStep) {
    EditorHarness h;
    ASSERT_TRUE(h.openMusic());
    Controller& a = keysOfA(h);
    Editor& e = h.start();
    struct Named {
        std::function<void()> gesture;
        const char* what;
    };
    // The order matters, as each gesture works on what the earlier ones left: the key that
    // oneEdit() adds at 7 s is the one the third gesture deletes.
    const Named steps[] = {
        {[&] { oneEdit(h); }, "key added"},
        {[&] {
             h.move(0.1f, kKeyBand);
             h.send(WM_RBUTTONDOWN);
             h.move(0.1f, kKeyBand + 0.01f);
             h.send(WM_RBUTTONUP);
         },
         "key value changed"},
        {[&] {
             h.keyDown(VK_DELETE);
             h.move(0.7f, kKeyBand);
             h.send(WM_RBUTTONDOWN);
             h.keyUp(VK_DELETE);
         },
         "key deleted"},
        {[&] {
             h.move(0.3f, kCurveBand);
             press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
             e.drawFrame();
             h.move(0.1f + 0.038f + 0.0125f, 0.4f + 0.11f + 0.025f);
             press(h, WM_LBUTTONDOWN, WM_LBUTTONUP);
         },
         "segment endpoints set to valzero"},
        {[&] {
             h.leftAt(kRecordButton[0], kRecordButton[1]);
             // Two taps, each with a frame for the press and one for the release. The whole pass
             // between the two clicks on the record button is one step, named by its number of
             // keys.
             for (int ms : {2000, 3000}) {
                 h.music.setTimeMs(ms);
                 h.host.keys[VK_SPACE] = 1;
                 e.drawFrame();
                 h.host.keys[VK_SPACE] = 0;
                 e.drawFrame();
             }
             h.leftAt(kRecordButton[0], kRecordButton[1]);
         },
         "2 keys recorded"},
    };
    for (const Named& step : steps) {
        const std::size_t before = e.undoSteps().size();
        step.gesture();
        ASSERT_EQ(e.undoSteps().size(), before + 1) << step.what;
        EXPECT_EQ(e.undoSteps().back().what, step.what);
        EXPECT_EQ(e.undoSteps().back().controller, "A");
    }
    // Three keys, plus one inserted, less one deleted, plus two recorded.
    EXPECT_EQ(a.keyCount(), 5u);
}

}  // namespace
}  // namespace kelm
