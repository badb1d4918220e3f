/*
 * Drives the editor through synthetic mouse and key messages and checks what remains on disk and
 * what is said when it ends with unsaved edits. Most tests fill the controller set, start an
 * editor, edit, destroy the editor and then read back the recovery file it left in editor/. The
 * controller set belongs to the harness and outlives the editor, so contents taken before closing
 * can be compared with the file afterwards. Other tests plant files of earlier runs and check how
 * they are found, reported and removed. The paths are relative to the harness's directory, and the
 * names depend on its fixed clock and the process id.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "platform/debug_output.h"
#include "platform/key_codes.h"
#include "platform/run_failures.h"
#include "editor/editor_leftovers.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/set_contents.h"

namespace kelm {
namespace {

using test::EditorHarness;
using test::contentsOf;
using test::SetContents;

// Heights in the unit square, y pointing up, at which a press means something different: a right
// press at 0.23 takes hold of a key, a middle press at 0.21 inserts one, a left click at 0.3 picks
// the segment between two keys.
constexpr float kKeyBand = 0.23f;
constexpr float kInsertBand = 0.21f;
constexpr float kCurveBand = 0.3f;

// Recovery files lying in editor/, as "editor/<name>", sorted.
std::vector<std::string> recoveryFiles(const EditorHarness& h) {
    std::vector<std::string> files;
    // Iterating a directory that is missing, or a plain file in its place, would throw; both count
    // as no recovery files.
    if (!std::filesystem::is_directory(h.dir.path() / "editor")) return files;
    for (const auto& e : std::filesystem::directory_iterator(h.dir.path() / "editor")) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 matches only at the start of the name, so the "--" undo and
        // "redo--" snapshots are passed over.
        if (name.rfind("unsaved-", 0) == 0) files.push_back("editor/" + name);
    }
    // Directory iteration has no fixed order, and the callers compare by index or against a whole
    // list.
    std::sort(files.begin(), files.end());
    return files;
}

// Keys at 1 s and 9 s of "A" (x 0.1 and 0.9), and an untouched "B".
Controller& twoKeys(EditorHarness& h) {
    // Call this before the editor starts, so that these keys belong to the starting state and are
    // not unsaved edits. The returned reference to "A" lets a test count its keys after an insert.
    Controller& c = h.controllers.find("A");
    c.addKey(1.0f, 0.5f);
    c.addKey(9.0f, 0.2f);
    h.controllers.find("B").addKey(2.0f, 1.0f);
    return c;
}

// Messages to an editor the demo owns, at unit-square positions.
struct Driver {
    // Both references are borrowed. The editor's dies with the demo's editor, so a Driver must not
    // be used after the quit message.
    Editor& e;
    test::FakeEditorHost& host;
    void send(std::uint32_t message, WordParam w = 0, LongParam l = 0) { e.handleMessage(nullptr, message, w, l); }
    void move(float x, float y) {
        // Adding 0.5 before the cast rounds to the nearest pixel: with a view 1000 wide, x 0.5
        // gives 500.
        const int px = static_cast<int>(x * static_cast<float>(host.view.width) + 0.5f);
        // Pixels count downwards and the view may start below the window's top. With height 500
        // and view.y 50, y 0.21 becomes 395 + 50 = 445.
        const int py = static_cast<int>((1.0f - y) * static_cast<float>(host.view.height) + 0.5f) + host.view.y;
        send(WM_MOUSEMOVE, 0, packMousePosition(px, py));
    }
    void left(float x, float y) {
        // The button messages carry no position of their own, so the click lands where the last
        // move left the pointer.
        move(x, y);
        send(WM_LBUTTONDOWN);
        send(WM_LBUTTONUP);
    }
};

// Two inserts, a segment shape, a value drag and a deletion.
void fiveEdits(Driver d) {
    // The inserts fall at 5 s and 3 s, so "A" then has keys at 1, 3, 5 and 9 s. Each of the five
    // edits must leave its own undo snapshot, which the caller counts.
    d.move(0.5f, kInsertBand);
    d.send(WM_MBUTTONDOWN);
    d.move(0.3f, kInsertBand);
    d.send(WM_MBUTTONDOWN);
    // x 0.2 lies between the keys at 1 s and 3 s, so this picks the segment whose first key is at
    // x 0.1. The button click below is measured from that key.
    d.left(0.2f, kCurveBand);
    d.e.drawFrame();                              // the segment's buttons at its first key
    d.left(0.1f + 0.01f, 0.4f + 0.17f + 0.02f);  // smoothstep
    // The right button holds the key inserted at 5 s while the pointer rises by 0.03; the release
    // ends the drag.
    d.move(0.5f, kKeyBand);
    d.send(WM_RBUTTONDOWN);
    d.move(0.5f, kKeyBand + 0.03f);
    d.send(WM_RBUTTONUP);
    // Delete has to be down already when the right press lands on the key at 9 s, since together
    // they delete it; it is let go only afterwards.
    d.send(WM_KEYDOWN, VK_DELETE);
    d.move(0.9f, kKeyBand);
    d.send(WM_RBUTTONDOWN);
    d.send(WM_KEYUP, VK_DELETE);
}


// One way of ending the program, given as the raw window message that asks for it.
struct QuitCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* how;
    std::uint32_t message;
    WordParam wordParam;
};

class EditorRecoveryQuit : public ::testing::TestWithParam<QuitCase> {};

// The demo owns the editor here, and the quit message goes through the demo's window procedure.
// This covers the whole way from message to destroyed editor, where other tests destroy the editor
// directly.
TEST_P(EditorRecoveryQuit, FiveEditsThenQuitLeaveOneRecoveryFileAndNoSnapshot) {
    EditorHarness h;
    twoKeys(h);
    const SetContents before = contentsOf(h.controllers);
    // Set before the editor starts. Midnight hour and single-digit seconds show that the file name
    // pads its fields: 00-59-07.
    h.host.time = UtcTime{2026, 12, 19, 0, 59, 7, 0};
    Demo demo;
    Editor* e = h.startInDemo(demo);
    ASSERT_NE(e, nullptr);
    e->drawFrame();
    fiveEdits(Driver{*e, h.host});
    // Without snapshots on disk at this point, the later check that none are left would prove
    // nothing.
    ASSERT_EQ(h.snapshotsOnDisk(), 5);
    const SetContents edited = contentsOf(h.controllers);
    ASSERT_NE(edited, before);
    EXPECT_NE(e->readoutLine().text.find("unsaved"), std::string::npos) << e->readoutLine().text;

    // Drops what was said during start and editing, so that the single-line check below sees the
    // quitting alone.
    h.host.told.clear();
    demo.windowProcedure(nullptr, GetParam().message, GetParam().wordParam, 0);
    const std::string said = h.host.told;
    // From here on e points to a destroyed editor; the rest uses only the harness, the files and
    // static functions.
    ASSERT_EQ(demo.editor(), nullptr);
    EXPECT_EQ(h.snapshotsOnDisk(), 0);
    const std::vector<std::string> files = recoveryFiles(h);
    ASSERT_EQ(files.size(), 1u);
    // The name is spelled out in full to pin its format. The next check ties recoveryName to it,
    // because later tests rely on that function for the expected name.
    EXPECT_EQ(files[0], "editor/unsaved-2026-12-19!00-59-07-pid" + std::to_string(::getpid()) + ".dat");
    EXPECT_EQ(files[0], Editor::recoveryName(h.host.time, ::getpid()));

    // Reading into a fresh set shows that the file is complete by itself, including the controller
    // "B" that was not edited.
    ControllerSet back;
    ASSERT_TRUE(back.readSyncFile(files[0]));
    EXPECT_EQ(contentsOf(back), edited);
    EXPECT_EQ(contentsOf(h.controllers), edited) << "quitting changes nothing in memory";
    // One line that names the file and how to use it.
    EXPECT_NE(said.find(files[0]), std::string::npos) << said;
    EXPECT_NE(said.find("data/demosynch.dat"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Runs the test once for each case, ending in /Escape and /Close. Escape is sent as a key release,
// not a press.
INSTANTIATE_TEST_SUITE_P(Quits, EditorRecoveryQuit,
                         ::testing::Values(QuitCase{"Escape", WM_KEYUP, VK_ESCAPE}, QuitCase{"Close", WM_CLOSE, 0}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.how); });

// The workspace panel's rows: save 0, undo 2, reset 4.
void clickWorkspaceRow(EditorHarness& h, int row) {
    // The pointer goes to the panel's top edge first, then to the middle of the row. Rows are 1/50
    // high and count down from 0.95: row 0 is at 0.94, row 2 at 0.90, row 4 at 0.86.
    h.move(0.05f, 0.95f);
    h.move(0.05f, 0.95f - (static_cast<float>(row) + 0.5f) / 50.0f);
    h.send(WM_LBUTTONDOWN);
    h.send(WM_LBUTTONUP);
}

// The default x 0.5 inserts at 5 s, between the two keys of "A", which then has three.
void insertKey(EditorHarness& h, float x = 0.5f) {
    h.move(x, kInsertBand);
    h.send(WM_MBUTTONDOWN);
}

// A user session and what closing must leave behind. The session gets an editor that is already
// started and must leave it alive, as the loop still questions it.
struct SessionCase {
    const char* name;
    std::function<void(EditorHarness&)> session;
    // 0 or 1. It also gives the expected answer of unsavedChanges() just before closing: true
    // exactly when this is 1.
    std::size_t recoveries;
};

// What counts is whether the curves differ from the last saved or starting state, not whether
// something was edited. Sessions that end where they began therefore expect no file.
TEST(EditorRecovery, OnlyUnsavedChangesAreWrittenOnClose) {
    // Where the record button is clicked. The recording session captures both by reference, so
    // they have to live as long as the table.
    const float record = 0.9f + 0.066f + 0.01f, buttons = 0.87f + 0.02f;
    const std::vector<SessionCase> cases = {
        {"no edit", [](EditorHarness&) {}, 0},
        {"looking around", [](EditorHarness& h) { h.leftAt(0.3f, kCurveBand); h.move(0.6f, 0.1f); }, 0},
        {"edit then save", [](EditorHarness& h) { insertKey(h); clickWorkspaceRow(h, 0); }, 0},
        {"save, edit, reset to the saved file",
         [](EditorHarness& h) { clickWorkspaceRow(h, 0); insertKey(h); clickWorkspaceRow(h, 4); }, 0},
        // A sync file older than controller "A": the reset keeps A's new key.
        {"edit, reset to a file without the edited controller", [](EditorHarness& h) {
             ControllerSet older;
             older.find("B").addKey(3.0f, 0.0f);
             // A failing ASSERT inside a session returns from that lambda only; the loop still
             // goes on to its own checks for the case.
             ASSERT_TRUE(older.writeSyncFile("data/demosynch.dat"));
             insertKey(h);
             clickWorkspaceRow(h, 4);
             ASSERT_EQ(h.controllers.find("A").keyCount(), 3u); }, 1},
        {"save then edit", [](EditorHarness& h) { clickWorkspaceRow(h, 0); insertKey(h); }, 1},
        {"edit then a reset that fails", [](EditorHarness& h) { insertKey(h); clickWorkspaceRow(h, 4); }, 1},
        {"undo with nothing to undo", [](EditorHarness& h) {
             h.keyDown(VK_CONTROL); h.keyDown('Z'); h.keyUp('Z'); h.keyUp(VK_CONTROL); }, 0},
        // An undo back to the saved curves leaves nothing unsaved.
        {"save, edit, undo", [](EditorHarness& h) {
             clickWorkspaceRow(h, 0); insertKey(h); clickWorkspaceRow(h, 2); }, 0},
        {"edits undone back to the start", [](EditorHarness& h) {
             insertKey(h, 0.5f); insertKey(h, 0.3f);
             // Z goes down twice without a release between, as a held key repeats, and each press
             // undoes one insert.
             h.keyDown(VK_CONTROL); h.keyDown('Z'); h.keyDown('Z'); h.keyUp('Z'); h.keyUp(VK_CONTROL); }, 0},
        {"two edits, one undone", [](EditorHarness& h) {
             insertKey(h, 0.5f); insertKey(h, 0.3f);
             // One undo takes back the second insert only; the key at 5 s stays and has to be
             // recovered.
             h.keyDown(VK_CONTROL); h.keyDown('Z'); h.keyUp('Z'); h.keyUp(VK_CONTROL); }, 1},
        // A click on a key writes a snapshot but moves nothing.
        {"click on a key", [](EditorHarness& h) { h.leftAt(0.1f, kKeyBand); }, 0},
        {"a value set back by hand", [](EditorHarness& h) {
             h.move(0.1f, kKeyBand); h.send(WM_RBUTTONDOWN);
             // The drag goes up by 0.03 and returns to its starting height before the release, so
             // the key ends with the value it had.
             h.move(0.1f, kKeyBand + 0.03f); h.move(0.1f, kKeyBand); h.send(WM_RBUTTONUP); }, 0},
        {"a segment button that sets the mode it had", [](EditorHarness& h) {
             h.leftAt(0.5f, kCurveBand); h.editor->drawFrame();
             // The segment from 1 s to 9 s has its first key at x 0.1, hence a click at 0.11,
             // 0.65. The next case clicks 0.06 lower and does change the mode.
             h.leftAt(0.1f + 0.01f, 0.4f + 0.23f + 0.02f); }, 0},
        {"a segment button that changes the mode", [](EditorHarness& h) {
             h.leftAt(0.5f, kCurveBand); h.editor->drawFrame();
             h.leftAt(0.1f + 0.01f, 0.4f + 0.17f + 0.02f); }, 1},
        {"recording not switched off", [&](EditorHarness& h) {
             ASSERT_TRUE(h.openMusic());
             h.leftAt(record, buttons);
             h.music.setTimeMs(4000);
             // Space is held while one frame is drawn with the music at 4 s, which records into
             // the curves. The editor is then closed with recording still on.
             h.host.keys[VK_SPACE] = 1;
             h.editor->drawFrame(); }, 1},
        // Control keeps the dragged key selected over the press on save, and
        // the drag goes on until a button is released.
        {"value drag going on over a save", [](EditorHarness& h) {
             h.move(0.9f, kKeyBand);
             h.send(WM_RBUTTONDOWN);
             h.keyDown(VK_CONTROL);
             h.move(0.05f, 0.95f);
             // This is row 0, save, at 0.94. clickWorkspaceRow would not do, because its button
             // release would end the drag that has to outlast the save.
             h.move(0.05f, 0.95f - 0.5f / 50.0f);
             h.send(WM_LBUTTONDOWN);
             ASSERT_FALSE(h.editor->unsavedChanges());
             // The drag is still on, so this move changes the value again after the save and makes
             // the curves unsaved once more.
             h.move(0.9f, kKeyBand + 0.05f);
             h.send(WM_LBUTTONUP);
             h.send(WM_RBUTTONUP);
             h.keyUp(VK_CONTROL); }, 1},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps saved files, snapshots and curves of one session out
        // of the next.
        EditorHarness h;
        twoKeys(h);
        h.start();
        c.session(h);
        // Taken before the editor is destroyed; the recovery file has to match this state, not an
        // earlier snapshot.
        const SetContents last = contentsOf(h.controllers);
        EXPECT_EQ(h.editor->unsavedChanges(), c.recoveries == 1);
        // Destroying the editor is the close: it writes the recovery file if one is due and
        // removes the run's snapshots.
        h.editor.reset();
        const std::vector<std::string> files = recoveryFiles(h);
        ASSERT_EQ(files.size(), c.recoveries);
        if (!files.empty()) {
            ControllerSet back;
            ASSERT_TRUE(back.readSyncFile(files[0]));
            EXPECT_EQ(contentsOf(back), last);
        }
        EXPECT_EQ(h.snapshotsOnDisk(), 0);
    }
}

TEST(EditorRecovery, AnEditorThatNeverRanWritesNoRecoveryFile) {
    // A layer that fails to load ends the run before the editor's setup.
    EditorHarness h;
    twoKeys(h);
    // Constructed directly, without h.start(), so its setup has not run. The curves already hold
    // keys, and the destructor must not take them for unsaved edits.
    h.editor = std::make_unique<Editor>(h.demo, h.host);
    h.editor.reset();
    EXPECT_TRUE(recoveryFiles(h).empty());
    EXPECT_EQ(h.host.told, "");
}

// Follows one editor through edit, failed save, save, undo and reset. Three texts are kept apart:
// the status line with the pointer position, the readout line that says "unsaved", and the notice
// with the outcome of the last action.
TEST(EditorRecovery, StatusLineShowsUnsavedChangesNoticesShowOutcomes) {
    EditorHarness h;
    twoKeys(h);
    Editor& e = h.start();
    h.move(0.6f, 0.7f);
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0");
    EXPECT_EQ(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    insertKey(h);
    EXPECT_STREQ(e.statusText(), "0.50 0.21 - 0") << "shown at the edit, not only at the next move";
    EXPECT_NE(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    h.move(0.6f, 0.7f);
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0");
    EXPECT_NE(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;

    h.dir.write("data/demosynch.dat/blocker", "x");  // a folder where the file goes
    // The failed save must leave the edit marked as unsaved; otherwise closing would drop it
    // without a recovery file.
    e.saveSync();
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0") << "the status line keeps its own content";
    EXPECT_NE(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    EXPECT_EQ(e.notice().text.rfind("SAVE FAILED: data/demosynch.dat not written", 0), 0u) << e.notice().text;
    EXPECT_EQ(e.notice().kind, EditorNotice::Kind::Failed);
    e.reloadSync();
    EXPECT_EQ(e.notice().text, "RESET FAILED: data/demosynch.dat could not be read; nothing changed");
    // Clears the obstacle so that the next save can succeed.
    std::filesystem::remove_all(h.dir.path() / "data/demosynch.dat");

    e.saveSync();
    EXPECT_EQ(e.notice().text, "saved data/demosynch.dat");
    EXPECT_EQ(e.notice().kind, EditorNotice::Kind::Done);
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0");
    EXPECT_EQ(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    insertKey(h, 0.3f);
    h.move(0.6f, 0.7f);
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0");
    EXPECT_NE(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    h.keyDown(VK_CONTROL);
    h.keyDown('Z');
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0") << "undone back to the saved curves";
    EXPECT_EQ(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    h.keyUp('Z');
    h.keyUp(VK_CONTROL);
    // The count before a reset that finds file and curves equal; the reset must not add an entry.
    const std::size_t saved = e.undoSteps().size();
    e.reloadSync();
    EXPECT_EQ(e.notice().text, "reset: data/demosynch.dat holds what is shown; nothing changed");
    EXPECT_EQ(e.undoSteps().size(), saved) << "a reset that changed nothing is no step";

    // A reset that throws an edit away is one undo step.
    insertKey(h, 0.3f);
    const std::size_t steps = e.undoSteps().size();
    e.reloadSync();
    EXPECT_EQ(e.notice().text, "reset: read data/demosynch.dat again; Control+Z brings the edits back");
    h.move(0.6f, 0.7f);
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0");
    EXPECT_EQ(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    ASSERT_EQ(e.undoSteps().size(), steps + 1);
    // Undoing the reset brings the discarded insert back, so the curves differ from the file again
    // and "unsaved" returns.
    e.undo();
    EXPECT_EQ(e.notice().text, "undo: reset to data/demosynch.dat on A");
    h.move(0.6f, 0.7f);
    EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0") << "the edit is back";
    EXPECT_NE(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
}

// visible() does more than answer: its first call after show() starts the time, and the call that
// finds the time over empties the text. The order of the checks matters for that reason.
TEST(EditorRecovery, ANoticeShowsForAFewSecondsFromTheFrameThatFirstDrawsIt) {
    EditorNotice n;
    EXPECT_FALSE(n.visible(1000)) << "nothing to show";
    n.show("saved", EditorNotice::Kind::Done);
    // The time starts here at 50000, so the last visible tick is 50000 + kShownMs - 1.
    EXPECT_TRUE(n.visible(50000));
    EXPECT_TRUE(n.visible(50000 + EditorNotice::kShownMs - 1));
    EXPECT_FALSE(n.visible(50000 + EditorNotice::kShownMs));
    EXPECT_TRUE(n.text.empty());
    n.show("again", EditorNotice::Kind::Failed);
    EXPECT_TRUE(n.visible(0xFFFFFF00u)) << "a new notice starts its own time";
    // The unsigned sum wraps to 2744, yet subtracting the start still gives 3000 ms elapsed.
    // Comparing absolute ticks would go wrong here.
    EXPECT_TRUE(n.visible(0xFFFFFF00u + 3000u)) << "across the tick counter's wrap";
}

TEST(EditorRecovery, AFailedRecoveryWriteIsReported) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    h.start();
    insertKey(h);
    ASSERT_EQ(c.keyCount(), 3u);
    // A file in the way of the editor folder.
    std::filesystem::remove_all(h.dir.path() / "editor");
    // With a plain file named editor, nothing can be created beneath it. The insert above still
    // had a working folder, so only the closing write fails.
    h.dir.write("editor", "a file, not a folder");
    h.editor.reset();
    const std::string told = h.host.told;
    const std::string name = Editor::recoveryName(h.host.time, ::getpid());
    EXPECT_NE(told.find("unsaved edits could not be written to " + name), std::string::npos) << told;
    EXPECT_EQ(told.find("unsaved edits written"), std::string::npos) << "no success claimed";
    EXPECT_EQ(h.dir.read("editor"), "a file, not a folder");
}

// Three writes fail in turn: the undo snapshot, the save and the recovery file. Each must add
// exactly one to the failure count and be reported once, not by both the editor and the file
// writer.
TEST(EditorRecovery, EveryFileTheEditorCouldNotWriteCountsAmongTheRunsFailures) {
    EditorHarness h;
    Controller& c = twoKeys(h);
    Editor& e = h.start();
    // The count is shared by the whole process, so it is cleared here and again at the end to keep
    // other tests apart.
    clearFileFailures();
    // A file in the way of the editor folder, a folder in the way of the sync file.
    std::filesystem::remove_all(h.dir.path() / "editor");
    h.dir.write("editor", "a file, not a folder");
    h.dir.write("data/demosynch.dat/blocker", "x");
    std::string said;
    // The listener writes into the local said, so it has to be removed before the test returns,
    // but only after the editor is destroyed, so that the messages of closing are caught too.
    setDebugOutputListener([&](const char* text) { said += text; });
    insertKey(h);  // its undo snapshot cannot be written
    ASSERT_EQ(c.keyCount(), 3u);
    EXPECT_EQ(fileFailureCount(), 1u);
    e.saveSync();
    EXPECT_EQ(fileFailureCount(), 2u);
    // Copied while the editor lives. The undo step exists, and names its file, even though the
    // file could not be written.
    const std::string snapshot = e.undoSteps().at(0).file;
    h.editor.reset();  // nor can the recovery file
    setDebugOutputListener(nullptr);
    EXPECT_EQ(fileFailureCount(), 3u) << h.host.told;
    clearFileFailures();
    // Each failure on one line: the editor's, with what it costs, or the
    // writer's for the save.
    const std::string recovery = Editor::recoveryName(h.host.time, ::getpid());
    const std::string lines = said + h.host.told;
    // Counts occurrences of the text in both outputs together. Each name is looked up with its
    // message and then alone; 1 for both means no second report mentions the file.
    auto linesNaming = [&](const std::string& name) {
        int n = 0;
        for (std::size_t at = lines.find(name); at != std::string::npos; at = lines.find(name, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(linesNaming(snapshot + " could not be written"), 1) << lines;
    EXPECT_EQ(linesNaming(snapshot), 1) << lines;
    EXPECT_EQ(linesNaming("unsaved edits could not be written to " + recovery), 1) << lines;
    EXPECT_EQ(linesNaming(recovery), 1) << lines;
    EXPECT_EQ(linesNaming("Sync file data/demosynch.dat: not written"), 1) << lines;
}

TEST(EditorRecovery, AnEarlierRecoveryOfTheSameSecondIsKept) {
    EditorHarness h;
    twoKeys(h);
    h.start();
    // The clock stands still, so this is exactly the name the closing editor would choose first.
    // Finding it taken, it must go on to "-2" and not overwrite it.
    const std::string first = Editor::recoveryName(h.host.time, ::getpid());
    h.dir.write(first, "earlier run");
    insertKey(h);
    const SetContents edited = contentsOf(h.controllers);
    h.editor.reset();
    EXPECT_EQ(h.dir.read(first), "earlier run");
    const std::string second = "editor/unsaved-2026-12-19!01-02-03-pid" + std::to_string(::getpid()) + "-2.dat";
    // "-2.dat" sorts before ".dat" because '-' comes before '.' in ASCII.
    EXPECT_EQ(recoveryFiles(h), (std::vector<std::string>{second, first}));  // sorted
    ControllerSet back;
    ASSERT_TRUE(back.readSyncFile(second));
    EXPECT_EQ(contentsOf(back), edited);
    EXPECT_NE(h.host.told.find(second), std::string::npos) << h.host.told;
}

TEST(EditorRecovery, TheEditorsNamesOldAndNewAreFoundNewestFirst) {
    EditorHarness h;
    struct Row {
        const char* name;
        EditorLeftover::Kind kind;
        // 0 where the name carries no process id.
        int pid;
    };
    using K = EditorLeftover::Kind;
    // Newest first, as findEditorLeftovers gives them back.
    const Row rows[] = {
        {"unsaved-2026-03-01!10-00-05-pid12-2.dat", K::Recovery, 12},  // the second recovery of that second
        {"unsaved-2026-03-01!10-00-05-pid12.dat", K::Recovery, 12},
        {"--10--2026-03-01!10-00-05-pid77.dat", K::UndoSnapshot, 77},  // same second, later number
        {"--2--2026-03-01!10-00-05.dat", K::UndoSnapshot, 0},          // a name from before pids
        {"redo--4--2026-03-01!09-59-59-pid5.dat", K::RedoSnapshot, 5},
        {"redo--3--2026-03-01!09-59-59.dat", K::RedoSnapshot, 0},
        {"--1--2026-03-01!09-59-59-pid5.dat", K::UndoSnapshot, 5},
        {"unsaved-2026-02-28!23-00-00-2.dat", K::Recovery, 0},
        {"unsaved-2026-02-28!23-00-00.dat", K::Recovery, 0},
    };
    // Written newest first, so an order by file modification time would tend to come out reversed;
    // the expected order follows from the names. Numbers compare as numbers: --10-- counts as
    // later than --2--.
    for (const Row& r : rows) h.dir.write(std::string("editor/") + r.name, "x");
    // Not the editor's: other names, and a link with a snapshot's name.
    for (const char* other : {"editor/button-play.png", "editor/--1--2026-03-01!09-59-59.dat.bak",
                              "editor/notes--3--2026-03-01!10-00-00.dat", "editor/--1--2026-03-01!09-59-59-pidx.dat",
                              "editor/unsaved-2026-03-01!10-00-05-pid.dat"})
        h.dir.write(other, "x");
    // The link's date is later than any row's, so if it were accepted it would come first and
    // shift the whole list.
    std::filesystem::create_symlink(h.dir.path() / "editor/button-play.png",
                                    h.dir.path() / "editor/--9--2026-03-02!00-00-00-pid3.dat");
    const std::vector<EditorLeftover> found = findEditorLeftovers("editor");
    ASSERT_EQ(found.size(), std::size(rows));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].path, std::string("editor/") + rows[i].name) << i;
        EXPECT_EQ(found[i].kind, rows[i].kind) << rows[i].name;
        EXPECT_EQ(found[i].pid, rows[i].pid) << rows[i].name;
    }
}

// However many files there are, one line goes to the newest recovery file, one to the newest undo
// snapshot and one to the rest together.
TEST(EditorRecovery, LeftoversAreSaidInAtMostThreeLinesHoweverMany) {
    EditorHarness h;
    // Thirty runs killed after an earlier session's recovery file: two
    // snapshots each, the newest run's with a redo snapshot too.
    h.dir.write("editor/unsaved-2026-02-28!23-00-00-pid10.dat", "x");
    h.dir.write("editor/unsaved-2026-02-27!23-00-00.dat", "x");
    // The run number becomes both the minute and the process id: run 1 is 10-01-00-pid101, run 30
    // is 10-30-00-pid130.
    for (int run = 1; run <= 30; ++run)
        for (int n = 1; n <= 2; ++n)
            h.dir.write("editor/--" + std::to_string(n) + "--2026-03-01!10-" + (run < 10 ? "0" : "") +
                            std::to_string(run) + "-00-pid" + std::to_string(100 + run) + ".dat",
                        "x");
    // Makes 2 + 60 + 1 = 63 files. Two are named on their own, leaving 61, and this redo snapshot
    // is the newest of those.
    h.dir.write("editor/redo--1--2026-03-01!10-30-00-pid130.dat", "x");
    Editor& e = h.start();
    const std::string& told = h.host.told;
    EXPECT_EQ(told,
              "Editor: editor/unsaved-2026-02-28!23-00-00-pid10.dat: unsaved edits of an earlier run (copy it to "
              "data/demosynch.dat to take it up)\n"
              "Editor: editor/--2--2026-03-01!10-30-00-pid130.dat: the last undo snapshot of a run that did not "
              "close, the state before its last edit (copy it to data/demosynch.dat to take it up)\n"
              "Editor: 61 more files of earlier runs in editor/ (undo and redo snapshots, older recovery files; the "
              "newest redo--1--2026-03-01!10-30-00-pid130.dat); kelm -editor --clean-leftovers removes the "
              "snapshots\n");
    // Restore would load the file written last: the killed run's snapshot.
    EXPECT_EQ(e.notice().text,
              "WORKSPACE > restore loads --2--2026-03-01!10-30-00-pid130.dat; "
              "left in editor/ by earlier runs: unsaved-2026-02-28!23-00-00-pid10.dat, "
              "--2--2026-03-01!10-30-00-pid130.dat and 61 more files");
    EXPECT_EQ(findEditorLeftovers("editor").size(), 63u) << "nothing is removed";
}

TEST(EditorRecovery, OneLeftoverIsNamedAlone) {
    struct Row {
        const char* file;
        const char* told;
    };
    // A lone recovery file or undo snapshot gets its own line and no summary. A lone redo snapshot
    // appears only in the summary, which then says "1 file".
    const Row rows[] = {
        {"editor/unsaved-2026-02-28!23-00-00.dat",
         "Editor: editor/unsaved-2026-02-28!23-00-00.dat: unsaved edits of an earlier run (copy it to "
         "data/demosynch.dat to take it up)\n"},
        {"editor/--1--2026-02-28!23-00-00-pid4.dat",
         "Editor: editor/--1--2026-02-28!23-00-00-pid4.dat: the last undo snapshot of a run that did not close, "
         "the state before its last edit (copy it to data/demosynch.dat to take it up)\n"},
        {"editor/redo--1--2026-02-28!23-00-00-pid4.dat",
         "Editor: 1 file of earlier runs in editor/ (undo and redo snapshots, older recovery files; the newest "
         "redo--1--2026-02-28!23-00-00-pid4.dat); kelm -editor --clean-leftovers removes the snapshots\n"},
    };
    for (const Row& r : rows) {
        EditorHarness h;
        h.dir.write(r.file, "x");
        h.start();
        EXPECT_EQ(h.host.told, r.told);
    }
}

// A snapshot is removed if its name carries another process id or none at all. Recovery files stay
// whatever run they come from, since they hold unsaved edits.
TEST(EditorRecovery, CleaningLeftoversRemovesOtherRunsSnapshotsAndKeepsEverythingElse) {
    EditorHarness h;
    const std::string self = std::to_string(::getpid());
    const std::vector<std::string> gone = {"editor/--1--2026-03-01!10-00-00-pid5.dat",
                                           "editor/redo--2--2026-03-01!10-00-00-pid5.dat",
                                           "editor/--3--2026-03-01!09-00-00.dat"};
    const std::vector<std::string> kept = {"editor/unsaved-2026-03-01!10-00-00-pid5.dat",
                                           "editor/unsaved-2026-02-01!10-00-00.dat",
                                           "editor/--1--2026-03-01!11-00-00-pid" + self + ".dat",  // this run's
                                           "editor/button-play.png", "editor/notes.dat"};
    for (const std::string& f : gone) h.dir.write(f, "x");
    for (const std::string& f : kept) h.dir.write(f, "x");
    // A link with a snapshot's name is not the editor's: it and what it names stay.
    std::filesystem::create_symlink(h.dir.path() / "editor/notes.dat",
                                    h.dir.path() / "editor/--9--2026-03-02!00-00-00-pid3.dat");
    const LeftoverCleanUp done = removeSnapshotLeftovers("editor");
    std::vector<std::string> removed = done.removed;
    // Sorted on both sides, so the test does not depend on the order of removal.
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected = gone;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    EXPECT_TRUE(done.failed.empty());
    EXPECT_EQ(done.recoveryFilesKept, 2u);
    for (const std::string& f : gone) EXPECT_FALSE(std::filesystem::exists(h.dir.path() / f)) << f;
    // Reading notes.dat back also shows that the file behind the link was not touched.
    for (const std::string& f : kept) EXPECT_EQ(h.dir.read(f), "x") << f;
    // is_symlink looks at the link itself, where exists would follow it to its target.
    EXPECT_TRUE(std::filesystem::is_symlink(h.dir.path() / "editor/--9--2026-03-02!00-00-00-pid3.dat"));
}

TEST(EditorRecovery, NoLeftoversNothingSaid) {
    EditorHarness h;
    // An ordinary file in editor/ must not be taken for a leftover.
    h.dir.write("editor/button-play.png", "x");
    Editor& e = h.start();
    EXPECT_EQ(h.host.told, "");
    EXPECT_EQ(e.notice().text, "");
}

TEST(EditorRecovery, RecoveryNamesNeverLookLikeSnapshots) {
    struct Row {
        UtcTime time;
        const char* name;
    };
    // Month, day and time are padded to two digits, while the year 987 stays at three.
    for (const Row& r : {Row{{2026, 1, 2, 3, 4, 5, 0}, "editor/unsaved-2026-01-02!03-04-05-pid31.dat"},
                         Row{{987, 12, 31, 23, 59, 9, 0}, "editor/unsaved-987-12-31!23-59-09-pid31.dat"}}) {
        const std::string name = Editor::recoveryName(r.time, 31);
        EXPECT_EQ(name, r.name);
        EXPECT_NE(name.rfind("editor/--", 0), 0u) << "undo snapshots start with \"--\"";
    }
}

}  // namespace
}  // namespace kelm
