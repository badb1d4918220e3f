// The editor while the data folder is watched: the sync file that another
// program wrote is offered and never taken over the edits; R reads it as one
// undo step; the settings' beat grid follows an edit of [EDITOR]; and no
// reload moves the author from where they were.
#include <gtest/gtest.h>

#include <functional>

#include "settings/settings.h"
#include "platform/key_codes.h"
#include "render/texture_manager.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

// The expected notices below spell this path out, such as "reset: read data/demosynch.dat again",
// so a change here has to be made in those strings too.
constexpr const char* kSync = "data/demosynch.dat";

struct KeyAt {
    float time;
    float value;
    // The comparison is exact, so a key that went through the sync file must come back with the
    // very same floats: 3.0f and 0.9f, not something near them.
    bool operator==(const KeyAt& o) const { return time == o.time && value == o.value; }
};
using Keys = std::vector<KeyAt>;

// Keys are listed by index, and the tests expect that to be time order: the key edit() adds at 5 s
// stands between those at 1 s and 9 s, though it was added last.
Keys keysOf(const Controller& c) {
    Keys keys;
    for (unsigned i = 0; i < c.keyCount(); ++i) keys.push_back({c.keyTime(i), c.keyValue(i)});
    return keys;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of KeyAt;
// without it a failed comparison would print raw bytes.
void PrintTo(const KeyAt& k, std::ostream* os) { *os << k.time << ":" << k.value; }

// Another program writes the sync file: "A" with one key at 3 s.
void writtenElsewhere(float value = 0.9f) {
    // A set of its own, so that only the file changes and the editor's curves stay as they were. A
    // failed ASSERT leaves just this function: the test is marked failed, but its caller goes on.
    ControllerSet other;
    other.find("A").addKey(3.0f, value);
    ASSERT_TRUE(other.writeSyncFile(kSync));
}

struct SyncFileOnDisk : ::testing::Test {
    // The file is written before the editor starts, so each test begins with a set and a file that
    // hold the same two keys, 1 s and 9 s.
    SyncFileOnDisk() {
        Controller& a = h.controllers.find("A");
        a.addKey(1.0f, 0.5f);
        a.addKey(9.0f, 0.2f);
        h.controllers.writeSyncFile(kSync);
        h.start();
    }
    Editor& e() { return *h.editor; }
    Controller& a() { return h.controllers.find("A"); }
    // An edit as the author makes it: one undo step.
    void edit() {
        // The change has to lie between beginStep and settleStep; the tests count on exactly one
        // undo step coming from it.
        e().beginStep("a key");
        a().addKey(5.0f, 0.7f);
        ASSERT_TRUE(e().settleStep());
        h.move(0.5f, 0.5f);
    }
    void pressR() {
        h.keyDown('R');
        h.keyUp('R');
    }

    EditorHarness h;
    TextureManager textures;
};

TEST_F(SyncFileOnDisk, WrittenElsewhereOverUnsavedEditsItIsOfferedNotTaken) {
    edit();
    ASSERT_TRUE(e().unsavedChanges());
    writtenElsewhere();
    // The tests make this call by hand in place of the folder watch: writing the file alone makes
    // no offer.
    const ReloadOutcome o = e().reloadDataFile(kSync, textures);
    EXPECT_EQ(o.kind, ReloadOutcome::Kind::Unchanged) << "nothing shown changes until R";
    EXPECT_EQ(o.line, "the sync file changed on disk: R to read it");
    EXPECT_TRUE(e().syncFileOffered());
    EXPECT_EQ(keysOf(a()), (Keys{{1.0f, 0.5f}, {5.0f, 0.7f}, {9.0f, 0.2f}})) << "the edits stay";
    EXPECT_TRUE(e().unsavedChanges());
    EXPECT_EQ(e().undoSteps().size(), 1u);
}

TEST_F(SyncFileOnDisk, RReadsItAsOneUndoStep) {
    edit();
    writtenElsewhere();
    e().reloadDataFile(kSync, textures);
    pressR();
    EXPECT_EQ(keysOf(a()), (Keys{{3.0f, 0.9f}}));
    EXPECT_FALSE(e().unsavedChanges()) << "the set is what the file holds";
    EXPECT_FALSE(e().syncFileOffered());
    EXPECT_EQ(e().notice().text, "reset: read data/demosynch.dat again; Control+Z brings the edits back");
    // One step from edit() and one from R. Reading the file adds to the undo history and does not
    // clear it, which is why two Control+Z lead back to the starting curves.
    EXPECT_EQ(e().undoSteps().size(), 2u);
    // Control+Z brings the edits back, and another the curves before them.
    h.keyDown(VK_CONTROL);
    h.keyDown('Z');
    h.keyUp('Z');
    EXPECT_EQ(keysOf(a()), (Keys{{1.0f, 0.5f}, {5.0f, 0.7f}, {9.0f, 0.2f}}));
    h.keyDown('Z');
    h.keyUp('Z');
    h.keyUp(VK_CONTROL);
    EXPECT_EQ(keysOf(a()), (Keys{{1.0f, 0.5f}, {9.0f, 0.2f}}));
    // A second R with no offer does nothing.
    pressR();
    // The file still holds the single key at 3 s, so a second read would show up here. The first R
    // used up the offer, and undoing does not renew it.
    EXPECT_EQ(keysOf(a()), (Keys{{1.0f, 0.5f}, {9.0f, 0.2f}}));
    EXPECT_TRUE(e().undoSteps().empty());
}

TEST_F(SyncFileOnDisk, RWithoutAnOfferDoesNothing) {
    edit();
    // The file already differs from the set, but without reloadDataFile there is no offer, and R
    // goes by the offer, not by the state of the disk.
    writtenElsewhere();  // not yet told
    pressR();
    EXPECT_EQ(keysOf(a()), (Keys{{1.0f, 0.5f}, {5.0f, 0.7f}, {9.0f, 0.2f}}));
    EXPECT_EQ(e().undoSteps().size(), 1u);
}

TEST_F(SyncFileOnDisk, AFileAsTheEditorSavedOrReadItIsNoNews) {
    edit();
    e().saveSync();
    EXPECT_EQ(e().reloadDataFile(kSync, textures).line, "") << "its own save";
    EXPECT_FALSE(e().syncFileOffered());
    // Read back with reset: no news either; written anew elsewhere: news.
    writtenElsewhere();
    // Reads the file directly, with no offer needed, and drops the key at 5 s: from here on the
    // set holds only 3 s with 0.9.
    e().reloadSync();
    EXPECT_EQ(e().reloadDataFile(kSync, textures).line, "");
    // Another value than the 0.9 just read, so the file really differs from the set.
    writtenElsewhere(0.1f);
    EXPECT_TRUE(e().reloadDataFile(kSync, textures).line.find("R to read it") != std::string::npos);
    // Saving over it takes the offer back.
    e().saveSync();
    EXPECT_FALSE(e().syncFileOffered());
    pressR();
    // The 0.9 came from reloadSync above. The 0.1 was offered but never read, and saveSync wrote
    // over it.
    EXPECT_EQ(keysOf(a()), (Keys{{3.0f, 0.9f}}));
}

TEST_F(SyncFileOnDisk, AFileThatDoesNotReadIsSaidAndNothingIsOffered) {
    h.dir.write(kSync, "not a sync file at all");
    const ReloadOutcome o = e().reloadDataFile(kSync, textures);
    EXPECT_EQ(o.kind, ReloadOutcome::Kind::Failed);
    EXPECT_EQ(o.line, "data/demosynch.dat changed on disk but does not read; nothing taken");
    EXPECT_FALSE(e().syncFileOffered());
    EXPECT_EQ(keysOf(a()), (Keys{{1.0f, 0.5f}, {9.0f, 0.2f}}));
}

TEST_F(SyncFileOnDisk, TheNoticeLineAndStandardErrorHearTheReloads) {
    e().reloadNotice("data/x.png: damaged; the picture it had stays", true);
    EXPECT_EQ(e().notice().text, "data/x.png: damaged; the picture it had stays");
    EXPECT_EQ(e().notice().kind, EditorNotice::Kind::Failed);
    e().reloadNotice("read data/x.png again", false);
    EXPECT_EQ(e().notice().kind, EditorNotice::Kind::Done);
    // Emptied first because the check below compares the whole text, not just its end.
    h.host.told.clear();
    e().reloadSaid("Reload: read data/x.png again\n");
    EXPECT_EQ(h.host.told, "Reload: read data/x.png again\n");
}

// Whatever a reload brings, the author's place stays: the controller shown,
// the selection, the loop range, the edits and the undo steps.
TEST_F(SyncFileOnDisk, TheAuthorsPlaceSurvivesEveryReload) {
    // The path outlives this test's objects, so it is set back to "" at the end. The loop uses
    // EXPECT only, so a failed case still gets there.
    setSettingsPath("data/demo.ini");
    struct Case {
        const char* what;
        std::function<void(Editor&, TextureManager&)> reload;
    };
    // The cases run in this order on one editor, and each starts from what the last one left: the
    // grid can only be removed because the case before it set 128 BPM.
    const Case cases[] = {
        {"another program's sync file offered",
         [](Editor& e, TextureManager& t) {
             writtenElsewhere();
             e.reloadDataFile(kSync, t);
         }},
        {"a sync file that does not read",
         [this](Editor& e, TextureManager& t) {
             h.dir.write(kSync, "damaged");
             e.reloadDataFile(kSync, t);
         }},
        {"the beat grid changed",
         [this](Editor& e, TextureManager& t) {
             h.dir.write("data/demo.ini", "[EDITOR]\nBPM=128\n");
             e.applySettings(t);
         }},
        {"the beat grid removed",
         [this](Editor& e, TextureManager& t) {
             h.dir.write("data/demo.ini", "[EDITOR]\n");
             e.applySettings(t);
         }},
        {"an image's notice",
         [](Editor& e, TextureManager&) {
             e.reloadSaid("Reload: read data/x.png again\n");
             e.reloadNotice("read data/x.png again", false);
         }},
    };
    edit();
    e().showController(0);
    // Indices, not times: 0 is the key at 1 s and 2 the one at 9 s. The file written elsewhere has
    // one key, so taking it over would leave index 2 pointing at nothing.
    e().selectKeys({0, 2});
    e().timeline().loop.setStart(2.0f);
    e().timeline().loop.setEnd(7.5f);
    const Keys keys = keysOf(a());
    // Compared as a pointer below: the same Controller object must stay shown, not just one of the
    // same name.
    const Controller* shown = e().currentController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.reload(e(), textures);
        h.move(0.4f, 0.6f);  // a frame's worth of input after it
        e().drawFrame();
        EXPECT_EQ(e().currentController(), shown);
        EXPECT_EQ(e().selectedKeys(), (std::vector<std::uint32_t>{0, 2}));
        EXPECT_TRUE(e().timeline().loop.active());
        EXPECT_EQ(e().timeline().loop.start, 2.0f);
        EXPECT_EQ(e().timeline().loop.end, 7.5f);
        EXPECT_EQ(keysOf(a()), keys);
        EXPECT_TRUE(e().unsavedChanges());
        EXPECT_EQ(e().undoSteps().size(), 1u);
    }
    setSettingsPath("");
}

