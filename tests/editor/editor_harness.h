#pragma once
// An editor without a window: a host with a chosen viewport, key state and
// UTC time, a demo on a manual counter, a music stream on a simulated sound
// card, and helpers that send mouse and key messages at unit-square positions.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "app/performance_counter.h"
#include "audio/music_stream.h"
#include "editor/editor.h"
#include "editor/editor_host.h"
#include "platform/messages.h"
#include "tests/audio/simulated_audio_device.h"
#include "tests/support/wave_bytes.h"
#include "tests/support/work_dir.h"

namespace kelm::test {

class FakeEditorHost : public EditorHost {
public:
    bool graphics() const override { return drawing; }
    EditorViewport viewport() override {
        ++viewportReads;
        return view;
    }
    short asyncKeyState(int virtualKey) override {
        return virtualKey >= 0 && virtualKey < 256 ? keys[static_cast<std::size_t>(virtualKey)] : 0;
    }
    UtcTime utcTime() override { return time; }
    std::uint32_t tickCount() override { return ticks; }
    std::uint32_t messageTime() override { return messageClock ? messageClock() : messageTicks; }
    void tell(const std::string& line) override { told += line; }

    // True: draw into the current GL context (GL tests).
    bool drawing = false;
    EditorViewport view{0, 0, 1000, 500};
    std::array<short, 256> keys{};
    UtcTime time{2026, 12, 19, 1, 2, 3, 0};
    std::uint32_t ticks = 100000;
    std::uint32_t messageTicks = 100000;
    // When set, the time of the message being handled comes from here.
    std::function<std::uint32_t()> messageClock;
    int viewportReads = 0;
    // Everything the editor said on standard error.
    std::string told;
};

struct EditorHarness {
    // A soundtrack of `seconds` at 44100 frames a second in editor/.
    explicit EditorHarness(std::uint32_t seconds = 10) {
        WaveSpec s;
        s.frames = seconds * 44100;
        dir.write("editor/soundtrack.wav", waveFile(s));
        demo.clock().setCounter(counter);
        demo.init(controllers, music);
    }

    // Builds the editor over the controllers made so far and runs its setup
    // and one frame, which places the widgets.
    Editor& start() {
        editor = std::make_unique<Editor>(demo, host);
        editor->setup();
        editor->drawFrame();
        return *editor;
    }

    bool openMusic() { return music.open("editor/soundtrack.wav"); }

    // Initialises `owner` in editor mode, as start-up does, with an editor
    // on this harness's host, and runs the editor's setup; null when no
    // editor was made.
    Editor* startInDemo(Demo& owner) {
        factoryHost() = &host;
        owner.clock().setCounter(counter);
        owner.init(controllers, music, [](Demo& d) -> std::unique_ptr<DemoEditor> {
            return std::make_unique<Editor>(d, *factoryHost());
        });
        auto* made = dynamic_cast<Editor*>(owner.editor());
        if (made) made->setup();
        return made;
    }
    static FakeEditorHost*& factoryHost() {
        static FakeEditorHost* h = nullptr;
        return h;
    }

    void send(std::uint32_t message, WordParam wordParam = 0, LongParam longParam = 0) {
        editor->handleMessage(nullptr, message, wordParam, longParam);
    }
    void move(float x, float y) {
        const int px = static_cast<int>(x * static_cast<float>(host.view.width) + 0.5f);
        const int py = static_cast<int>((1.0f - y) * static_cast<float>(host.view.height) + 0.5f) + host.view.y;
        send(WM_MOUSEMOVE, 0, packMousePosition(px, py));
    }
    void keyDown(int vk) { send(WM_KEYDOWN, static_cast<WordParam>(vk)); }
    void keyUp(int vk) { send(WM_KEYUP, static_cast<WordParam>(vk)); }
    void leftAt(float x, float y) {
        move(x, y);
        send(WM_LBUTTONDOWN);
        send(WM_LBUTTONUP);
    }

    // Undo snapshots lying in editor/.
    int snapshotsOnDisk() const {
        int n = 0;
        if (!std::filesystem::is_directory(dir.path() / "editor")) return 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path() / "editor"))
            if (e.path().filename().string().rfind("--", 0) == 0) ++n;
        return n;
    }

    ScopedWorkDir dir;
    ControllerSet controllers;
    SimulatedAudioDevice device;
    MusicStream music{device};
    ManualCounter counter{1000};
    Demo demo;
    FakeEditorHost host;
    std::unique_ptr<Editor> editor;
};

}  // namespace kelm::test
