// The working recovery file of a run: every change on disk within a second,
// gone once nothing is unsaved; and WORKSPACE > restore, which reads what an
// earlier run left (the file written last) as one undo step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "anim/controller_set.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

constexpr float kInsertBand = 0.21f;

// "A" with keys at 1 s and 9 s (x 0.1 and 0.9).
Controller& twoKeys(EditorHarness& h) {
    Controller& a = h.controllers.find("A");
    a.addKey(1.0f, 0.5f);
    a.addKey(9.0f, 0.2f);
    return a;
}

void insertAt(EditorHarness& h, float x) {
    h.move(x, kInsertBand);
    h.send(WM_MBUTTONDOWN);
}

// The keys of "A" that a sync file holds; -1 when it cannot be read.
int keysOfAIn(const std::string& path) {
    ControllerSet read;
    if (!read.readSyncFile(path)) return -1;
    return static_cast<int>(read.find("A").keyCount());
}

TEST(EditorWorkingRecovery, EachChangeIsOnDiskWithinASecond) {
    EditorHarness h;
    twoKeys(h);
    Editor& e = h.start();
    e.clockTicked();
    EXPECT_TRUE(e.recoveryFile().empty()) << "nothing unsaved, no file";

    insertAt(h, 0.5f);
    e.clockTicked();
    ASSERT_FALSE(e.recoveryFile().empty());
    const std::string file = e.recoveryFile();
    EXPECT_EQ(file.rfind("editor/unsaved-", 0), 0u) << file;
    EXPECT_NE(file.find("-pid" + std::to_string(::getpid())), std::string::npos) << "this run's name";
    EXPECT_EQ(keysOfAIn(file), 3) << "written at the first frame after the change";

    h.host.ticks += 200;
    insertAt(h, 0.3f);
    e.clockTicked();
    EXPECT_EQ(keysOfAIn(file), 3) << "at most one write a second";
    h.host.ticks += 799;
    e.clockTicked();
    EXPECT_EQ(keysOfAIn(file), 3);
    h.host.ticks += 1;
    e.clockTicked();
    EXPECT_EQ(keysOfAIn(file), 4) << "a second after the last write";
    EXPECT_EQ(e.recoveryFile(), file) << "the same file all run long";

    // Saved: nothing to recover, the file goes.
    e.saveSync();
    EXPECT_FALSE(std::filesystem::exists(h.dir.path() / file));
    EXPECT_TRUE(e.recoveryFile().empty());
    // An edit undone back to the saved curves writes none either.
    h.host.ticks += 2000;
    insertAt(h, 0.7f);
    e.undo();
    e.clockTicked();
    EXPECT_TRUE(e.recoveryFile().empty());
}

TEST(EditorWorkingRecovery, TheEndOfTheRunLeavesTheLastStateInTheSameFile) {
    EditorHarness h;
    twoKeys(h);
    Editor& e = h.start();
    insertAt(h, 0.5f);
    e.clockTicked();
    const std::string file = e.recoveryFile();
    h.host.ticks += 100;
    insertAt(h, 0.3f);  // within the second: not on disk yet
    h.editor.reset();
    EXPECT_EQ(keysOfAIn(file), 4) << "the end writes the last edit";
    int recoveries = 0;
    for (const auto& f : std::filesystem::directory_iterator(h.dir.path() / "editor"))
        if (f.path().filename().string().rfind("unsaved-", 0) == 0) ++recoveries;
    EXPECT_EQ(recoveries, 1);
    EXPECT_NE(h.host.told.find("unsaved edits written to " + file), std::string::npos) << h.host.told;
}

// What a killed run left: its recovery file, with "A" holding five keys.
void leftByAKilledRun(const std::string& name, int keys) {
    ControllerSet earlier;
    Controller& a = earlier.find("A");
    for (int i = 0; i < keys; ++i) a.addKey(static_cast<float>(i), 0.1f * static_cast<float>(i));
    ASSERT_TRUE(earlier.writeSyncFile("editor/" + name));
}

