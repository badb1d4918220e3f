/*
 * Runs whole editor frames against a fake host and checks what each frame updates and what it
 * records. A test makes the controllers it needs in an EditorHarness and then calls start(), which
 * constructs the editor, runs its setup and draws one frame. From there it changes the host's key
 * array, the demo clock or the music position, and the editor notices at its next drawFrame(). A
 * press or release of the space bar therefore counts from the frame that sees it, which is why a
 * release gets a frame of its own before the next press.
 */
#include <gtest/gtest.h>

#include "anim/controller_set.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

TEST(EditorFrame, SetupFillsTheWidgets) {
    EditorHarness h;
    // find() adds a controller when the name is new, and this has to happen before start() so that
    // setup has both to list. The list ids follow that order: "second" gets id 1.
    h.controllers.find("first");
    h.controllers.find("second");
    h.demo.addLayer(nullptr, "intro");
    h.demo.addLayer(nullptr, "Postprocessor");
    Editor& e = h.start();
    EXPECT_EQ(e.segmentButtons().buttons.size(), 11u);
    EXPECT_EQ(e.transportButtons().buttons.size(), 3u);
    EXPECT_EQ(e.segmentButtons().buttons[7].id, 7);
    EXPECT_FLOAT_EQ(e.segmentButtons().buttons[7].x, 0.038f);
    EXPECT_FLOAT_EQ(e.segmentButtons().buttons[7].y, 0.245f) << "the top row: rows a picture apart";
    ASSERT_EQ(e.controllersList().items.size(), 2u);
    EXPECT_EQ(e.controllersList().items[1].name, "second");
    EXPECT_EQ(e.controllersList().items[1].id, 1);
    ASSERT_EQ(e.layersList().items.size(), 2u);
    EXPECT_EQ(e.layersList().items[1].name, "Postprocessor");
    ASSERT_EQ(e.workspaceList().items.size(), 9u);
    const char* names[] = {"save", "-------", "undo", "-------", "reset", "-------", "help", "-------", "restore"};
    // Separators carry id -1 and take no number, so the five commands count 0 to 4 although they
    // sit at rows 0, 2, 4, 6 and 8.
    const int ids[] = {0, -1, 1, -1, 2, -1, 3, -1, 4};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(e.workspaceList().items[i].name, names[i]);
        EXPECT_EQ(e.workspaceList().items[i].id, ids[i]);
    }
    EXPECT_EQ(e.currentController(), h.controllers.controllerAt(0));
    EXPECT_EQ(e.timeline().controller, h.controllers.controllerAt(0));
    // 441000 is the harness's default 10 s at 44100 frames a second.
    EXPECT_EQ(e.timeline().frameCount, 441000u) << "the soundtrack from editor/";
    EXPECT_FLOAT_EQ(e.transportButtons().x, 0.9f);
    EXPECT_FLOAT_EQ(e.workspaceList().y, 0.95f);
}

TEST(EditorFrame, BringsTheTimelineUpToDate) {
    EditorHarness h;
    Controller& c = h.controllers.find("c");
    c.addKey(0.0f, 0.0f);
    c.addKey(10.0f, 1.0f);
    Editor& e = h.start();
    // The clock stands at 4 s while the controllers were evaluated at 4.25 s. The two differ so
    // that the checks can tell which time a frame uses: the curve rises 0.1 a second, so 0.4 would
    // mean the clock and 0.425 the frame loop's time.
    h.demo.clock().setRunningTime(4.0f);
    // The frame loop evaluated every controller a little ahead of the clock.
    h.demo.evaluateControllers(4.25f);
    e.selectKeys({1, 0});
    e.drawFrame();
    EXPECT_EQ(e.timeline().selectedKeys, e.selectedKeys());
    EXPECT_EQ(e.timeline().currentTime, 4.0f);
    EXPECT_FLOAT_EQ(c.value(), 0.425f) << "at the frame loop's time after the curve, as the layers saw it";

    // Paused: an edit shows at once, though the frame loop evaluates nothing.
    c.setKeyValue(1, 0.5f);
    // With the last key at 0.5 the curve rises 0.05 a second, so 4.25 s gives 0.2125. The frame
    // has to evaluate the controller again itself, at the remembered 4.25 s and not at the clock's
    // 4 s.
    e.drawFrame();
    EXPECT_FLOAT_EQ(c.value(), 0.2125f);
}

TEST(EditorFrame, F5HidesTheEditorAndRecordsNothing) {
    EditorHarness h;
    // Taps are recorded only while a music stream is open, so without this the zero count below
    // would prove nothing about F5.
    ASSERT_TRUE(h.openMusic());
    Controller& c = h.controllers.find("c");
    Editor& e = h.start();
    e.switchRecordMode();
    h.host.keys[VK_F5] = 1;
    h.host.keys[VK_SPACE] = 1;
    h.demo.clock().setRunningTime(2.0f);
    e.drawFrame();
    EXPECT_EQ(c.keyCount(), 0u);
    EXPECT_EQ(e.timeline().currentTime, 2.0f) << "the timeline is still brought up to date";
    // The space bar is still down from the hidden frame. That frame did not use up the press, so
    // the first visible frame takes it as a new one and adds the key.
    h.host.keys[VK_F5] = 0;
    e.drawFrame();
    EXPECT_EQ(c.keyCount(), 1u);
}

