/*
 * Runs the demo's frame loop on a recording host and a counter moved by hand, and reads the result
 * from a shared log of clears, updates, draws and presents. A test adds layers, schedules them by
 * slot with a first and a last millisecond, calls loadAll and then run, since run does nothing
 * before loading. A present moves the time by 125 ms, so frame times and counts can be worked out
 * exactly. Key presses and other messages are scripted by the number of the present they follow,
 * and the loop meets them in the next frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/demo_editor.h"
#include "platform/debug_output.h"
#include "platform/key_codes.h"
#include "tests/app/demo_harness.h"
#include "tests/audio/simulated_audio_device.h"

namespace kelm {
namespace {

using test::DemoHarness;
using test::keyUp;
using test::RecordingLayer;

// The entries of the first frame: from the first clear to the first present.
std::vector<std::string> firstFrame(const test::Log& log) {
    // Only an exact "clear" opens the frame, so one that begins with "clear bars" is passed over.
    // A log without a "clear" gives an empty result, and one without a later "present" gives
    // everything up to its end.
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& s : log) {
        if (s == "clear") in = true;
        if (!in) continue;
        out.push_back(s);
        if (s == "present") break;
    }
    return out;
}

TEST(FrameLoop, SlotOrderAndALayerInTwoSlots) {
    DemoHarness h;
    RecordingLayer a("A", h.log), b("B", h.log);
    h.demo.addLayer(&a, "A");
    h.demo.addLayer(&b, "B");
    // The entries are added from the highest slot to the lowest, so the order in the log can come
    // only from the slots and not from the order of scheduling.
    h.demo.scheduleLayer("A", 100, 0, 250);
    h.demo.scheduleLayer("B", 50, 0, 500);
    h.demo.scheduleLayer("A", 0, 0, 500);
    h.demo.loadAll(nullptr, nullptr);
    ASSERT_EQ(h.demo.state(), DemoState::Loaded);
    h.demo.run(nullptr, h.demo.firstStartMs());

    EXPECT_EQ(firstFrame(h.log),
              (std::vector<std::string>{"clear", "update A", "begin", "draw A", "end", "update B", "begin", "draw B",
                                        "end", "update A", "begin", "draw A", "end", "present"}));
    // Frames at 0, 125, 250 show A twice, at 375 and 500 once; then one black frame.
    ASSERT_EQ(a.updates.size(), 8u);
    EXPECT_EQ(b.updates.size(), 5u);
    EXPECT_EQ(h.host.presents, 6);
    // Each update of A carries the record of its own entry: slot 0 first.
    EXPECT_EQ(a.updates[0].duration, 0.5f);
    // The updates of A come in pairs while both entries run: 0 and 1 at 0 ms, 2 and 3 at 125 ms, 4
    // and 5 at 250 ms. The even ones belong to slot 0, which ends at 500, and the odd ones to slot
    // 100, which ends at 250. So update 5 is the last of its entry, while update 4 has two more
    // frames to come.
    EXPECT_EQ(a.updates[1].duration, 0.25f);
    EXPECT_EQ(a.updates[0].timeToEnd, 0.5f);
    EXPECT_EQ(a.updates[1].timeToEnd, 0.25f);
    EXPECT_EQ(a.updates[5].time, 0.25f);
    EXPECT_TRUE(a.updates[5].aboutToEnd);
    EXPECT_FALSE(a.updates[4].aboutToEnd);
    EXPECT_TRUE(a.updates[0].justStarted);
    EXPECT_EQ(h.demo.state(), DemoState::Running) << "running out of time is not a shutdown";
}

// A slot holds one entry at a time. Both entries cover 0 to 250 ms in slot 5, and the one
// scheduled second takes it for the whole span, so A is not even updated.
TEST(FrameLoop, LaterEntryWinsASlot) {
    DemoHarness h;
    RecordingLayer a("A", h.log), b("B", h.log);
    h.demo.addLayer(&a, "A");
    h.demo.addLayer(&b, "B");
    h.demo.scheduleLayer("A", 5, 0, 250);
    h.demo.scheduleLayer("B", 5, 0, 250);
    h.demo.loadAll(nullptr, nullptr);
    h.demo.run(nullptr, 0);
    EXPECT_TRUE(a.updates.empty());
    EXPECT_TRUE(h.only("draw A").empty());
    EXPECT_EQ(b.updates.size(), 3u);
}

TEST(FrameLoop, DrawingThatALaterLayerOverwritesIsLeftOutButUpdated) {
    using U = TargetUse;
    // One layer of a case: what its drawing fully replaces, and what it leaves behind. A layer is
    // hidden when a later drawn layer replaces all that it leaves and no drawn layer in between
    // breaks the cover. In the second case the composite replaces colour but the scene also leaves
    // depth, so the scene is drawn, and as it replaces nothing itself, the stars below it are
    // drawn too.
    struct Layer {
        const char* id;
        std::uint32_t slot;
        U overwrites, leaves;
    };
    struct Case {
        const char* label;
        std::vector<Layer> layers;
        std::vector<std::string> drawn;  // "draw X" or "hidden X", in slot order
    } cases[] = {
        {"a clear hides colour and depth below it",
         {{"pp", 0, U::None, U::Beyond}, {"stars", 1, U::None, U::Colour}, {"scene", 7, U::None, U::ColourAndDepth},
          {"clearing", 9, U::ColourAndDepth, U::ColourAndDepth}, {"overlay", 11, U::None, U::Colour}},
         {"draw pp", "hidden stars", "hidden scene", "draw clearing", "draw overlay"}},
        {"an opaque quad without depth hides only what leaves no depth",
         {{"stars", 1, U::None, U::Colour}, {"scene", 2, U::None, U::ColourAndDepth},
          {"composite", 4, U::Colour, U::Beyond}},
         {"draw stars", "draw scene", "draw composite"}},
        {"colour-only layers under an opaque quad",
         {{"stars", 1, U::None, U::Colour}, {"composite", 4, U::Colour, U::Beyond}},
         {"hidden stars", "draw composite"}},
        {"a layer that reads or keeps more stops the cover",
         {{"stars", 1, U::None, U::Colour}, {"capture", 3, U::None, U::Beyond},
          {"clearing", 9, U::ColourAndDepth, U::ColourAndDepth}},
         {"draw stars", "draw capture", "draw clearing"}},
        {"a drawn layer covers only with its own overwriting",
         {{"stars", 1, U::None, U::Colour}, {"blended", 5, U::None, U::Beyond},
          {"clearing", 9, U::ColourAndDepth, U::ColourAndDepth}, {"top", 12, U::ColourAndDepth, U::Beyond}},
         {"draw stars", "draw blended", "hidden clearing", "draw top"}},
        {"nothing overwrites: everything drawn",
         {{"stars", 1, U::None, U::Colour}, {"scene", 7, U::None, U::ColourAndDepth}},
         {"draw stars", "draw scene"}},
    };
    for (const Case& c : cases) {
        DemoHarness h;
        std::vector<std::unique_ptr<RecordingLayer>> layers;
        for (const Layer& l : c.layers) {
            // The demo is handed plain pointers, so the layers live on the heap and keep their
            // addresses while the vector grows.
            layers.push_back(std::make_unique<RecordingLayer>(l.id, h.log));
            layers.back()->overwritesUse = l.overwrites;
            layers.back()->leavesUse = l.leaves;
            h.demo.addLayer(layers.back().get(), l.id);
            // The span of 100 ms is shorter than a step, so just the frame at 0 shows the layers
            // and one update is expected of each.
            h.demo.scheduleLayer(l.id, l.slot, 0, 100);
        }
        h.demo.loadAll(nullptr, nullptr);
        h.demo.run(nullptr, 0);
        std::vector<std::string> drawn;
        // rfind from position 0 can match only at the start of the entry, which makes it a test
        // for a prefix.
        for (const std::string& s : firstFrame(h.log))
            if (s.rfind("draw ", 0) == 0 || s.rfind("hidden ", 0) == 0) drawn.push_back(s);
        EXPECT_EQ(drawn, c.drawn) << c.label;
        // A layer left out still updates, once per frame as ever.
        for (const auto& l : layers) EXPECT_EQ(l->updates.size(), 1u) << c.label;
    }
}

TEST(FrameLoop, ALayerThatPaintsTheViewportLeavesOnlyTheBarsToClear) {
    DemoHarness h;
    RecordingLayer pp("pp", h.log), other("other", h.log);
    pp.paintsWindow = true;
    h.demo.addLayer(&pp, "pp");
    h.demo.addLayer(&other, "other");
    h.demo.scheduleLayer("other", 5, 0, 250);
    // The painting layer has the higher slot, so the lighter clear cannot depend on its being
    // drawn first.
    h.demo.scheduleLayer("pp", 100, 0, 125);
    h.demo.loadAll(nullptr, nullptr);
    h.demo.run(nullptr, 0);
    // At 0 and 125 ms the painting layer is on; at 250 it is not; then the black frame.
    EXPECT_EQ(h.only("clear"), (std::vector<std::string>{"clear bars", "clear bars", "clear", "clear"}));
}

TEST(FrameLoop, AFrameAtTheLastMillisecondDrawsThenOneBlackFrameEndsIt) {
    DemoHarness h;
    RecordingLayer a("A", h.log);
    h.demo.addLayer(&a, "A");
    h.demo.scheduleLayer("A", 0, 0, 1000);
    h.demo.loadAll(nullptr, nullptr);
    h.demo.run(nullptr, 0);
    // 1000 / 125 is 8 steps, so 9 frames with both ends counted, and the black frame makes the
    // tenth present.
    ASSERT_EQ(a.updates.size(), 9u);
    EXPECT_EQ(a.updates.back().time, 1.0f);
    EXPECT_EQ(h.host.presents, 10);
    // The last frame: cleared and presented, nothing drawn.
    ASSERT_GE(h.log.size(), 3u);
    EXPECT_EQ(h.log[h.log.size() - 1], "present");
    EXPECT_EQ(h.log[h.log.size() - 2], "clear");
    EXPECT_EQ(h.log[h.log.size() - 3], "present");
    // The black frame slept 1 ms on the counter.
    EXPECT_EQ(h.counter.count(), 10 * 125 + 1);
}

// Messages are handled after the clock's tick and before the layers are updated. The second frame
// has therefore ticked to 125 ms when the pause reaches it, and it is drawn without an update. The
// fourth frame ticks while still paused, then resumes, so it is updated at 125 ms as well, and
// time moves on again with the fifth. The two paused frames account for 11 draws against 9
// updates.
TEST(FrameLoop, PauseTwiceResumesWhereItStopped) {
    DemoHarness h;
    // With the demo at hand the layer can also note the clock at its draws, which get no frame
    // time of their own.
    RecordingLayer a("A", h.log, &h.demo);
    h.demo.addLayer(&a, "A");
    h.demo.scheduleLayer("A", 0, 0, 1000);
    h.host.postAfterPresent[1] = {keyUp(VK_PAUSE)};
    h.host.postAfterPresent[3] = {keyUp(VK_PAUSE)};
    std::vector<DemoState> states;
    h.host.onPresent = [&](int) { states.push_back(h.demo.state()); };
    h.demo.loadAll(nullptr, nullptr);
    h.demo.run(nullptr, 0);

    // The pause lands after the second tick: frames 2 and 3 stand at 125 ms.
    std::vector<float> updateTimes;
    for (const FrameTime& t : a.updates) updateTimes.push_back(t.time);
    EXPECT_EQ(updateTimes, (std::vector<float>{0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}));
    EXPECT_EQ(a.drawTimes, (std::vector<float>{0.0f, 0.125f, 0.125f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f,
                                               0.875f, 1.0f}));
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states[0], DemoState::Running);
    EXPECT_EQ(states[1], DemoState::Paused);
    EXPECT_EQ(states[2], DemoState::Paused);
    EXPECT_EQ(states[3], DemoState::Running);
    // Paused frames still measure real frame lengths.
    EXPECT_EQ(a.updates[1].frameDelta, 0.125f);
}

// Both keys wait in the queue when the second frame begins, and the stop must win in either order:
// a pause after the escape may not bring the state back to Paused. The second frame ends there,
// before any update or present, which leaves both counts at 1.
TEST(FrameLoop, EscapeAndPauseInOneFrameStop) {
    for (bool escapeFirst : {true, false}) {
        SCOPED_TRACE(escapeFirst);
        DemoHarness h;
        RecordingLayer a("A", h.log);
        h.demo.addLayer(&a, "A");
        h.demo.scheduleLayer("A", 0, 0, 1000);
        h.host.postAfterPresent[1] = escapeFirst ? std::vector<Message>{keyUp(VK_ESCAPE), keyUp(VK_PAUSE)}
                                                 : std::vector<Message>{keyUp(VK_PAUSE), keyUp(VK_ESCAPE)};
        h.demo.loadAll(nullptr, nullptr);
        h.demo.run(nullptr, 0);
        EXPECT_EQ(h.demo.state(), DemoState::Stopped);
        EXPECT_EQ(h.host.presents, 1);
        EXPECT_EQ(a.updates.size(), 1u);
        // Stopping by key also shuts the demo down: layers, schedule and texture manager are gone
        // when run returns.
        EXPECT_TRUE(h.demo.layers().empty());
        EXPECT_TRUE(h.demo.schedule().empty());
        EXPECT_EQ(h.demo.textureManager(), nullptr);
    }
}

TEST(FrameLoop, QuitAndCloseStopTheRun) {
    for (std::uint32_t message : {WM_QUIT, WM_CLOSE}) {
        SCOPED_TRACE(message);
        DemoHarness h;
        RecordingLayer a("A", h.log);
        h.demo.addLayer(&a, "A");
        h.demo.scheduleLayer("A", 0, 0, 1000);
        h.host.postAfterPresent[2] = {Message{message, 0, 0}};
        h.demo.loadAll(nullptr, nullptr);
        h.demo.run(nullptr, 0);
        EXPECT_EQ(h.demo.state(), DemoState::Stopped);
        EXPECT_EQ(h.host.presents, 2);
        // Both messages end the run, but only a close marks the window as closed.
        EXPECT_EQ(windowWasClosed(), message == WM_CLOSE);
        // The quit message is the thread's: it never reaches a layer.
        EXPECT_EQ(a.messages.size(), message == WM_CLOSE ? 1u : 0u);
    }
}

TEST(FrameLoop, EmptyScheduleReturnsAtOnce) {
    DemoHarness h;
    h.demo.loadAll(nullptr, nullptr);
    ASSERT_EQ(h.demo.state(), DemoState::Loaded);
    h.demo.run(nullptr, h.demo.firstStartMs());
    EXPECT_EQ(h.host.presents, 0);
    EXPECT_TRUE(h.only("clear").empty());
    // With nothing scheduled the first start is the largest 32-bit value. The clock is still set
    // to it, and the loop ends before its first clear.
    EXPECT_EQ(h.demo.clock().now(), static_cast<float>(4294967295u) / 1000.0f);
    EXPECT_EQ(h.demo.state(), DemoState::Running);
}

// Without loadAll, run returns at once and leaves the state as it was.
TEST(FrameLoop, NotLoadedDoesNotRun) {
    DemoHarness h;
    RecordingLayer a("A", h.log);
    h.demo.addLayer(&a, "A");
    h.demo.scheduleLayer("A", 0, 0, 1000);
    h.demo.run(nullptr, 0);
    EXPECT_EQ(h.demo.state(), DemoState::Created);
    EXPECT_EQ(h.host.presents, 0);
}

TEST(FrameLoop, StartInTheMiddle) {
    struct Case {
        std::uint32_t startMs;
        float firstTime;
        std::size_t frames;
    } cases[] = {{500, 0.5f, 5}, {0x80000000u, 0.25f, 7}, {0, 0.25f, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startMs);
        DemoHarness h;
        RecordingLayer a("A", h.log);
        h.demo.addLayer(&a, "A");
        h.demo.scheduleLayer("A", 0, 250, 1000);
        h.demo.loadAll(nullptr, nullptr);
        h.demo.run(nullptr, c.startMs);
        ASSERT_FALSE(a.updates.empty());
        EXPECT_EQ(a.updates.front().time, c.firstTime) << "a negative start keeps the first scheduled one";
        EXPECT_EQ(a.updates.size(), c.frames);
    }
}

// Logs the value of one controller at every update and every draw.
struct ControllerLayer : RecordingLayer {
    using RecordingLayer::RecordingLayer;
    Controller* c = nullptr;
    // Holds two values for a running frame, one from the update and one from the draw, and a
    // single one for a paused frame.
    std::vector<float> seen;
    void update(const FrameTime& t) override {
        RecordingLayer::update(t);
        seen.push_back(c->value());
    }
    void draw() override {
        RecordingLayer::draw();
        seen.push_back(c->value());
    }
};

TEST(FrameLoop, ControllersFollowTheClockWithoutMusic) {
    DemoHarness h;
    Controller& ramp = h.controllers.find("Test: ramp");
    // The ramp's value equals the time in seconds, so the values seen are the times the
    // controllers were set to.
    ramp.addKey(0.0f, 0.0f);
    ramp.addKey(1.0f, 1.0f);
    ControllerLayer a("A", h.log);
    a.c = &ramp;
    h.demo.addLayer(&a, "A");
    h.demo.scheduleLayer("A", 0, 0, 500);
    // The pause reaches the second frame after its tick to 125 ms but before the controllers are
    // set, so its draw still sees 0. That is the third zero below. The second key resumes in the
    // third frame, which then shows 0.125.
    h.host.postAfterPresent[1] = {keyUp(VK_PAUSE)};
    h.host.postAfterPresent[2] = {keyUp(VK_PAUSE)};
    h.demo.loadAll(nullptr, nullptr);
    h.demo.run(nullptr, 0);
    // update and draw per running frame, draw alone in the paused one, which
    // keeps the values of the last running frame.
    EXPECT_EQ(a.seen, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.125f, 0.125f, 0.25f, 0.25f, 0.375f, 0.375f, 0.5f,
                                          0.5f}));
}

TEST(FrameLoop, ControllersCarryOnFromTheEndOfAShortTrack) {
    // A one-second track under a three-second demo; the music and the clock
    // advance together, 125 ms per frame.
    DemoHarness h;
    constexpr int kRate = 8000;
    // As many samples as the rate has per second, which makes the track one second long.
    ASSERT_TRUE(test::writeRampWav("data/short.wav", kRate, kRate));
    test::SimulatedAudioDevice device(256);
    MusicStream music(device);
    ASSERT_TRUE(music.open("data/short.wav"));
    h.demo.init(h.controllers, music);
    Controller& ramp = h.controllers.find("Test: ramp");
    ramp.addKey(0.0f, 0.0f);
    // The last key lies well past the demo's end, so the ramp does not level off and a flat
    // stretch could only mean that time stood still.
    ramp.addKey(10.0f, 10.0f);
    ControllerLayer a("A", h.log);
    a.c = &ramp;
    h.demo.addLayer(&a, "A");
    h.demo.scheduleLayer("A", 0, 0, 3000);
    h.host.onPresent = [&](int) { device.runSeconds(0.125); };
    std::string said;
    // Every text is appended, so comparing the whole string later also shows that the notice came
    // once and with nothing else.
    setDebugOutputListener([&](const char* text) { said += text; });
    h.demo.loadAll(nullptr, nullptr);
    h.demo.run(nullptr, 0);
    // The listener refers to a local string, so it has to be removed before the test returns.
    setDebugOutputListener(nullptr);

    // The ramp reads the time; it keeps rising past the track's end, by one
    // frame's time per frame, and never jumps.
    // (The first frame has no frame delta yet, so the second counts two.)
    ASSERT_EQ(a.seen.size(), 2 * 25u);
    // Element 2 * i is the value at the update of frame i. 3000 / 125 gives 25 frames, numbered 0
    // to 24.
    for (std::size_t i = 2; i < 25; ++i)
        EXPECT_NEAR(a.seen[2 * i] - a.seen[2 * i - 2], 0.125f, 0.04f) << "frame " << i;
    EXPECT_GT(a.seen.back(), 2.8f);
    EXPECT_EQ(said, "Music: the track ended at 1.00 s, before the demo's end at 3.00 s; "
                    "the demo goes on on its own clock\n");
}

TEST(FrameLoop, StatisticsWhileF10IsHeld) {
    DemoHarness h;
    RecordingLayer a("A", h.log);
    h.demo.addLayer(&a, "A");
    h.demo.scheduleLayer("A", 0, 0, 1000);
    noteKeyTransition(VK_F10, true);
    // The key goes up during the third present, so frames 1 to 3 show the statistics and the
    // fourth finds the key released.
    h.host.onPresent = [](int n) {
        if (n == 3) noteKeyTransition(VK_F10, false);
    };
    h.demo.loadAll(nullptr, nullptr);
    h.demo.run(nullptr, 0);
    EXPECT_EQ(h.only("stats").size(), 3u);
    const auto frame = firstFrame(h.log);
    ASSERT_GE(frame.size(), 3u);
    // The statistics come after the last layer and just before the present, so they lie on top of
    // the picture.
    EXPECT_EQ(frame[frame.size() - 2], "stats");
}

TEST(FrameLoop, APressSinceTheLastQueryShowsOneFrame) {
    DemoHarness h;
    RecordingLayer a("A", h.log);
    h.demo.addLayer(&a, "A");
    h.demo.scheduleLayer("A", 0, 0, 1000);
    // By the time the fifth frame asks, the key is up again, yet the press since the last query
    // still counts. That query uses it up, so the sixth frame shows nothing.
    h.host.onPresent = [](int n) {
        if (n == 4) {  // a tap between two frames
            noteKeyTransition(VK_F10, true);
            noteKeyTransition(VK_F10, false);
        }
    };
    h.demo.loadAll(nullptr, nullptr);
    h.demo.run(nullptr, 0);
    EXPECT_EQ(h.only("stats").size(), 1u);
}

// The editor seen by the loop: it logs what reaches it.
test::Log* g_editorLog = nullptr;
// Kept outside the editor, because the tests ask for it after the editor is gone.
bool g_editorDestroyed = false;

class FakeEditor : public DemoEditor {
public:
    ~FakeEditor() override { g_editorDestroyed = true; }
    void setup() override { g_editorLog->push_back("editor setup"); }
    void drawFrame() override { g_editorLog->push_back("editor draw"); }
    bool handleMessage(WindowHandle, std::uint32_t message, WordParam, LongParam) override {
        g_editorLog->push_back("editor message " + std::to_string(message));
        // With false returned, the message goes on to the layers as well.
        return false;
    }
};

// The demo takes ownership of the editor made here, so its shutdown is what destroys it.
std::unique_ptr<DemoEditor> makeFakeEditor(Demo&) { return std::make_unique<FakeEditor>(); }

class FrameLoopEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // An earlier test may have left this true.
        g_editorDestroyed = false;
    }
    void TearDown() override {
        // The log belongs to a harness local to the test body, which is gone by now, so the
        // pointer must not outlive it.
        g_editorLog = nullptr;
    }
};

TEST_F(FrameLoopEditor, OnlyInEditorMode) {
    // Without a factory for an editor the demo has none.
    DemoHarness h(125, nullptr);
    EXPECT_EQ(h.demo.editor(), nullptr);
}

TEST_F(FrameLoopEditor, MessagesDrawingAndShutdown) {
    DemoHarness h(125, &makeFakeEditor);
    g_editorLog = &h.log;
    ASSERT_NE(h.demo.editor(), nullptr);
    RecordingLayer a("A", h.log);
    h.demo.addLayer(&a, "A");
    h.demo.scheduleLayer("A", 3, 0, 250);
    // The second entry shares slot 3 but starts after the first has ended, so neither replaces the
    // other. The gap between 250 and 500 ms gives a black frame in the middle of the run.
    h.demo.scheduleLayer("A", 3, 500, 700);
    h.demo.loadAll(nullptr, nullptr);

    // Before the first frame: the editor hears it, no layer does.
    h.demo.forwardMessage(nullptr, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(h.log.back(), "editor message 256");
    EXPECT_TRUE(a.messages.empty());

    // Posted after the first present, when the layer is already in the slot table and can hear it.
    h.host.postAfterPresent[1] = {Message{WM_MOUSEMOVE, 0, packMousePosition(3, 4)}};
    h.demo.run(nullptr, 0);

    // Cursor shown and editor set up before the first frame.
    const auto first = std::find(h.log.begin(), h.log.end(), "clear");
    const auto setup = std::find(h.log.begin(), h.log.end(), "editor setup");
    const auto cursor = std::find(h.log.begin(), h.log.end(), "cursor on");
    EXPECT_LT(cursor, setup);
    EXPECT_LT(setup, first);
    // Editor first, then the layer in the slot table.
    const auto editorMove = std::find(h.log.begin(), h.log.end(), "editor message 512");
    ASSERT_NE(editorMove, h.log.end());
    // The very next entry in the log, so nothing comes between the editor and the layer.
    EXPECT_EQ(*(editorMove + 1), "message A 512");
    // Frames at 0, 125, 250 draw, 375 is black (the 1 ms sleep moves the
    // rest to 501, 626), 751 is black again and ends the run.
    EXPECT_EQ(h.only("editor draw").size(), 5u);
    // Five drawn frames and two black ones. The editor is not drawn on the black ones.
    EXPECT_EQ(h.host.presents, 7);
    const auto frame = firstFrame(h.log);
    ASSERT_GE(frame.size(), 2u);
    EXPECT_EQ(frame[frame.size() - 2], "editor draw");
    // Running out of time leaves the editor alive; it goes with the shutdown below.
    EXPECT_FALSE(g_editorDestroyed);

    h.demo.shutdown();
    EXPECT_TRUE(g_editorDestroyed);
    EXPECT_EQ(h.demo.editor(), nullptr);
    const std::size_t logSize = h.log.size();
    h.demo.forwardMessage(nullptr, WM_KEYDOWN, 'B', 0);
    EXPECT_EQ(h.log.size(), logSize) << "after shutdown no one hears messages";
}

TEST_F(FrameLoopEditor, EscapeReachesTheEditorThenDestroysIt) {
    DemoHarness h(125, &makeFakeEditor);
    g_editorLog = &h.log;
    RecordingLayer a("A", h.log);
    h.demo.addLayer(&a, "A");
    h.demo.scheduleLayer("A", 0, 0, 1000);
    h.host.postAfterPresent[2] = {keyUp(VK_ESCAPE)};
    h.demo.loadAll(nullptr, nullptr);
    h.demo.run(nullptr, 0);
    EXPECT_TRUE(g_editorDestroyed);
    // 257 is WM_KEYUP. The editor and the layer have each logged the key once, so it was passed on
    // before the stop it causes took them away.
    EXPECT_EQ(h.only("editor message 257").size(), 1u);
    EXPECT_EQ(a.messages.size(), 1u);
    EXPECT_EQ(h.demo.state(), DemoState::Stopped);
}

}  // namespace
}  // namespace kelm
