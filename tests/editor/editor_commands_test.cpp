// The editor's keys and gestures beyond clicking and dragging single keys:
// copy and paste of keys, Alt + drag of several keys, the loop's keys, the
// wheel, and the help overlay, each driven through the editor's messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "editor/editor_help.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

// All tests but the last build a TwoControllers, which fills two controllers with keys, starts the
// editor on them and then plays the user by sending key, mouse and wheel messages. What the editor
// did is read back from key times, the selection, the notice and the number of undo snapshots on
// disk. Mouse positions are fractions of the window, and the view opens on a 10 s timeline, so x
// 0.3 is 3 s until a wheel message changes it. Modifier keys must go down before the click or key
// they modify and come up after it. The last test reads only the help tables.
constexpr float kKeyBand = 0.23f;

// Collects the times in index order, so that one comparison with a literal vector checks the
// number of keys, their order and their exact values together.
std::vector<float> timesOf(const Controller& c) {
    std::vector<float> t;
    for (unsigned i = 0; i < c.keyCount(); ++i) t.push_back(c.keyTime(i));
    return t;
}

// "A" with keys at 1, 3, 5 and 9 s (x 0.1, 0.3, 0.5, 0.9), "B" with keys at 2 and 7 s.
struct TwoControllers {
    // Keys go in before h.start(), so the editor opens on filled controllers. The address of A is
    // kept across the lookup of B, which relies on find leaving earlier controllers where they
    // are.
    TwoControllers() {
        a = &h.controllers.find("A");
        for (float t : {1.0f, 3.0f, 5.0f, 9.0f}) a->addKey(t, t / 10.0f);
        // Segment 0 joins the keys at 1 and 3 s. Its mode is set here so that the paste test can
        // recognise it in B.
        a->setSegmentMode(0, smoothstep, valone);
        b = &h.controllers.find("B");
        b->addKey(2.0f, 0.3f);
        b->addKey(7.0f, 0.6f);
        e = &h.start();
    }
    // Adds the key at x to the selection, or does nothing to the others: two calls in a row leave
    // both keys selected. Control is released again so that later clicks are plain ones.
    void controlClick(float x) {
        h.keyDown(VK_CONTROL);
        h.leftAt(x, kKeyBand);
        h.keyUp(VK_CONTROL);
    }
    void controlKey(int key) {
        h.keyDown(VK_CONTROL);
        h.keyDown(key);
        h.keyUp(key);
        h.keyUp(VK_CONTROL);
    }
    // The controllers panel's row r, as an author chooses it.
    void choose(int row) {
        // Rows are 1/50 of the window high and the click goes to the middle of one: row 1 is at
        // 0.95 - 1.5 / 50 = 0.92.
        const float x = 0.325f + 0.05f;
        h.move(x, 0.95f);
        h.leftAt(x, 0.95f - (static_cast<float>(row) + 0.5f) / 50.0f);
    }
    // The pointers below lead into this harness, so a copy of the struct would still point at the
    // first one's controllers and editor.
    EditorHarness h;
    Controller* a = nullptr;
    Controller* b = nullptr;
    Editor* e = nullptr;
};

