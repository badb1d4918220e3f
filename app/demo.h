#pragma once
// The one demo object: its state, the layer list and schedule, the slot table,
// the clock, the texture manager, the editor in editor mode, and the frame loop.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/demo_clock.h"
#include "app/schedule.h"
#include "platform/messages.h"

namespace kelm {

class ControllerSet;
class MusicStream;
class TextureManager;
class DemoEditor;
class BetweenFrames;
class FrameHost;
class FrameFacts;
class LoadingScreen;

enum class DemoState { Created = 0, Loaded = 1, Running = 2, Paused = 3, Stopped = 4 };

constexpr unsigned kFrameSampleCount = 250;

class Demo;
using EditorFactory = std::unique_ptr<DemoEditor> (*)(Demo& demo);

class Demo {
public:
    Demo();
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // `editorFactory` makes the editor in editor mode; null plays the demo alone.
    bool init(ControllerSet& controllers, MusicStream& music, EditorFactory editorFactory = nullptr);

    // Layer list and schedule.
    void addLayer(Layer_Base* layer, const std::string& name);
    Layer_Base* findLayer(const std::string& name) const;
    bool scheduleLayer(const std::string& name, std::uint32_t slot, std::uint32_t startMs,
                       std::uint32_t endMs);
    bool selectActiveLayers(std::uint32_t nowMs);
    // The window took a new size: the frame host follows the drawable and
    // every layer makes again what depends on its size.
    void followWindowSize();
    // To the editor, then (unless the editor kept it) to the active layers;
    // true when the editor kept it.
    bool forwardMessage(WindowHandle window, std::uint32_t message, WordParam wordParam,
                        LongParam longParam);

    // Loading phase; the screen may be null.
    void loadAll(WindowHandle window, LoadingScreen* screen);

    // Frame loop.
    void run(WindowHandle window, std::uint32_t startMs);
    void setPaused(bool paused);
    void shutdown();

    // Every controller evaluated at t, as the frame loop does each running frame.
    void evaluateControllers(float t);
    // The t of the last such evaluation: what the layers show.
    float controllerTime() const { return controllerTime_; }
    // While paused, the next frame evaluates every controller at the time
    // shown and updates the active layers once there, so that the paused
    // picture follows a seek or a reload. Running frames do that anyway.
    void refreshWhilePaused() { refreshPending_ = true; }
    // An author at the editor: the end of the timeline pauses the demo there
    // instead of ending the run.
    void setHoldAtEnd(bool hold) { holdAtEnd_ = hold; }

    // The demo's window procedure (ESC, PAUSE, F11, closing).
    LongParam windowProcedure(WindowHandle window, std::uint32_t message, WordParam wordParam,
                              LongParam longParam);

    DemoState state() const { return state_; }
    DemoClock& clock() { return clock_; }
    MusicStream* musicStream() const { return music_; }
    ControllerSet* controllerSet() const { return controllers_; }
    TextureManager* textureManager() const { return textures_.get(); }
    DemoEditor* editor() const { return editor_.get(); }
    WindowHandle window() const { return window_; }
    const std::vector<LayerEntry>& layers() const { return layers_; }
    const std::vector<ScheduleEntry>& schedule() const { return schedule_; }
    const std::array<const ScheduleEntry*, kSlotCount>& slotTable() const { return slots_; }
    std::uint32_t firstStartMs() const { return firstStartMs_; }
    std::uint32_t lastEndMs() const { return lastEndMs_; }

    // Frame statistics ring.
    std::array<float, kFrameSampleCount>& frameSamples() { return frameSamples_; }
    std::uint32_t& sampleIndex() { return sampleIndex_; }

    // Ends the run early (the --end option): lowers lastEndMs.
    void limitEndMs(std::uint32_t endMs);

    // Seams for the program, tests and the automated modes. Without a host the
    // frames go nowhere (the program sets the OpenGL host on the demo window);
    // the procedure defaults to demoWindowProcedure.
    void setFrameHost(FrameHost* host) { host_ = host; }
    FrameHost& frameHost();
    // Work between frames while the demo runs or is paused; null for none.
    void setBetweenFrames(BetweenFrames* work) { betweenFrames_ = work; }
    void setMessageProcedure(WindowProcedure procedure) { procedure_ = procedure; }

private:
    void pumpMessages();
    void holdAtTheEnd();
    float controllerTimeAt(std::uint32_t nowMs, bool refresh);
    void drawFrame(std::uint32_t nowMs, bool refresh);
    // The occupied slots whose drawing a later slot overwrites (Layer_Base::leaves).
    std::array<bool, kSlotCount> hiddenSlots() const;

    DemoState state_ = DemoState::Created;
    std::vector<LayerEntry> layers_;
    std::vector<ScheduleEntry> schedule_;
    std::array<const ScheduleEntry*, kSlotCount> slots_{};
    std::uint32_t firstStartMs_ = 0xFFFFFFFFu;
    std::uint32_t lastEndMs_ = 0;
    DemoClock clock_;
    ControllerSet* controllers_ = nullptr;
    std::unique_ptr<TextureManager> textures_;
    MusicStream* music_ = nullptr;
    std::array<float, kFrameSampleCount> frameSamples_{};
    std::uint32_t sampleIndex_ = 0;
    std::unique_ptr<DemoEditor> editor_;
    WindowHandle window_ = nullptr;
    bool pauseKeyFlag_ = false;
    // Music position less demo time while the track plays: the clock carries
    // the controllers on from there once a short track has ended.
    double musicLead_ = 0.0;
    bool musicEndSaid_ = false;
    float controllerTime_ = 0.0f;
    bool refreshPending_ = false;
    bool holdAtEnd_ = false;
    FrameHost* host_ = nullptr;
    BetweenFrames* betweenFrames_ = nullptr;
    WindowProcedure procedure_ = nullptr;
    // Lines for scripts (app/script_facts.h); null unless they are wanted.
    FrameFacts* facts_ = nullptr;
};

// The program's one demo and the window procedure that reaches it.
Demo& theDemo();
LongParam demoWindowProcedure(WindowHandle window, std::uint32_t message, WordParam wordParam,
                              LongParam longParam);

}  // namespace kelm