TEST(EditorSettings, TheBeatGridFollowsTheSettings) {
    EditorHarness h;
    // File and path come before start(), since the grid is checked right after it with no
    // applySettings between: 60 / 120 BPM = 0.5 s a beat.
    h.dir.write("data/demo.ini", "[EDITOR]\nBPM=120\n");
    setSettingsPath("data/demo.ini");
    Editor& e = h.start();
    TextureManager textures;
    ASSERT_NEAR(e.timeline().beatGrid.beatSeconds, 0.5, 1e-12);
    // The file has not changed since the start, so reading it again must report nothing new.
    EXPECT_EQ(e.applySettings(textures).kind, ReloadOutcome::Kind::Unchanged);
    e.toggleGridSnap();
    ASSERT_TRUE(e.gridSnap());

    h.dir.write("data/demo.ini", "[EDITOR]\nBPM=150\nOFFSET=0.25\n");
    ReloadOutcome o = e.applySettings(textures);
    EXPECT_EQ(o.kind, ReloadOutcome::Kind::Reloaded);
    EXPECT_EQ(o.line, "beat grid: 150 BPM from 0.25 s");
    // 60 / 150 = 0.4 has no exact binary form, hence the tolerance; the offset 0.25 has one and is
    // compared exactly.
    EXPECT_NEAR(e.timeline().beatGrid.beatSeconds, 0.4, 1e-12);
    EXPECT_EQ(e.timeline().beatGrid.offset, 0.25);
    EXPECT_TRUE(e.gridSnap());

    // The section stays but has no BPM, which is enough to make the grid invalid. Snapping
    // outlived the change of tempo above, but goes off along with the grid.
    h.dir.write("data/demo.ini", "[EDITOR]\n");
    o = e.applySettings(textures);
    EXPECT_EQ(o.line, "the settings give no beat grid now");
    EXPECT_FALSE(e.timeline().beatGrid.valid());
    EXPECT_FALSE(e.gridSnap()) << "nothing to snap to";
    setSettingsPath("");
}

}  // namespace
}  // namespace kelm