TEST(EditorCopyPaste, KeysCopiedFromOneControllerArePastedIntoAnotherAsOneUndoStep) {
    TwoControllers s;
    s.controlClick(0.1f);
    s.controlClick(0.3f);
    s.controlKey('C');
    EXPECT_EQ(s.e->notice().text, "copied 2 keys of A");
    s.choose(1);
    ASSERT_EQ(s.e->currentController(), s.b);
    // Pasting starts at the play position: the first copied key goes to 4 s and the second keeps
    // its distance of 2 s, so it lands at 6 s. Both fall between B's own keys at 2 and 7 s and
    // become keys 1 and 2.
    s.h.demo.clock().setRunningTime(4.0f);
    // Counted after the copy and the change of controller, so the difference below belongs to the
    // paste alone.
    const int before = s.h.snapshotsOnDisk();
    s.controlKey('V');
    EXPECT_EQ(timesOf(*s.b), (std::vector<float>{2.0f, 4.0f, 6.0f, 7.0f}));
    EXPECT_FLOAT_EQ(s.b->keyValue(1), 0.1f);
    EXPECT_FLOAT_EQ(s.b->keyValue(2), 0.3f);
    // Segment 1 now runs from the pasted key at 4 s to the one at 6 s, the counterpart of A's
    // segment 0.
    const SegmentMode mode = s.b->segmentMode(1);
    EXPECT_EQ(mode.shape, smoothstep) << "the segment between them came along";
    EXPECT_EQ(mode.endpoints, valone);
    EXPECT_EQ(timesOf(*s.a), (std::vector<float>{1.0f, 3.0f, 5.0f, 9.0f})) << "the source is as it was";
    EXPECT_EQ(s.e->selectedKeys(), (std::vector<std::uint32_t>{1, 2})) << "the pasted keys are selected";
    EXPECT_EQ(s.h.snapshotsOnDisk(), before + 1);
    EXPECT_EQ(s.e->notice().text, "pasted 2 keys at 4.000s into B");
    s.controlKey('Z');
    EXPECT_EQ(timesOf(*s.b), (std::vector<float>{2.0f, 7.0f}));
}

TEST(EditorCopyPaste, AtTheEndOfTheTimelineWhatWouldLiePastItIsLeftOutAndSaid) {
    TwoControllers s;
    s.controlClick(0.3f);
    s.controlClick(0.9f);  // 3 and 9 s: 6 s apart
    s.controlKey('C');
    s.h.demo.clock().setRunningTime(8.0f);  // of a 10 s soundtrack
    // The first key fits at 8 s; the second would lie at 8 + 6 = 14 s, past the 10 s end, and is
    // dropped rather than moved to the end.
    s.controlKey('V');
    EXPECT_EQ(timesOf(*s.a), (std::vector<float>{1.0f, 3.0f, 5.0f, 8.0f, 9.0f}));
    EXPECT_EQ(s.e->notice().text, "pasted 1 key at 8.000s into A; 1 past the end of the timeline left out");
    // A paste that loses keys counts as failed even though one key went in.
    EXPECT_EQ(s.e->notice().kind, EditorNotice::Kind::Failed);
    const int snapshots = s.h.snapshotsOnDisk();
    // From 10.5 s even the first key lies past the end, so the five keys stay as they are.
    s.h.demo.clock().setRunningTime(10.5f);
    s.controlKey('V');
    EXPECT_EQ(s.a->keyCount(), 5u);
    EXPECT_EQ(s.h.snapshotsOnDisk(), snapshots) << "nothing pasted, no undo step";
}

TEST(EditorCopyPaste, NothingSelectedOrCopiedSaysSo) {
    TwoControllers s;
    s.controlKey('C');
    // rfind with position 0 matches only at the front, so this asks whether the notice starts with
    // these words and leaves the rest of its wording free.
    EXPECT_EQ(s.e->notice().text.rfind("nothing to copy", 0), 0u) << s.e->notice().text;
    s.controlKey('V');
    EXPECT_EQ(s.e->notice().text.rfind("nothing to paste", 0), 0u) << s.e->notice().text;
    EXPECT_EQ(s.h.snapshotsOnDisk(), 0);
    EXPECT_EQ(s.a->keyCount(), 4u);
}

