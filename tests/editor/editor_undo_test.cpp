/*
 * Drives an editor through edits, undo, redo, saving and closing, and checks the keys, the step
 * lists, the notices and the snapshot files left on disk. An edit is framed by beginStep, which
 * writes the contents before it to a file in editor/, and settleStep, which keeps the step if
 * something changed. Undo reads that file back and writes a redo snapshot of what it leaves; redo
 * goes the other way. The tests share the harness's controller set and work folder, and fill the
 * set before the editor starts, so the first keys are no edit.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "anim/controller_set.h"
#include "platform/debug_output.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/set_contents.h"

namespace kelm {
namespace {

using test::EditorHarness;
using test::contentsOf;
using test::SetContents;

// Times and values only, compared exactly; a change to a segment's shape does not show here, which
// is why the redo tests use SetContents.
struct KeySnapshot {
    std::vector<float> times, values;
    bool operator==(const KeySnapshot&) const = default;
};

KeySnapshot keysOf(const Controller& c) {
    KeySnapshot s;
    for (unsigned i = 0; i < c.keyCount(); ++i) {
        s.times.push_back(c.keyTime(i));
        s.values.push_back(c.keyValue(i));
    }
    return s;
}

// Call this before h.start(). The keys lie at x 0.1 and 0.9, where the tests below click on them.
// The reference stays good across undo, which refills the same controller.
Controller& twoKeys(EditorHarness& h) {
    Controller& c = h.controllers.find("A");
    c.addKey(1.0f, 0.5f);
    c.addKey(9.0f, 0.2f);
    return c;
}

// The snapshot number and the year are not padded, the other parts of the date and time take two
// digits, and the last field of UtcTime is left out.
TEST(EditorUndo, SnapshotNamesCarryTheNumberTheTimeAndThePid) {
    EXPECT_EQ(Editor::snapshotName(1, UtcTime{2026, 1, 2, 3, 4, 5, 0}, 4242),
              "editor/--1--2026-01-02!03-04-05-pid4242.dat");
    EXPECT_EQ(Editor::snapshotName(127, UtcTime{987, 12, 31, 23, 59, 9, 0}, 7),
              "editor/--127--987-12-31!23-59-09-pid7.dat");
    EXPECT_EQ(Editor::redoSnapshotName(3, UtcTime{2026, 1, 2, 3, 4, 5, 0}, 99),
              "editor/redo--3--2026-01-02!03-04-05-pid99.dat");
}

TEST(EditorUndo, TheSnapshotsOfThisRunCarryItsPid) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    // The order matters: beginStep has to come before the change, as its snapshot is what undo
    // returns to, and settleStep after it, to find that something changed.
    e.beginStep("key added");
    c.addKey(5.0f, 0.1f);
    ASSERT_TRUE(e.settleStep());
    const std::string pid = "-pid" + std::to_string(::getpid()) + ".dat";
    ASSERT_EQ(e.undoSteps().size(), 1u);
    EXPECT_NE(e.undoSteps()[0].file.find(pid), std::string::npos) << e.undoSteps()[0].file;
    e.undo();
    ASSERT_EQ(e.redoSteps().size(), 1u);
    EXPECT_NE(e.redoSteps()[0].file.find(pid), std::string::npos) << e.redoSteps()[0].file;
}

TEST(EditorUndo, TwoSnapshotsInOneSecondGetDifferentNumbers) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    // Read first and compared by difference, so the test does not depend on how many snapshots
    // earlier tests in the same process have taken. The host's time is the same for both steps, so
    // only this number tells their names apart.
    const int before = editorSnapshotCounter();
    for (float v : {0.1f, 0.3f}) {
        e.beginStep("key value changed");
        c.setKeyValue(0, v);
        EXPECT_TRUE(e.settleStep());
    }
    EXPECT_EQ(editorSnapshotCounter(), before + 2);
    ASSERT_EQ(e.undoSteps().size(), 2u);
    EXPECT_EQ(e.undoSteps()[1].file, Editor::snapshotName(before + 2, h.host.time, ::getpid()));
    EXPECT_NE(e.undoSteps()[0].file, e.undoSteps()[1].file);
    EXPECT_EQ(h.snapshotsOnDisk(), 2);
}

// One key is added and one deleted, so the count ends at 2 again and only the keys themselves show
// that something changed. A fourth undo, with no step left, must change nothing.
TEST(EditorUndo, ThreeEditsThreeUndosRestoreTheStartAndLeaveNoFile) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    const KeySnapshot start = keysOf(c);
    // Insert, drag in value, delete.
    h.move(0.5f, 0.21f);
    h.send(WM_MBUTTONDOWN);
    h.move(0.1f, 0.23f);
    h.send(WM_RBUTTONDOWN);
    h.move(0.1f, 0.25f);
    h.send(WM_RBUTTONUP);
    // Held down, Delete turns the right click on a key from a value drag into a deletion.
    h.keyDown(VK_DELETE);
    h.move(0.9f, 0.23f);
    h.send(WM_RBUTTONDOWN);
    h.keyUp(VK_DELETE);
    ASSERT_EQ(c.keyCount(), 2u);
    ASSERT_NE(keysOf(c), start);
    EXPECT_EQ(h.snapshotsOnDisk(), 3);

    for (int i = 0; i < 3; ++i) e.undo();
    EXPECT_EQ(keysOf(c), start);
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
    EXPECT_TRUE(e.undoSteps().empty());
    Controller* same = h.controllers.controllerAt(0);
    EXPECT_EQ(same, &c) << "undo refills the same controller";
    e.undo();
    EXPECT_EQ(keysOf(c), start);
}

// The first click on the record button opens one step for the whole pass and the second closes it.
// The three presses of Space between them add three keys, 2 + 3 = 5, but no steps of their own.
TEST(EditorUndo, ARecordingPassIsOneUndoStep) {
    EditorHarness h;
    ASSERT_TRUE(h.openMusic());
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    const KeySnapshot before = keysOf(c);
    const float record = 0.9f + 0.066f + 0.01f, buttons = 0.87f + 0.02f;
    h.leftAt(record, buttons);
    for (int ms : {3000, 4000, 6000}) {
        h.music.setTimeMs(ms);
        h.host.keys[VK_SPACE] = 1;
        e.drawFrame();
        // A frame with Space up ends the press, so that the next round counts as a new one.
        h.host.keys[VK_SPACE] = 0;
        e.drawFrame();
    }
    h.leftAt(record, buttons);
    ASSERT_EQ(c.keyCount(), 5u);
    ASSERT_EQ(e.undoSteps().size(), 1u);
    EXPECT_EQ(e.undoSteps()[0].what, "3 keys recorded");

    h.move(0.5f, 0.21f);  // another edit after the pass
    h.send(WM_MBUTTONDOWN);
    ASSERT_EQ(c.keyCount(), 6u);
    e.undo();
    EXPECT_EQ(c.keyCount(), 5u) << "the edit after the pass";
    e.undo();
    EXPECT_EQ(keysOf(c), before) << "the whole pass in one undo";
    EXPECT_EQ(e.notice().text, "undo: 3 keys recorded on A");
    EXPECT_TRUE(e.undoSteps().empty());
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
    // Back at the starting contents nothing is unsaved, though no sync file was written in
    // between.
    EXPECT_FALSE(e.unsavedChanges());
}

// The pass is never ended, so its step is not settled, yet its snapshot is already on disk.
// Destroying the editor has to remove that file too.
TEST(EditorUndo, TheSnapshotOfAPassStillGoingOnGoesWithTheEditor) {
    EditorHarness h;
    twoKeys(h);
    Editor& e = h.start();
    h.leftAt(0.9f + 0.066f + 0.01f, 0.87f + 0.02f);
    ASSERT_TRUE(e.recordMode());
    ASSERT_EQ(h.snapshotsOnDisk(), 1);
    h.editor.reset();
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
}

// A failed snapshot does not stop the edit: the step is listed with the name of the file that
// could not be written. Undo then finds nothing to read, leaves the three keys as they are, says
// so and drops the step, so that it does not block the steps before it.
TEST(EditorUndo, AnUnwrittenSnapshotIsDroppedByItsUndo) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    // A folder in the way of the editor folder: no snapshot can be written.
    std::filesystem::remove_all(h.dir.path() / "editor");
    h.dir.write("editor", "a file, not a folder");
    h.move(0.5f, 0.21f);
    h.send(WM_MBUTTONDOWN);
    EXPECT_EQ(c.keyCount(), 3u) << "the edit goes ahead";
    ASSERT_EQ(e.undoSteps().size(), 1u);
    // rfind from position 0 can match only at the very start, so a result of 0 means "begins
    // with"; the reason that follows is left open.
    EXPECT_EQ(e.notice().text.rfind("undo snapshot not written", 0), 0u) << e.notice().text;
    EXPECT_EQ(e.notice().kind, EditorNotice::Kind::Failed);
    EXPECT_NE(h.host.told.find("undo snapshot " + e.undoSteps()[0].file + " could not be written"), std::string::npos)
        << h.host.told;
    e.undo();
    EXPECT_TRUE(e.undoSteps().empty());
    EXPECT_EQ(c.keyCount(), 3u);
    EXPECT_EQ(e.notice().text.rfind("UNDO FAILED: " + Editor::snapshotName(editorSnapshotCounter(), h.host.time, ::getpid()), 0), 0u)
        << e.notice().text;
}

TEST(EditorUndo, MissingEditorFolderIsCreated) {
    EditorHarness h;
    twoKeys(h);
    Editor& e = h.start();
    std::filesystem::remove_all(h.dir.path() / "editor");
    e.beginStep("key added");
    // The step is not settled here: the file is there as soon as beginStep returns.
    EXPECT_EQ(h.snapshotsOnDisk(), 1);
}

// The workspace panel's rows: save 0, undo 2, reset 4 (separators between).
void clickWorkspaceRow(EditorHarness& h, int row) {
    // The first move opens the panel, the second goes down to the middle of the row. A row is 1/50
    // high, so row 2 is clicked at 0.95 - 2.5 / 50 = 0.90.
    h.move(0.05f, 0.95f);
    h.move(0.05f, 0.95f - (static_cast<float>(row) + 0.5f) / 50.0f);
    h.send(WM_LBUTTONDOWN);
    h.send(WM_LBUTTONUP);
}

TEST(EditorUndo, SaveAndReloadFromTheWorkspacePanel) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    clickWorkspaceRow(h, 0);
    EXPECT_FALSE(e.workspaceList().open) << "a chosen row closes the panel";
    EXPECT_EQ(e.notice().text, "saved data/demosynch.dat");
    ASSERT_TRUE(std::filesystem::exists(h.dir.path() / "data/demosynch.dat"));

    // Changed directly and not saved, so the 0.5 found after the reset can only come from the
    // file.
    c.setKeyValue(0, 1.0f);
    clickWorkspaceRow(h, 4);
    EXPECT_FLOAT_EQ(c.keyValue(0), 0.5f) << "reset reads the saved file back";

    // Undo from the panel.
    h.move(0.5f, 0.21f);
    h.send(WM_MBUTTONDOWN);
    ASSERT_EQ(c.keyCount(), 3u);
    clickWorkspaceRow(h, 2);
    EXPECT_EQ(c.keyCount(), 2u);

    // A separator does nothing and keeps the panel open.
    h.move(0.05f, 0.95f);
    // The middle of row 1, the separator between save and undo.
    h.move(0.05f, 0.95f - 1.5f / 50.0f);
    h.send(WM_LBUTTONDOWN);
    EXPECT_TRUE(e.workspaceList().open);
}

TEST(EditorUndo, AFailedSaveSaysSoAndLosesNothing) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    h.dir.write("data/demosynch.dat/blocker", "x");  // a folder where the file goes
    c.setKeyValue(0, 0.75f);
    std::string said;
    setDebugOutputListener([&](const char* text) { said += text; });
    e.saveSync();
    // The listener holds a reference to a local string, so it has to be taken off before the test
    // ends.
    setDebugOutputListener(nullptr);
    EXPECT_EQ(e.notice().text, "SAVE FAILED: data/demosynch.dat not written (a folder, not a regular file; refused)");
    // Standard error gives the same reason.
    EXPECT_NE(said.find("Sync file data/demosynch.dat: not written, a folder, not a regular file; refused; the "
                        "previous file is unchanged\n"),
              std::string::npos)
        << said;
    EXPECT_FLOAT_EQ(c.keyValue(0), 0.75f);
    EXPECT_TRUE(e.unsavedChanges());
    h.move(0.6f, 0.7f);
    // The status text shows the same with and without unsaved changes; only the readout line tells
    // them apart.
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0");
    EXPECT_NE(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    std::filesystem::remove_all(h.dir.path() / "data/demosynch.dat");
    e.saveSync();
    EXPECT_EQ(e.notice().text, "saved data/demosynch.dat");
    EXPECT_FALSE(e.unsavedChanges());
    h.move(0.6f, 0.7f);
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0");
    EXPECT_EQ(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    // A fresh set shows what the file holds, not what the editor has in memory.
    ControllerSet reread;
    ASSERT_TRUE(reread.readSyncFile("data/demosynch.dat"));
    EXPECT_FLOAT_EQ(reread.find("A").keyValue(0), 0.75f);
}

// Messages go through the Demo in pixels counted from the top: in a window 1000 by 500 px, 395 is
// (500 - 395) / 500 = 0.21, the height at which a middle click inserts a key. Five inserts make 2
// + 5 = 7 keys. Releasing Escape closes the editor, and its snapshots go with it.
TEST(EditorUndo, EscapeAfterFiveEditsLeavesNoSnapshot) {
    EditorHarness h;
    twoKeys(h);
    Demo demo;
    Editor* e = h.startInDemo(demo);
    ASSERT_NE(e, nullptr);
    for (float x : {0.2f, 0.3f, 0.4f, 0.6f, 0.7f}) {
        demo.forwardMessage(nullptr, WM_MOUSEMOVE, 0, packMousePosition(static_cast<int>(x * 1000), 395));
        demo.forwardMessage(nullptr, WM_MBUTTONDOWN, 0, 0);
    }
    EXPECT_EQ(h.controllers.controllerAt(0)->keyCount(), 7u);
    EXPECT_EQ(h.snapshotsOnDisk(), 5);
    demo.windowProcedure(nullptr, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_EQ(demo.editor(), nullptr);
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
}

// Redo snapshots lying in editor/.
int redoSnapshotsOnDisk(const EditorHarness& h) {
    // The editor folder has to exist, as directory_iterator throws otherwise. The harness's
    // snapshotsOnDisk does not count these files.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(h.dir.path() / "editor"))
        if (e.path().filename().string().rfind("redo--", 0) == 0) ++n;
    return n;
}

// Three edits of "A": a key inserted at 5 s, the first key's value dragged,
// the segment from 1 s made smoothstep with its button.
std::vector<SetContents> threeEdits(EditorHarness& h) {
    // Index i holds the contents after i edits, so one undo from the end must give states[2] and
    // three must give states[0]. The set needs the keys of twoKeys and a started editor.
    std::vector<SetContents> states{contentsOf(h.controllers)};
    h.move(0.5f, 0.21f);
    h.send(WM_MBUTTONDOWN);
    states.push_back(contentsOf(h.controllers));
    h.move(0.1f, 0.23f);
    h.send(WM_RBUTTONDOWN);
    h.move(0.1f, 0.26f);
    h.send(WM_RBUTTONUP);
    states.push_back(contentsOf(h.controllers));
    h.leftAt(0.3f, 0.3f);  // the segment from 1 s to 5 s
    // The buttons are placed while drawing, so a frame has to come between selecting the segment
    // and clicking one.
    h.editor->drawFrame();  // its buttons go above its first key
    h.leftAt(0.1f + 0.0125f, 0.4f + 0.17f + 0.025f);  // smoothstep
    states.push_back(contentsOf(h.controllers));
    return states;
}

struct RedoKeys {
    const char* name;
    std::vector<int> held;  // pressed in order, the last one the key that redoes
};

class RedoByKeys : public ::testing::TestWithParam<RedoKeys> {};

// Controller "B" is never edited, but its contents are part of each comparison, so an undo or redo
// that disturbed it would show. Contents are compared as a whole because the third edit changes
// neither time nor value of a key.
TEST_P(RedoByKeys, UndoneEditsComeBackExactlyStepByStep) {
    EditorHarness h;
    twoKeys(h);
    h.controllers.find("B").addKey(3.0f, 0.4f);
    Editor& e = h.start();
    const std::vector<SetContents> states = threeEdits(h);
    ASSERT_NE(states[3], states[2]) << "the segment button took effect";
    for (int i = 0; i < 3; ++i) e.undo();
    ASSERT_EQ(contentsOf(h.controllers), states[0]);
    EXPECT_EQ(redoSnapshotsOnDisk(h), 3);
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
    for (int step = 1; step <= 3; ++step) {
        for (int k : GetParam().held) h.keyDown(k);
        // The keys are let go in reverse order, so that each round begins with nothing held.
        for (auto it = GetParam().held.rbegin(); it != GetParam().held.rend(); ++it) h.keyUp(*it);
        EXPECT_EQ(contentsOf(h.controllers), states[step]) << "redo " << step;
        // A redo uses up its file: two are left after the first, none after the third.
        EXPECT_EQ(redoSnapshotsOnDisk(h), 3 - step);
    }
    EXPECT_TRUE(e.unsavedChanges()) << "redone edits are unsaved again";
    // Nothing more to redo; undo goes back through the redone steps.
    e.redo();
    EXPECT_EQ(contentsOf(h.controllers), states[3]);
    e.undo();
    EXPECT_EQ(contentsOf(h.controllers), states[2]);
    e.redo();
    EXPECT_EQ(contentsOf(h.controllers), states[3]);
}

// Shift and Control are tried in both orders, since the shortcut must not depend on which was
// pressed first. The last argument turns the name field into the end of the test's name, where
// googletest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, RedoByKeys,
                         ::testing::Values(RedoKeys{"ControlY", {VK_CONTROL, 'Y'}},
                                           RedoKeys{"ControlShiftZ", {VK_CONTROL, VK_SHIFT, 'Z'}},
                                           RedoKeys{"ShiftControlZ", {VK_SHIFT, VK_CONTROL, 'Z'}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(EditorRedo, ControlShiftZNoLongerUndoes) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    h.start();
    h.move(0.5f, 0.21f);
    h.send(WM_MBUTTONDOWN);
    ASSERT_EQ(c.keyCount(), 3u);
    h.keyDown(VK_CONTROL);
    h.keyDown(VK_SHIFT);
    h.keyDown('Z');
    EXPECT_EQ(c.keyCount(), 3u);
    h.keyUp(VK_SHIFT);
    // Bit 30 of the parameter marks a key that was already down. The modifiers count as they are
    // at this message, so a Z first pressed with Shift now undoes.
    h.send(WM_KEYDOWN, 'Z', LongParam(1) << 30);  // auto-repeat, Shift let go: undo
    EXPECT_EQ(c.keyCount(), 2u);
}

TEST(EditorRedo, ANewEditEmptiesTheRedoListAndAClickThatChangesNothingDoesNot) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    const std::vector<SetContents> states = threeEdits(h);
    e.undo();
    e.undo();
    // Three edits less two undos leave one undo step and two redo steps, the counts that the click
    // below must not change.
    ASSERT_EQ(e.redoSteps().size(), 2u);
    // A click on a key that moves nothing is no edit: no step, and redo stays.
    h.move(0.1f, 0.23f);
    h.send(WM_LBUTTONDOWN);
    h.send(WM_LBUTTONUP);
    EXPECT_EQ(e.undoSteps().size(), 1u);
    EXPECT_EQ(e.redoSteps().size(), 2u);
    EXPECT_EQ(redoSnapshotsOnDisk(h), 2);
    // A real edit: the key at 9 s deleted.
    h.keyDown(VK_DELETE);
    h.move(0.9f, 0.23f);
    h.send(WM_RBUTTONDOWN);
    h.keyUp(VK_DELETE);
    ASSERT_EQ(c.keyCount(), 2u);
    EXPECT_TRUE(e.redoSteps().empty());
    EXPECT_EQ(redoSnapshotsOnDisk(h), 0) << "their files are gone";
    const SetContents edited = contentsOf(h.controllers);
    h.keyDown(VK_CONTROL);
    h.keyDown('Y');
    EXPECT_EQ(contentsOf(h.controllers), edited) << "nothing to redo";
    EXPECT_NE(edited, states[3]);
}

// No beginStep announces this change, so redo itself has to find that the contents are no longer
// those the undo left. It then drops its list, where reading the snapshot would overwrite the
// edit.
TEST(EditorRedo, AnEditMadeBetweenMessagesAlsoEmptiesIt) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    threeEdits(h);
    e.undo();
    c.setKeyValue(0, 0.0f);  // as a recorded key would, outside any message
    const SetContents edited = contentsOf(h.controllers);
    e.redo();
    EXPECT_EQ(contentsOf(h.controllers), edited);
    EXPECT_EQ(redoSnapshotsOnDisk(h), 0);
}

TEST(EditorRedo, NoRedoSnapshotOutlivesTheEditor) {
    EditorHarness h;
    twoKeys(h);
    Editor& e = h.start();
    threeEdits(h);
    e.undo();
    e.undo();
    ASSERT_EQ(redoSnapshotsOnDisk(h), 2);
    EXPECT_EQ(e.redoSteps()[0].file.rfind("editor/redo--", 0), 0u) << e.redoSteps()[0].file;
    // From here on e refers to a destroyed editor; only the harness may be asked.
    h.editor.reset();
    EXPECT_EQ(redoSnapshotsOnDisk(h), 0);
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
}

TEST(EditorRedo, AnUnwrittenRedoSnapshotRedoesNothing) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    h.move(0.5f, 0.21f);
    h.send(WM_MBUTTONDOWN);
    h.move(0.3f, 0.21f);
    h.send(WM_MBUTTONDOWN);
    ASSERT_EQ(c.keyCount(), 4u);
    e.undo();  // redo snapshot written
    // A folder where the next redo snapshot goes.
    h.dir.write(Editor::redoSnapshotName(editorRedoSnapshotCounter() + 1, h.host.time, ::getpid()) + "/blocker", "x");
    e.undo();
    EXPECT_EQ(e.notice().text.rfind("undo: key added on A; redo snapshot not written", 0), 0u) << e.notice().text;
    EXPECT_EQ(e.notice().kind, EditorNotice::Kind::Failed);
    EXPECT_EQ(c.keyCount(), 2u) << "the undo went ahead";
    e.redo();
    EXPECT_EQ(c.keyCount(), 2u) << "its redo finds no file";
    // The failed step is gone from the list, and the next snapshot holds whole contents, not a
    // difference. The count therefore goes from 2 straight to 4.
    e.redo();
    EXPECT_EQ(c.keyCount(), 4u) << "the one before it still redoes";
}

}  // namespace
}  // namespace kelm
