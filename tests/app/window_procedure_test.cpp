/*
 * Sends window messages to a Demo and checks what the layer hears and which state the demo ends
 * in. A message goes to the active layers first, and then a few keys and the close message act on
 * the demo itself. The last test takes the same path through the free function and the one shared
 * demo.
 */
#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "tests/app/demo_harness.h"

namespace kelm {
namespace {

using test::DemoHarness;
using test::RecordingLayer;

// A demo that has drawn one frame, so its slot table holds layer A.
struct ProcedureHarness : DemoHarness {
    ProcedureHarness() : a("A", log) {
        // The layer is registered before it is scheduled by name, and selecting at time 0 makes it
        // active. The demo is then in the state Loaded, where the tests begin.
        demo.addLayer(&a, "A");
        demo.scheduleLayer("A", 7, 0, 1000);
        demo.loadAll(nullptr, nullptr);
        demo.selectActiveLayers(0);
    }
    LongParam send(std::uint32_t message, WordParam wp = 0, LongParam lp = 0) {
        return demo.windowProcedure(nullptr, message, wp, lp);
    }
    RecordingLayer a;
};

TEST(WindowProcedure, EveryMessageIsForwardedFirst) {
    ProcedureHarness h;
    h.send(WM_MOUSEMOVE, MK_LBUTTON, packMousePosition(10, 20));
    h.send(WM_KEYDOWN, 'X');
    h.send(WM_KEYUP, VK_F5);
    ASSERT_EQ(h.a.messages.size(), 3u);
    EXPECT_EQ(h.a.messages[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(h.a.messages[0].wordParam, MK_LBUTTON);
    EXPECT_EQ(h.a.messages[2].message, WM_KEYUP);
    EXPECT_EQ(h.demo.state(), DemoState::Loaded) << "other keys do nothing";
}

TEST(WindowProcedure, EscapeShutsDown) {
    ProcedureHarness h;
    EXPECT_EQ(h.send(WM_KEYUP, VK_ESCAPE), 0);
    EXPECT_EQ(h.demo.state(), DemoState::Stopped);
    EXPECT_TRUE(h.demo.layers().empty());
    for (const ScheduleEntry* e : h.demo.slotTable()) EXPECT_EQ(e, nullptr);
    // Escape stops the demo but does not mark the window as closed; only WM_CLOSE does both.
    EXPECT_FALSE(windowWasClosed());
    h.send(WM_KEYDOWN, 'X');
    // The one message is the Escape release itself, which reached the layer before the shutdown
    // removed it.
    EXPECT_EQ(h.a.messages.size(), 1u) << "no layer hears anything after shutdown";
}

TEST(WindowProcedure, CloseShutsDownAndEndsTheWindow) {
    ProcedureHarness h;
    h.send(WM_CLOSE);
    EXPECT_EQ(h.demo.state(), DemoState::Stopped);
    EXPECT_TRUE(windowWasClosed());
    h.demo.shutdown();  // safe more than once
    EXPECT_EQ(h.demo.state(), DemoState::Stopped);
}

TEST(WindowProcedure, PauseKeyKeepsItsOwnFlag) {
    ProcedureHarness h;
    h.send(WM_KEYUP, VK_PAUSE);
    EXPECT_EQ(h.demo.state(), DemoState::Paused);
    h.send(WM_KEYUP, VK_PAUSE);
    // The second press leads to Running, not back to Loaded where the demo was before the first.
    EXPECT_EQ(h.demo.state(), DemoState::Running);
    // The editor pauses behind the key's back; the key still inverts its own
    // flag, so the next press pauses (again) and the one after resumes.
    h.demo.setPaused(true);
    h.send(WM_KEYUP, VK_PAUSE);
    EXPECT_EQ(h.demo.state(), DemoState::Paused);
    h.send(WM_KEYUP, VK_PAUSE);
    EXPECT_EQ(h.demo.state(), DemoState::Running);
}

TEST(WindowProcedure, NothingPausesAStoppedDemo) {
    ProcedureHarness h;
    h.send(WM_KEYUP, VK_ESCAPE);
    h.send(WM_KEYUP, VK_PAUSE);
    EXPECT_EQ(h.demo.state(), DemoState::Stopped);
    // Lifting a pause must not bring a stopped demo back to Running either.
    h.demo.setPaused(false);
    EXPECT_EQ(h.demo.state(), DemoState::Stopped);
}

TEST(WindowProcedure, F11SavesAScreenshot) {
    ProcedureHarness h;
    EXPECT_EQ(h.send(WM_KEYUP, VK_F11), 0);
    // The release has logged one screenshot, and the count must stay at one after the key press
    // below.
    EXPECT_EQ(h.only("screenshot").size(), 1u);
    h.send(WM_KEYDOWN, VK_F11);
    EXPECT_EQ(h.only("screenshot").size(), 1u) << "only the release counts";
}

TEST(WindowProcedure, DemoWindowProcedureReachesTheOneDemo) {
    test::ScopedWorkDir dir;
    test::Log log;
    RecordingLayer a("A", log);
    Demo& demo = theDemo();
    // Later calls return the same object, so whatever this test leaves in it would be seen by
    // other users in the process.
    EXPECT_EQ(&demo, &theDemo());
    demo.addLayer(&a, "A");
    demo.scheduleLayer("A", 0, 0, 10);
    // Time 5 lies within the scheduled 0 to 10. Nothing was loaded here, and being selected is
    // enough for the layer to get the message.
    demo.selectActiveLayers(5);
    demoWindowProcedure(nullptr, WM_KEYDOWN, 'Q', 0);
    ASSERT_EQ(a.messages.size(), 1u);
    EXPECT_EQ(a.messages[0].wordParam, static_cast<WordParam>('Q'));
    demo.shutdown();  // leaves no reference to the local layer behind
}

}  // namespace
}  // namespace kelm