TEST(EditorBlockDrag, AltDragMovesTheSelectedKeysTogetherAndStopsAtAKeyOutside) {
    TwoControllers s;
    s.controlClick(0.1f);
    s.controlClick(0.5f);  // 1 and 5 s; the key at 3 s lies between, unselected
    const int before = s.h.snapshotsOnDisk();
    s.h.keyDown(VK_MENU);
    s.h.move(0.1f, kKeyBand);
    s.h.send(WM_LBUTTONDOWN);
    // The snapshot is taken at the press, before any key has moved, and the count must still be
    // the same after the release.
    EXPECT_EQ(s.h.snapshotsOnDisk(), before + 1);
    // 0.05 of the width is 0.5 s, added to both selected keys while the one at 3 s stays.
    s.h.move(0.15f, kKeyBand);
    EXPECT_EQ(timesOf(*s.a), (std::vector<float>{1.5f, 3.0f, 5.5f, 9.0f}));
    s.h.move(0.6f, kKeyBand);  // 5 s on: the key from 1 s would pass the one at 3 s
    // The block stops as a whole at its tightest neighbour. The first key may move 2 s less the
    // gap before it meets the key at 3 s, the other 4 s less the gap before the one at 9 s, so
    // both move 2 s less the gap and the second ends at 7 s less the gap.
    EXPECT_NEAR(s.a->keyTime(0), 3.0f - kBlockGap, 1e-5f);
    EXPECT_NEAR(s.a->keyTime(2), 7.0f - kBlockGap, 1e-5f);
    EXPECT_EQ(s.a->keyTime(1), 3.0f);
    s.h.move(0.0f, kKeyBand);  // back past the start
    EXPECT_EQ(timesOf(*s.a), (std::vector<float>{0.0f, 3.0f, 4.0f, 9.0f})) << "the first key stops at 0 s";
    // 0.02 right of the press is 0.2 s, which puts the first key at 1.2 s, the value checked after
    // the release.
    s.h.move(0.12f, kKeyBand);
    s.h.send(WM_LBUTTONUP);
    s.h.keyUp(VK_MENU);
    EXPECT_EQ(s.e->selectedKeys(), (std::vector<std::uint32_t>{0, 2})) << "they stay selected";
    EXPECT_EQ(s.h.snapshotsOnDisk(), before + 1) << "one undo step";
    // Moves the mouse with the button up; a drag still running would carry the keys along.
    s.h.move(0.5f, 0.6f);
    EXPECT_NEAR(s.a->keyTime(0), 1.2f, 1e-5f) << "the drag ended with the release";
    s.e->undo();
    EXPECT_EQ(timesOf(*s.a), (std::vector<float>{1.0f, 3.0f, 5.0f, 9.0f}));
}

TEST(EditorBlockDrag, AltPressOnAKeyWithNothingSelectedMovesThatKeyAndSnapsToTheGrid) {
    TwoControllers s;
    s.e->timeline().beatGrid = BeatGrid::fromTempo(60.0, 0.0);  // a beat a second
    s.h.keyDown('G');
    s.h.keyDown(VK_MENU);
    s.h.move(0.3f, kKeyBand);
    s.h.send(WM_LBUTTONDOWN);
    // 0.046 of the width is 0.46 s, so the key would be at 3.46 s. The nearest quarter beat is 3.5
    // s, 0.04 s away, against 0.21 s to 3.25 s.
    s.h.move(0.346f, kKeyBand);
    EXPECT_FLOAT_EQ(s.a->keyTime(1), 3.5f) << "quarter beats are 25 px apart at 1000 px";
    EXPECT_EQ(s.a->keyTime(2), 5.0f);
}

TEST(EditorBlockDrag, AltAwayFromTheKeysActsAsWithoutIt) {
    TwoControllers s;
    // Alt in the curve band: a segment is chosen as without it.
    s.h.keyDown(VK_MENU);
    // x 0.2 is 2 s, between the keys at 1 and 3 s, hence segment 0.
    s.h.leftAt(0.2f, 0.3f);
    EXPECT_EQ(s.e->selectedSegment(), 0);
    EXPECT_EQ(s.e->dragState(), DragState::None);
    // Alt in the key band off every key with nothing selected: nothing moves.
    s.h.move(0.7f, kKeyBand);
    s.h.send(WM_LBUTTONDOWN);
    // Alt is still held here. Only the block drag is ruled out, so the press may begin some other
    // kind of drag as long as no key moves.
    EXPECT_NE(s.e->dragState(), DragState::KeyBlock);
    s.h.move(0.75f, kKeyBand);
    s.h.send(WM_LBUTTONUP);
    EXPECT_EQ(timesOf(*s.a), (std::vector<float>{1.0f, 3.0f, 5.0f, 9.0f}));
}