TEST(EditorFrame, RecordModeAddsOneKeyPerPress) {
    EditorHarness h;
    ASSERT_TRUE(h.openMusic());
    Controller& c = h.controllers.find("c");
    Editor& e = h.start();
    h.music.setTimeMs(1500);
    h.host.keys[VK_SPACE] = 1;
    e.drawFrame();
    EXPECT_EQ(c.keyCount(), 0u) << "record mode is off";
    // The editor needs a frame with the bar up before the next press; otherwise the press made
    // while record mode was off would simply go on as a held one.
    h.host.keys[VK_SPACE] = 0;
    e.drawFrame();

    e.switchRecordMode();
    h.host.keys[VK_SPACE] = 1;
    for (int i = 0; i < 5; ++i) e.drawFrame();
    ASSERT_EQ(c.keyCount(), 1u) << "held over many frames";
    EXPECT_FLOAT_EQ(c.keyTime(0), 1.5f) << "at the music's position";
    EXPECT_EQ(c.keyValue(0), 0.0f);
    h.host.keys[VK_SPACE] = 0;
    e.drawFrame();
    // The music position alone is moved on and the demo clock is left as it was, so a key at 3 s
    // can only have come from the music.
    h.music.setTimeMs(3000);
    h.host.keys[VK_SPACE] = 1;
    e.drawFrame();
    ASSERT_EQ(c.keyCount(), 2u);
    EXPECT_FLOAT_EQ(c.keyTime(1), 3.0f);
}

// The fade of the title overlay: 1 (shown) from 20 s, fading out at 50 s.
TEST(EditorFrame, ATapSplitsItsSegmentAndChangesNoOtherKey) {
    // 60 s of soundtrack, so that the tap at 30 s and the fade's last key at 52 s both lie inside
    // it.
    EditorHarness h(60);
    ASSERT_TRUE(h.openMusic());
    Controller& c = h.controllers.find("Overlay: Fade Out");
    c.addKey(0.0f, 0.0f);
    c.addKey(20.0f, 1.0f);
    c.addKey(50.0f, 1.0f);
    c.addKey(52.0f, 0.0f);
    c.setSegmentMode(0, linear, oneone);
    c.setSegmentMode(1, linear, oneone);
    c.setSegmentMode(2, smoothstep, valval);
    Editor& e = h.start();
    // The third transport button: the bar stands at (0.9, 0.87), the button 0.066 to its right,
    // and the rest moves the point inside it.
    h.leftAt(0.9f + 0.066f + 0.01f, 0.87f + 0.02f);
    ASSERT_TRUE(e.recordMode());
    h.music.setTimeMs(30000);
    h.host.keys[VK_SPACE] = 1;
    e.drawFrame();
    h.host.keys[VK_SPACE] = 0;
    e.drawFrame();
    ASSERT_EQ(c.keyCount(), 5u);
    EXPECT_FLOAT_EQ(c.keyTime(2), 30.0f);
    EXPECT_EQ(c.keyValue(2), 0.0f) << "a recorded key's value";
    const float times[] = {0.0f, 20.0f, 30.0f, 50.0f, 52.0f};
    const float values[] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    // The tap at 30 s splits the linear oneone segment from 20 s to 50 s. Both halves stay linear
    // and keep "one" at their old outer ends, while the ends that meet at the new key become
    // "val", so its 0 counts. The last segment moves from index 2 to 3 with its mode unchanged.
    const std::uint32_t modes[][2] = {{linear, oneone}, {linear, oneval}, {linear, valone}, {smoothstep, valval}};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(c.keyTime(i), times[i]) << i;
        EXPECT_EQ(c.keyValue(i), values[i]) << i;
    }
    for (unsigned i = 0; i < 4; ++i) {
        const SegmentMode mode = c.segmentMode(i);
        EXPECT_EQ(mode.shape, modes[i][0]) << "segment " << i;
        EXPECT_EQ(mode.endpoints, modes[i][1]) << "segment " << i;
    }
    // Halfway from 50 s to 52 s, where smoothstep passes through 0.5 between the values 1 and 0.
    c.evaluate(51.0f);
    EXPECT_FLOAT_EQ(c.value(), 0.5f) << "the fade after the last tap as it was";
}

TEST(EditorFrame, RecordModeWithoutMusicAddsNothingAndSaysSo) {
    const float record = 0.9f + 0.066f + 0.01f, buttons = 0.87f + 0.02f;
    {
        EditorHarness h;
        Controller& c = h.controllers.find("c");
        c.addKey(1.0f, 0.5f);
        Editor& e = h.start();
        h.leftAt(record, buttons);
        ASSERT_TRUE(e.recordMode());
        EXPECT_EQ(e.notice().text, "record mode: no music stream, so the space bar adds no keys");
        EXPECT_EQ(e.notice().kind, EditorNotice::Kind::Failed);
        h.demo.clock().setRunningTime(2.5f);
        h.host.keys[VK_SPACE] = 1;
        e.drawFrame();
        // A press also arrives as a window message, and the bar is then released and pressed again
        // in the key state, so both ways in are tried.
        h.send(WM_KEYDOWN, VK_SPACE);
        h.host.keys[VK_SPACE] = 0;
        e.drawFrame();
        h.host.keys[VK_SPACE] = 1;
        e.drawFrame();
        EXPECT_EQ(c.keyCount(), 1u) << "neither a press as a message nor one in the key state adds a key";
        h.leftAt(record, buttons);
        EXPECT_FALSE(e.recordMode());
        EXPECT_TRUE(e.undoSteps().empty());
        EXPECT_EQ(h.snapshotsOnDisk(), 0);
    }
    {
        EditorHarness h;
        ASSERT_TRUE(h.openMusic());
        Editor& e = h.start();
        // Music is open but no controller exists, so the tap has nowhere to go and must not create
        // one.
        e.switchRecordMode();
        h.host.keys[VK_SPACE] = 1;
        e.drawFrame();
        EXPECT_EQ(e.currentController(), nullptr);
        EXPECT_EQ(h.controllers.count(), 0u) << "no controller, nothing recorded";
    }
}

}  // namespace
}  // namespace kelm
