#include <gtest/gtest.h>

#include <filesystem>

#include "anim/controller_set.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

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

Controller& twoKeys(EditorHarness& h) {
    Controller& c = h.controllers.find("A");
    c.addKey(1.0f, 0.5f);
    c.addKey(9.0f, 0.2f);
    return c;
}

TEST(EditorUndo, SnapshotNames) {
    EXPECT_EQ(Editor::snapshotName(1, UtcTime{2026, 1, 2, 3, 4, 5, 0}), "editor/--1--2026-01-02!03-04-05.dat");
    EXPECT_EQ(Editor::snapshotName(127, UtcTime{987, 12, 31, 23, 59, 9, 0}), "editor/--127--987-12-31!23-59-09.dat");
}

TEST(EditorUndo, TwoSnapshotsInOneSecondGetDifferentNumbers) {
    EditorHarness h;
    twoKeys(h);
    Editor& e = h.start();
    const int before = editorSnapshotCounter();
    e.pushSnapshot();
    e.pushSnapshot();
    EXPECT_EQ(editorSnapshotCounter(), before + 2);
    ASSERT_EQ(e.snapshotFiles.size(), 2u);
    EXPECT_EQ(e.snapshotFiles[1], Editor::snapshotName(before + 2, h.host.time));
    EXPECT_NE(e.snapshotFiles[0], e.snapshotFiles[1]);
    EXPECT_EQ(h.snapshotsOnDisk(), 2);
}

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
    EXPECT_TRUE(e.snapshotFiles.empty());
    Controller* same = h.controllers.controllerAt(0);
    EXPECT_EQ(same, &c) << "undo refills the same controller";
    e.undo();
    EXPECT_EQ(keysOf(c), start);
}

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
        h.host.keys[VK_SPACE] = 0;
        e.drawFrame();
    }
    h.leftAt(record, buttons);
    ASSERT_EQ(c.keyCount(), 5u);
    EXPECT_EQ(e.snapshotFiles.size(), 1u);

    h.move(0.5f, 0.21f);  // another edit after the pass
    h.send(WM_MBUTTONDOWN);
    ASSERT_EQ(c.keyCount(), 6u);
    e.undo();
    EXPECT_EQ(c.keyCount(), 5u) << "the edit after the pass";
    e.undo();
    EXPECT_EQ(keysOf(c), before) << "the whole pass in one undo";
    EXPECT_TRUE(e.snapshotFiles.empty());
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
    EXPECT_FALSE(e.unsavedChanges);
}

TEST(EditorUndo, TheSnapshotOfAPassStillGoingOnGoesWithTheEditor) {
    EditorHarness h;
    twoKeys(h);
    Editor& e = h.start();
    h.leftAt(0.9f + 0.066f + 0.01f, 0.87f + 0.02f);
    ASSERT_TRUE(e.recordMode);
    ASSERT_EQ(h.snapshotsOnDisk(), 1);
    h.editor.reset();
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
}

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
    EXPECT_EQ(e.snapshotFiles.size(), 1u);
    EXPECT_EQ(e.notice.text.rfind("undo snapshot not written", 0), 0u) << e.notice.text;
    EXPECT_EQ(e.notice.kind, EditorNotice::Kind::Failed);
    EXPECT_NE(h.host.told.find("undo snapshot " + e.snapshotFiles[0] + " could not be written"), std::string::npos)
        << h.host.told;
    e.undo();
    EXPECT_TRUE(e.snapshotFiles.empty());
    EXPECT_EQ(c.keyCount(), 3u);
}

TEST(EditorUndo, MissingEditorFolderIsCreated) {
    EditorHarness h;
    twoKeys(h);
    Editor& e = h.start();
    std::filesystem::remove_all(h.dir.path() / "editor");
    e.pushSnapshot();
    EXPECT_EQ(h.snapshotsOnDisk(), 1);
}

// The workspace panel's rows: save 0, undo 2, reset 4 (separators between).
void clickWorkspaceRow(EditorHarness& h, int row) {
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
    EXPECT_FALSE(e.workspaceList.open) << "a chosen row closes the panel";
    EXPECT_EQ(e.notice.text, "saved data/demosynch.dat");
    ASSERT_TRUE(std::filesystem::exists(h.dir.path() / "data/demosynch.dat"));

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
    h.move(0.05f, 0.95f - 1.5f / 50.0f);
    h.send(WM_LBUTTONDOWN);
    EXPECT_TRUE(e.workspaceList.open);
}

TEST(EditorUndo, AFailedSaveSaysSoAndLosesNothing) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    h.dir.write("data/demosynch.dat/blocker", "x");  // a folder where the file goes
    c.setKeyValue(0, 0.75f);
    e.saveSync();
    EXPECT_EQ(e.notice.text.rfind("SAVE FAILED: data/demosynch.dat not written", 0), 0u) << e.notice.text;
    EXPECT_FLOAT_EQ(c.keyValue(0), 0.75f);
    EXPECT_TRUE(e.unsavedChanges);
    h.move(0.6f, 0.7f);
    EXPECT_STREQ(e.statusText, "0.60 0.70 - 0 - unsaved");
    std::filesystem::remove_all(h.dir.path() / "data/demosynch.dat");
    e.saveSync();
    EXPECT_EQ(e.notice.text, "saved data/demosynch.dat");
    EXPECT_FALSE(e.unsavedChanges);
    h.move(0.6f, 0.7f);
    EXPECT_STREQ(e.statusText, "0.60 0.70 - 0");
    ControllerSet reread;
    ASSERT_TRUE(reread.readSyncFile("data/demosynch.dat"));
    EXPECT_FLOAT_EQ(reread.find("A").keyValue(0), 0.75f);
}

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

}  // namespace
}  // namespace kelm