// The workspace panel's rows: save 0, undo 2, reset 4, help 6, restore 8.
void clickWorkspaceRow(EditorHarness& h, int row) {
    h.move(0.05f, 0.95f);
    h.move(0.05f, 0.95f - (static_cast<float>(row) + 0.5f) / 50.0f);
    h.send(WM_LBUTTONDOWN);
    h.send(WM_LBUTTONUP);
}

TEST(EditorWorkingRecovery, RestoreReadsTheKilledRunsFileAsOneUndoStep) {
    EditorHarness h;
    Controller& a = twoKeys(h);
    leftByAKilledRun("unsaved-2026-03-01!10-00-00-pid7.dat", 5);
    Editor& e = h.start();
    EXPECT_EQ(e.notice().text.rfind("WORKSPACE > restore loads unsaved-2026-03-01!10-00-00-pid7.dat; left in editor/", 0),
              0u)
        << e.notice().text;

    clickWorkspaceRow(h, 8);
    EXPECT_EQ(a.keyCount(), 5u);
    EXPECT_EQ(e.notice().text, "restored editor/unsaved-2026-03-01!10-00-00-pid7.dat; Control+Z takes it back");
    EXPECT_TRUE(e.unsavedChanges());
    ASSERT_EQ(e.undoSteps().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(h.dir.path() / "editor/unsaved-2026-03-01!10-00-00-pid7.dat"))
        << "the file stays until the author deletes it";
    e.undo();
    EXPECT_EQ(a.keyCount(), 2u);
    EXPECT_EQ(e.notice().text, "undo: restored editor/unsaved-2026-03-01!10-00-00-pid7.dat on A");
    // Twice: the same state again, no new step when it changes nothing.
    clickWorkspaceRow(h, 8);
    clickWorkspaceRow(h, 8);
    EXPECT_EQ(e.notice().text, "editor/unsaved-2026-03-01!10-00-00-pid7.dat holds what is shown; nothing changed");
    EXPECT_EQ(e.undoSteps().size(), 1u);
}

TEST(EditorWorkingRecovery, RestoreTakesTheFileWrittenLastNotThisRunsOwn) {
    EditorHarness h;
    Controller& a = twoKeys(h);
    // A killed run: its recovery file named at its first edit but written
    // at its last, its newer-named snapshot (the state before that edit)
    // written earlier; and a snapshot of this very run.
    leftByAKilledRun("unsaved-2026-03-01!10-00-00-pid7.dat", 6);
    leftByAKilledRun("--3--2026-03-01!10-05-00-pid7.dat", 5);
    leftByAKilledRun("redo--1--2026-03-01!10-06-00-pid7.dat", 9);
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(h.dir.path() / "editor/--3--2026-03-01!10-05-00-pid7.dat",
                                     now - std::chrono::seconds(60));
    std::filesystem::last_write_time(h.dir.path() / "editor/unsaved-2026-03-01!10-00-00-pid7.dat",
                                     now - std::chrono::seconds(30));
    leftByAKilledRun("--1--2026-03-01!11-00-00-pid" + std::to_string(::getpid()) + ".dat", 7);
    Editor& e = h.start();
    EXPECT_EQ(e.restoreCandidate(), "editor/unsaved-2026-03-01!10-00-00-pid7.dat");
    e.restoreLeftover();
    EXPECT_EQ(a.keyCount(), 6u);
}

TEST(EditorWorkingRecovery, NothingToRestoreOrADamagedFileSaysSo) {
    EditorHarness h;
    Controller& a = twoKeys(h);
    Editor& e = h.start();
    e.restoreLeftover();
    EXPECT_EQ(e.notice().text, "nothing to restore: editor/ holds no recovery file or undo snapshot of an earlier run");
    h.dir.write("editor/unsaved-2026-03-01!10-00-00-pid7.dat", "not a sync file");
    e.restoreLeftover();
    EXPECT_EQ(e.notice().text,
              "RESTORE FAILED: editor/unsaved-2026-03-01!10-00-00-pid7.dat could not be read; nothing changed");
    EXPECT_EQ(a.keyCount(), 2u);
    EXPECT_TRUE(e.undoSteps().empty());
}

}  // namespace
}  // namespace kelm