TEST(EditorLoopKeys, BracketsSetTheEndsAtThePlayPositionAndBackslashClears) {
    struct Step {
        float at;
        int key;
        bool hasStart, hasEnd;
        float start, end;
    };
    // The steps run in order on one editor, each starting from the loop the one before it left, so
    // rows cannot be reordered or dropped alone. A start or end is compared only where its flag is
    // true; the 0.0f beside a false flag is a filler.
    const Step steps[] = {
        {2.0f, VK_OEM_4, true, false, 2.0f, 0.0f},
        {3.5f, VK_OEM_6, true, true, 2.0f, 3.5f},
        {1.0f, VK_OEM_6, false, true, 0.0f, 1.0f},  // an end before the start: the start goes
        {0.5f, VK_OEM_4, true, true, 0.5f, 1.0f},
        {0.5f, VK_OEM_5, false, false, 0.0f, 0.0f},
    };
    TwoControllers s;
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.at) + " key " + std::to_string(st.key));
        s.h.demo.clock().setRunningTime(st.at);
        s.h.keyDown(st.key);
        s.h.keyUp(st.key);
        const LoopRange& loop = s.e->timeline().loop;
        EXPECT_EQ(loop.hasStart, st.hasStart);
        EXPECT_EQ(loop.hasEnd, st.hasEnd);
        if (st.hasStart) {
            EXPECT_EQ(loop.start, st.start);
        }
        if (st.hasEnd) {
            EXPECT_EQ(loop.end, st.end);
        }
    }
}

// Packs a wheel message's parameter: the signed distance, 120 for a notch, in the high word and
// the held-key flags in the low one. Going through 16 bits keeps a negative distance from spilling
// into higher bits: -1 notch is -120, or 0xFF88, giving 0xFF880000. More than 273 notches would
// overflow the 16 bits.
WordParam wheel(int notches, WordParam keys = 0) {
    return (static_cast<WordParam>(static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * 120))) << 16) | keys;
}

TEST(EditorWheel, ZoomKeepsTheTimeUnderTheMouseAndShiftPans) {
    TwoControllers s;
    EditorTimeline& t = s.e->timeline();
    s.h.move(0.3f, 0.1f);
    const float under = t.xToTime(0.3f);
    s.h.send(WM_MOUSEWHEEL, wheel(1));
    // The view is counted in samples at 44100 a second: 10 s are 441000, and 0.8 of that is
    // 352800. The tolerances of 1/44100 s below allow one sample of rounding.
    EXPECT_EQ(t.viewEnd - t.viewStart, 352800u) << "a notch: 0.8 of the view";
    EXPECT_NEAR(t.xToTime(0.3f), under, 1.0f / 44100);
    s.h.send(WM_MOUSEWHEEL, wheel(3));
    EXPECT_NEAR(t.xToTime(0.3f), under, 1.0f / 44100);
    EXPECT_NEAR(s.e->cursorTime(), under, 1.0f / 44100) << "the cursor's time follows";
    const std::uint32_t span = t.viewEnd - t.viewStart;
    const std::uint32_t start = t.viewStart;
    // Shift arrives here only as a flag in the message, and further down only as a key held
    // without the flag; either must pan.
    s.h.send(WM_MOUSEWHEEL, wheel(-1, MK_SHIFT));
    EXPECT_EQ(t.viewEnd - t.viewStart, span) << "Shift: the same width";
    EXPECT_NEAR(t.viewStart, start + span / 10.0, 1.0) << "a notch toward the user: a tenth later";
    s.h.keyDown(VK_SHIFT);
    s.h.send(WM_MOUSEWHEEL, wheel(2));
    // One notch later, then two earlier, leaves the view a tenth of its width before start. The
    // tolerance is 2 samples because two pans may each round.
    EXPECT_NEAR(t.viewStart, start - span / 10.0, 2.0);
    s.h.keyUp(VK_SHIFT);
    // Over the panels, the wheel leaves the view alone.
    s.h.move(0.3f, 0.6f);
    s.h.send(WM_MOUSEWHEEL, wheel(-5));
    EXPECT_EQ(t.viewEnd - t.viewStart, span);
}

