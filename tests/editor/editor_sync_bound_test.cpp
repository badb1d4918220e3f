// Every edit the editor takes can be saved: at the size a sync file may hold,
// an edit that would pass it is refused with a notice and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "anim/controller_set.h"
#include "anim/sync_file.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

constexpr float kKeyBand = 0.23f;
constexpr float kInsertBand = 0.21f;

// "A" with keys at 1, 3, 5 and 9 s, shown; and a controller of far keys that
// fills the set up to 16 bytes short of the bound: room for one key in "A".
struct NearTheBound {
    NearTheBound() {
        a = &h.controllers.find("A");
        for (float t : {1.0f, 3.0f, 5.0f, 9.0f}) a->addKey(t, 0.5f);
        // A name whose length makes the filler's keys end exactly there: the
        // record takes 4 + name + 1 + 4 bytes, then 8 for its first key and 16
        // for each further one.
        const std::uint64_t base = syncFileBytes(h.controllers);
        std::string name = "filler";
        while ((kSyncFileMaxBytes - 16 - base - (9 + name.size()) + 8) % 16 != 0) name += "x";
        const std::uint64_t keys = (kSyncFileMaxBytes - 16 - base - (9 + name.size()) + 8) / 16;
        Controller& filler = h.controllers.find(name);
        for (std::uint64_t i = 0; i < keys; ++i) filler.addKey(1000.0f + static_cast<float>(i), 0.5f);
        e = &h.start();
    }
    void insertAt(float x) {
        h.move(x, kInsertBand);
        h.send(WM_MBUTTONDOWN);
    }
    EditorHarness h;
    Controller* a = nullptr;
    Editor* e = nullptr;
};

TEST(EditorSyncBound, AnEditUpToTheBoundIsSavedAndTheOnePastItIsRefused) {
    NearTheBound s;
    ASSERT_EQ(syncFileBytes(s.h.controllers), kSyncFileMaxBytes - 16);
    ASSERT_EQ(s.e->currentController(), s.a);

    s.insertAt(0.2f);  // 2 s
    ASSERT_EQ(s.a->keyCount(), 5u) << s.e->notice().text;
    EXPECT_EQ(syncFileBytes(s.h.controllers), kSyncFileMaxBytes);
    s.e->saveSync();
    EXPECT_EQ(s.e->notice().text, "saved data/demosynch.dat");
    EXPECT_EQ(std::filesystem::file_size(s.h.dir.path() / "data/demosynch.dat"), kSyncFileMaxBytes);

    const std::size_t steps = s.e->undoSteps().size();
    const int snapshots = s.h.snapshotsOnDisk();
    s.insertAt(0.4f);  // 4 s
    EXPECT_EQ(s.a->keyCount(), 5u) << "the key past the bound is not added";
    EXPECT_EQ(s.e->notice().text,
              "key not added: the controllers would take more than the 16777216 bytes a sync file may hold");
    EXPECT_EQ(s.e->notice().kind, EditorNotice::Kind::Failed);
    EXPECT_EQ(s.e->undoSteps().size(), steps) << "no undo step for what did not happen";
    EXPECT_EQ(s.h.snapshotsOnDisk(), snapshots);

    // Two keys copied and pasted would pass it as well.
    for (float x : {0.1f, 0.3f}) {
        s.h.keyDown(VK_CONTROL);
        s.h.leftAt(x, kKeyBand);
        s.h.keyUp(VK_CONTROL);
    }
    s.h.keyDown(VK_CONTROL);
    s.h.keyDown('C');
    s.h.keyUp('C');
    s.h.demo.clock().setRunningTime(6.0f);
    s.h.keyDown('V');
    s.h.keyUp('V');
    s.h.keyUp(VK_CONTROL);
    EXPECT_EQ(s.a->keyCount(), 5u);
    EXPECT_EQ(s.e->notice().text,
              "nothing pasted: the controllers would take more than the 16777216 bytes a sync file may hold");
    EXPECT_EQ(s.e->undoSteps().size(), steps);
}

}  // namespace
}  // namespace kelm
