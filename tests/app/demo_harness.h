/*
 * Gives tests a whole demo whose time and input are under their control. Host and layers write to
 * one shared log, so the order of entries is the order of calls across all of them. Time moves
 * only when a frame is presented, which makes frame times exact. Message queue, key state and the
 * current demo are global, so one harness may live at a time.
 */
#pragma once
// A demo driven without a window: a frame host that logs what the loop asks
// for and advances a manual counter at every present, posting chosen messages
// after chosen presents, and layers that log their calls.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "app/frame_host.h"
#include "app/layer_base.h"
#include "app/performance_counter.h"
#include "audio/music_stream.h"
#include "platform/key_state.h"
#include "platform/message_queue.h"
#include "tests/support/work_dir.h"

namespace kelm::test {

using Log = std::vector<std::string>;

// Keeps references to the counter and the log, which must both outlive it.
class FakeFrameHost : public FrameHost {
public:
    FakeFrameHost(ManualCounter& counter, std::int64_t countsPerPresent, Log& log)
        : counter_(counter), countsPerPresent_(countsPerPresent), log_(log) {}

    // Both entries start with "clear", so filtering by that prefix finds either kind.
    void clearFrame(bool viewportPainted) override { log_.push_back(viewportPainted ? "clear bars" : "clear"); }
    void beginLayerDraw() override { log_.push_back("begin"); }
    void endLayerDraw() override { log_.push_back("end"); }
    void drawFrameStatistics(Demo&) override { log_.push_back("stats"); }
    void present() override {
        log_.push_back("present");
        ++presents;
        // The hook runs before the counter moves and still sees the time of the frame just shown.
        // Messages go out after the move, so they belong to the next frame. Presents count from 1:
        // key 1 posts after the first.
        if (onPresent) onPresent(presents);
        counter_.advance(countsPerPresent_);
        auto it = postAfterPresent.find(presents);
        if (it != postAfterPresent.end())
            for (const Message& m : it->second) postMessage(m);
    }
    void saveScreenshot() override { log_.push_back("screenshot"); }
    void showCursor(bool show) override { log_.push_back(show ? "cursor on" : "cursor off"); }
    void warpCursorToOrigin() override { log_.push_back("warp"); }
    void loadIdentityModelView() override { log_.push_back("identity"); }

    int presents = 0;
    std::map<int, std::vector<Message>> postAfterPresent;
    std::function<void(int)> onPresent;

private:
    ManualCounter& counter_;
    std::int64_t countsPerPresent_;
    Log& log_;
};

// The public fields set what the layer answers to the loop and keep what it was handed. Draw times
// are recorded only if a demo was passed in, since they are read from its clock.
class RecordingLayer : public Layer_Base {
public:
    RecordingLayer(std::string id, Log& log, Demo* demo = nullptr) : id_(std::move(id)), log_(log), demo_(demo) {}

    bool load(TextureManager&, ControllerSet&) override {
        log_.push_back("load " + id_);
        ++loads;
        return loadResult;
    }
    void update(const FrameTime& t) override {
        log_.push_back("update " + id_);
        updates.push_back(t);
    }
    void draw() override {
        log_.push_back("draw " + id_);
        if (demo_) drawTimes.push_back(demo_->clock().now());
    }
    void onMessage(std::uint32_t message, WordParam wordParam, LongParam) override {
        log_.push_back("message " + id_ + " " + std::to_string(message));
        messages.push_back({message, wordParam});
    }
    void release() override {}
    TargetUse overwrites() const override { return overwritesUse; }
    TargetUse leaves() const override { return leavesUse; }
    void drawHidden() override { log_.push_back("hidden " + id_); }
    bool paintsWindowViewport() const override { return paintsWindow; }

    bool loadResult = true;
    TargetUse overwritesUse = TargetUse::None;
    TargetUse leavesUse = TargetUse::Beyond;
    bool paintsWindow = false;
    int loads = 0;
    std::vector<FrameTime> updates;
    std::vector<float> drawTimes;
    struct Received {
        std::uint32_t message;
        WordParam wordParam;
    };
    std::vector<Received> messages;

private:
    std::string id_;
    Log& log_;
    Demo* demo_;
};

inline Message keyUp(int vk) { return Message{WM_KEYUP, static_cast<WordParam>(vk), 0}; }

// One demo on a 1000 Hz manual counter; every present moves it by step ms.
struct DemoHarness {
    // At 1000 Hz one count is one millisecond, so the default step is 0.125 s. Leftovers of an
    // earlier test are cleared first, and the current demo, clock, host and procedure are set
    // before init, so that anything init triggers already finds them.
    explicit DemoHarness(std::int64_t stepMs = 125, EditorFactory editorFactory = nullptr) : host(counter, stepMs, log) {
        clearMessageQueue();
        resetKeyState();
        resetWindowClosed();
        current() = &demo;
        demo.clock().setCounter(counter);
        demo.setFrameHost(&host);
        demo.setMessageProcedure(&procedure);
        demo.init(controllers, music, editorFactory);
    }
    ~DemoHarness() {
        current() = nullptr;
        clearMessageQueue();
        resetKeyState();
    }

    // The procedure is a plain function with no object attached, so it reaches the demo through
    // this static pointer. It does not test for null: messages may be dispatched only while a
    // harness exists.
    static Demo*& current() {
        static Demo* demo = nullptr;
        return demo;
    }
    static LongParam procedure(WindowHandle w, std::uint32_t m, WordParam wp, LongParam lp) {
        return current()->windowProcedure(w, m, wp, lp);
    }

    // Log entries of one kind, in order.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& s : log)
            if (s.rfind(prefix, 0) == 0) out.push_back(s);
        return out;
    }

    // The order matters: counter and log are built before the host that refers to them, and the
    // demo comes last, so it is destroyed while everything it was given still exists.
    ScopedWorkDir dir;
    ControllerSet controllers;
    MusicStream music;
    ManualCounter counter{1000};
    Log log;
    FakeFrameHost host;
    Demo demo;
};

}  // namespace kelm::test