TEST(EditorHelp, F1ShowsItAndAnyKeyClosesItDoingNothingElse) {
    TwoControllers s;
    s.e->timeline().beatGrid = BeatGrid::fromTempo(120.0, 0.0);
    s.h.keyDown(VK_F1);
    s.h.keyUp(VK_F1);
    EXPECT_TRUE(s.e->helpVisible());
    // Bit 30 says the key was already down, which marks an automatic repeat. Such a repeat must
    // not close the help; the next message, a fresh press, does.
    s.h.send(WM_KEYDOWN, 'G', LongParam(1) << 30);  // a key held from before repeats
    EXPECT_TRUE(s.e->helpVisible());
    s.h.keyDown('G');
    EXPECT_FALSE(s.e->helpVisible());
    EXPECT_FALSE(s.e->gridSnap()) << "the key that closed it did nothing else";
    s.h.keyDown('G');
    EXPECT_TRUE(s.e->gridSnap());
}

TEST(EditorHelp, AClickClosesItWithoutTouchingTheSelection) {
    TwoControllers s;
    s.controlClick(0.1f);
    s.controlClick(0.5f);
    s.h.keyDown(VK_F1);
    const int snapshots = s.h.snapshotsOnDisk();
    // The mouse is on the unselected key at 3 s, where a plain click would replace the selection.
    // Both halves of the click have to be swallowed for keys 0 and 2 to stay selected.
    s.h.move(0.3f, kKeyBand);
    s.h.send(WM_LBUTTONDOWN);
    EXPECT_FALSE(s.e->helpVisible());
    s.h.send(WM_LBUTTONUP);
    EXPECT_EQ(s.e->selectedKeys(), (std::vector<std::uint32_t>{0, 2})) << "neither the press nor its release";
    EXPECT_EQ(s.h.snapshotsOnDisk(), snapshots);
    // The next click is an ordinary one again: on the key at 3 s, it selects that key.
    s.h.send(WM_LBUTTONDOWN);
    s.h.send(WM_LBUTTONUP);
    EXPECT_EQ(s.e->selectedKeys(), (std::vector<std::uint32_t>{1}));
}

TEST(EditorHelp, TheWorkspacePanelsHelpRowShowsIt) {
    TwoControllers s;
    s.h.move(0.05f, 0.95f);
    // Row 6 by the same arithmetic as in choose: 0.95 - 6.5 / 50 = 0.82.
    s.h.leftAt(0.05f, 0.95f - 6.5f / 50.0f);
    EXPECT_TRUE(s.e->helpVisible());
    EXPECT_FALSE(s.e->workspaceList().open);
    s.h.send(WM_RBUTTONDOWN);
    EXPECT_FALSE(s.e->helpVisible());
}

TEST(EditorHelp, ItNamesEveryGestureAndKey) {
    std::string all;
    for (const HelpColumn* c : {&helpMouseColumn(), &helpKeysColumn()})
        for (std::size_t r = 0; r < c->count; ++r) all += std::string(c->rows[r].keys) + "|";
    // Each cell is followed by a bar in the joined text, so an entry such as "F1|" needs a cell
    // that ends there and is not satisfied by F10. Entries without a bar match anywhere within a
    // cell.
    for (const char* k : {"click a key", "Ctrl+click", "drag over empty handles", "double click", "Shift, dragging",
                          "Alt+drag", "right drag", "Shift+right drag", "middle click", "Delete+right click",
                          "click the curve", "drag the value numbers", "Ctrl+wheel", "drag the waveform",
                          "right click waveform", "wheel", "Shift+wheel", "Tab+click", "click a controller",
                          "type in CONTROLLERS", "Shift+click controller", "record", "Ctrl+Z",
                          "Ctrl+Y, Ctrl+Shift+Z", "Ctrl+C", "Ctrl+V", "Ctrl+A", "Ctrl+S", "Enter", "Left, Right",
                          "Home, End", "M, Shift+M", "Page Up, Page Down", "F|", "G|", "R|", "[ and ]", "\\|", "F1|",
                          "F5", "F10", "F11", "PAUSE", "ESC", "WORKSPACE"})
        EXPECT_NE(all.find(k), std::string::npos) << k;
}

}  // namespace
}  // namespace kelm
