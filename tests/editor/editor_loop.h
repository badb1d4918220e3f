#pragma once
// The real frame loop with the editor in it, driven without a window: each
// present moves the demo's counter, the simulated sound card and the
// messages' clock on by one frame period, and runs the test's step for that
// frame; a layer "draws" what it was given into a record, the picture.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/frame_host.h"
#include "app/layer_base.h"
#include "platform/key_state.h"
#include "platform/message_queue.h"
#include "tests/editor/editor_harness.h"

namespace kelm::test {

// What a layer shows: the last update it had and the controllers' values it draws with.
struct Picture {
    FrameTime updated;
    bool everUpdated = false;
    std::vector<float> values;
    bool operator==(const Picture& o) const {
        const FrameTime& a = updated;
        const FrameTime& b = o.updated;
        return everUpdated == o.everUpdated && values == o.values && a.time == b.time &&
               a.frameDelta == b.frameDelta && a.duration == b.duration && a.timeToEnd == b.timeToEnd &&
               a.startTime == b.startTime && a.justStarted == b.justStarted && a.aboutToEnd == b.aboutToEnd;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Picture& p) {
    out << "updated at " << p.updated.time << " (delta " << p.updated.frameDelta << ")" << " values";
    for (float v : p.values) out << " " << v;
    return out;
}

class PictureLayer : public Layer_Base {
public:
    explicit PictureLayer(std::vector<std::string> names) : names_(std::move(names)) {}
    bool load(TextureManager&, ControllerSet& controllers) override {
        controllers_.clear();
        for (const std::string& n : names_) controllers_.push_back(&controllers.find(n));
        return true;
    }
    void update(const FrameTime& t) override {
        current_.updated = t;
        current_.everUpdated = true;
    }
    void draw() override {
        current_.values.clear();
        for (const Controller* c : controllers_) current_.values.push_back(c->value());
        drawn.push_back(current_);
    }
    void release() override {}

    std::vector<Picture> drawn;

private:
    std::vector<std::string> names_;
    std::vector<Controller*> controllers_;
    Picture current_;
};

class LoopFrameHost : public FrameHost {
public:
    explicit LoopFrameHost(std::function<void()> onPresent) : onPresent_(std::move(onPresent)) {}
    void clearFrame(bool) override {}
    void beginLayerDraw() override {}
    void endLayerDraw() override {}
    void drawFrameStatistics(Demo&) override {}
    void present() override { onPresent_(); }
    void saveScreenshot() override {}
    void showCursor(bool) override {}
    void warpCursorToOrigin() override {}
    void loadIdentityModelView() override {}

private:
    std::function<void()> onPresent_;
};

struct EditorLoop {
    // A soundtrack of `seconds`, frames of 1/fps s, one layer from 0 to endMs
    // that shows the controllers named.
    EditorLoop(std::uint32_t seconds, double fps, std::uint32_t endMs, std::vector<std::string> shown)
        : harness(seconds),
          framePeriod(1.0 / fps),
          layer(std::move(shown)),
          frames([this] { present(); }),
          endMs_(endMs) {
        clearMessageQueue();
        resetKeyState();
        current() = this;
        host().messageClock = [] { return messageTime(); };
        demo().setFrameHost(&frames);
        demo().setMessageProcedure(&procedure);
    }
    ~EditorLoop() {
        current() = nullptr;
        clearMessageQueue();
        resetKeyState();
    }

    Demo& demo() { return harness.demo; }
    FakeEditorHost& host() { return harness.host; }

    // Editor mode as start-up has it; the editor is made by init and set up by run.
    Editor* start(bool withMusic) {
        if (withMusic && !harness.openMusic()) return nullptr;
        EditorHarness::factoryHost() = &harness.host;
        demo().init(harness.controllers, harness.music, [](Demo& d) -> std::unique_ptr<DemoEditor> {
            return std::make_unique<Editor>(d, *EditorHarness::factoryHost());
        });
        demo().addLayer(&layer, "picture");
        demo().scheduleLayer("picture", 1, 0, endMs());
        demo().loadAll(nullptr, nullptr);
        return dynamic_cast<Editor*>(demo().editor());
    }
    Editor& editor() { return *dynamic_cast<Editor*>(demo().editor()); }

    // Runs from startMs until the steps stop the demo (or the timeline ends).
    void run(std::uint32_t startMs) {
        host().ticks = ticksAt(0.0);
        demo().run(nullptr, startMs);
    }

    // Messages' clock at `seconds` of simulated time; never 0, which means "now".
    static std::uint32_t ticksAt(double seconds) {
        return 1000u + static_cast<std::uint32_t>(std::lround(seconds * 1000.0));
    }

    // Unit-square position as the editor's mouse messages carry it.
    LongParam at(float x, float y) const {
        const EditorViewport& v = harness.host.view;
        return packMousePosition(static_cast<int>(x * static_cast<float>(v.width) + 0.5f),
                                 static_cast<int>((1.0f - y) * static_cast<float>(v.height) + 0.5f) + v.y);
    }
    void post(std::uint32_t message, WordParam w = 0, LongParam l = 0) {
        postMessage(Message{message, w, l, host().ticks});
    }

    // One frame period of time passes: the sound card plays it (the test's
    // `during` runs after every audio frame), then the counter and the
    // messages' clock follow, then the step for this present runs.
    void present() {
        ++presents;
        const double frameStart = simulated;
        const double target = frameStart + (periodOf ? periodOf(presents) : framePeriod);
        const double deviceStart = harness.device.seconds();
        const auto audioFrames = static_cast<std::int64_t>(std::lround((target - frameStart) * 44100.0));
        harness.device.run(audioFrames, [&] {
            if (during) during(frameStart + harness.device.seconds() - deviceStart);
        });
        simulated = target;
        harness.counter.advance(static_cast<std::int64_t>(std::lround(target * 1000.0)) -
                                static_cast<std::int64_t>(std::lround(frameStart * 1000.0)));
        host().ticks = ticksAt(simulated);
        if (step) step(presents);
        if (presents > kPresentsMax) demo().shutdown();
    }

    static constexpr int kPresentsMax = 5000;
    static EditorLoop*& current() {
        static EditorLoop* loop = nullptr;
        return loop;
    }
    static LongParam procedure(WindowHandle w, std::uint32_t m, WordParam wp, LongParam lp) {
        return current()->demo().windowProcedure(w, m, wp, lp);
    }
    std::uint32_t endMs() const { return endMs_; }

    EditorHarness harness;
    double framePeriod;
    PictureLayer layer;
    LoopFrameHost frames;
    int presents = 0;
    double simulated = 0.0;  // seconds since the run began
    // The length of frame n, when not framePeriod.
    std::function<double(int)> periodOf;
    // After each present (the frame's number, from 1), between frames.
    std::function<void(int)> step;
    // Inside a frame, at each audio frame, with the simulated time.
    std::function<void(double)> during;
    std::uint32_t endMs_;
};

}  // namespace kelm::test
