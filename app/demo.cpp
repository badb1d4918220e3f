/*
 * Runs the demo's life: layers are registered and scheduled, loaded behind a progress screen, then
 * drawn by a loop until the timeline ends or a message stops it. The order of calls is init,
 * addLayer, scheduleLayer, loadAll, run, and state_ enforces part of it: scheduling needs Created,
 * run needs Loaded. Each pass of the loop ticks the clock, handles messages, evaluates the
 * controllers at the music's time, then updates and draws the layers that selectActiveLayers put
 * in the slot table. That table holds pointers into schedule_, so the two have to change together.
 * Window, OpenGL and cursor work goes through the FrameHost.
 */
#include "app/demo.h"

#include "anim/controller_set.h"
#include "app/between_frames.h"
#include "app/demo_editor.h"
#include "app/frame_host.h"
#include "app/loading_screen.h"
#include "app/script_facts.h"
#include "audio/music_stream.h"
#include "platform/debug_output.h"
#include "platform/key_codes.h"
#include "platform/key_state.h"
#include "platform/message_queue.h"
#include "render/draw_shortcuts.h"
#include "render/texture_manager.h"

namespace kelm {

namespace {
constexpr const char* kSyncFilePath = "data/demosynch.dat";
constexpr std::int64_t kLoadingFrameMs = 10;
// A track ending at 59.95 s in a demo of 60 s passes without a warning (59.95 + 0.1 is not below
// 60); one ending at 59.8 s is reported.
constexpr double kTrackEndSlackSeconds = 0.1;

// Until the program or a test sets a host, frames go nowhere.
class NoFrameHost final : public FrameHost {
public:
    void clearFrame(bool) override {}
    void beginLayerDraw() override {}
    void endLayerDraw() override {}
    void drawFrameStatistics(Demo&) override {}
    void present() override {}
    void saveScreenshot() override {}
    void showCursor(bool) override {}
    void warpCursorToOrigin() override {}
    void loadIdentityModelView() override {}
};
}  // namespace

// Defined here and not in the header: the unique_ptr members need TextureManager and DemoEditor as
// complete types, which the header only declares.
Demo::Demo() = default;
Demo::~Demo() = default;


// Callers need no null check: without a host they get one shared object that does nothing.
FrameHost& Demo::frameHost() {
    static NoFrameHost none;
    return host_ ? *host_ : none;
}

// The controllers and the music are borrowed and have to outlive their use here. The editor is
// made last, so its factory already finds the textures, the music and the controllers with their
// sync file read.
bool Demo::init(ControllerSet& controllers, MusicStream& music, EditorFactory editorFactory) {
    textures_ = std::make_unique<TextureManager>();
    music_ = &music;
    controllers_ = &controllers;
    controllers.readSyncFile(kSyncFilePath);
    if (editorFactory) editor_ = editorFactory(*this);
    return true;
}

// Keeps the bare pointer and does not own the layer. A null layer is accepted here and reported by
// loadAll.
void Demo::addLayer(Layer_Base* layer, const std::string& name) { layers_.push_back(LayerEntry{layer, name}); }

// The first entry of that name wins. Null means an unknown name or one registered without a layer;
// scheduleLayer refuses both.
Layer_Base* Demo::findLayer(const std::string& name) const {
    for (const LayerEntry& entry : layers_)
        if (entry.name == name) return entry.layer;
    return nullptr;
}

bool Demo::scheduleLayer(const std::string& name, std::uint32_t slot, std::uint32_t startMs,
                         std::uint32_t endMs) {
    // slots_ points into schedule_, and a push_back may move its entries. Scheduling therefore
    // closes once loading has succeeded, before run fills the slots.
    if (state_ != DemoState::Created) return false;
    // The slot table has no room beyond its last slot.
    if (slot >= kSlotCount) return false;
    Layer_Base* layer = findLayer(name);
    if (!layer) return false;
    if (startMs < firstStartMs_) firstStartMs_ = startMs;
    if (endMs > lastEndMs_) lastEndMs_ = endMs;
    schedule_.push_back(ScheduleEntry{layer, slot, startMs, endMs});
    return true;
}

// Both ends count as inside. With 0 to 1000 and 1000 to 2000 in the same slot, both match at 1000
// ms and the entry scheduled later takes the slot.
bool Demo::selectActiveLayers(std::uint32_t nowMs) {
    slots_.fill(nullptr);
    bool any = false;
    for (const ScheduleEntry& entry : schedule_) {
        if (entry.startMs <= nowMs && nowMs <= entry.endMs) {
            slots_[entry.slot] = &entry;
            any = true;
        }
    }
    return any;
}

bool Demo::forwardMessage(WindowHandle window, std::uint32_t message, WordParam wordParam,
                          LongParam longParam) {
    if (editor_ && editor_->handleMessage(window, message, wordParam, longParam)) return true;
    for (const ScheduleEntry* entry : slots_)
        if (entry && entry->layer) entry->layer->onMessage(message, wordParam, longParam);
    return false;
}

// On a failure the state stays Created, so a following run returns at once. The layers after the
// failed one are not loaded.
void Demo::loadAll(WindowHandle window, LoadingScreen* screen) {
    (void)window;  // frames are presented through the host, which knows the window
    if (!textures_ || !controllers_) {
        warningOutput("Loading: the demo was not initialised\n");
        return;
    }
    FrameHost& host = frameHost();
    bool ok = true;
    if (screen) ok = screen->load(*textures_, *controllers_);
    host.warpCursorToOrigin();
    host.showCursor(false);

    float progress = 0.0f;
    const std::size_t n = layers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!ok) return;
        // The bar moves to a layer's share before that layer loads, since nothing is drawn during
        // the load itself. With four layers the targets are 0.25, 0.5, 0.75 and 1.
        const float target = static_cast<float>(i + 1) / static_cast<float>(n);
        if (screen) {
            host.loadIdentityModelView();
            if (progress <= target) {
                const double step = (static_cast<double>(target) - progress) / 10.0;
                // Each frame lasts 10 ms: drawing and presenting come off the
                // sleep, and a frame that overran shortens the next one, so a
                // slow renderer does not stretch the phase.
                PerformanceCounter& counter = clock_.counter();
                // Ten milliseconds in counter units: at a frequency of 1,000,000 per second this
                // is 10,000 counts.
                const std::int64_t frameCounts = counter.frequency() * kLoadingFrameMs / 1000;
                std::int64_t deadline = counter.count();
                do {
                    deadline += frameCounts;
                    screen->draw(progress);
                    host.present();
                    const std::int64_t leftMs = (deadline - counter.count()) * 1000 / counter.frequency();
                    if (leftMs > 0) counter.sleepMs(static_cast<unsigned>(leftMs));
                    progress = static_cast<float>(progress + step);
                } while (progress <= target);
            }
            // The float steps end slightly past the target; setting it exactly keeps the error out
            // of the next layer's steps.
            progress = target;
        }
        Layer_Base* layer = layers_[i].layer;
        if (!layer) {
            warningPrintf("Loading: no layer registered under \"%s\"\n", layers_[i].name.c_str());
            ok = false;
            continue;
        }
        ok = ok && layer->load(*textures_, *controllers_);
    }
    if (ok) state_ = DemoState::Loaded;
}

void Demo::pumpMessages() {
    // The default procedure reaches theDemo(), not this object: another Demo has to set its own to
    // get its messages.
    const WindowProcedure procedure = procedure_ ? procedure_ : demoWindowProcedure;
    Message msg;
    while (peekMessage(msg)) {
        // The quit message belongs to the thread, not the window: it is not
        // dispatched, it ends the run.
        if (msg.message == WM_QUIT) {
            shutdown();
            // The queue is still emptied after the quit; what follows meets a demo without editor
            // or active slots.
            continue;
        }
        if (facts_) facts_->noteMessage(msg);
        procedure(window_, msg.message, msg.wordParam, msg.longParam);
    }
}

std::array<bool, kSlotCount> Demo::hiddenSlots() const {
    // From the last slot down: a layer whose draw would leave only what a later
    // one overwrites is not drawn. A layer that is drawn may read what lies
    // below it, so only its own overwriting covers the slots under it.
    std::array<bool, kSlotCount> hidden{};
    if (!takeShortcut(Shortcut::SamePixels)) return hidden;
    TargetUse cover = TargetUse::None;
    // The test comes before the decrement, so the body sees kSlotCount - 1 down to 0 and the
    // unsigned counter is not used after it wraps.
    for (std::uint32_t slot = kSlotCount; slot-- > 0;) {
        const ScheduleEntry* entry = slots_[slot];
        if (!entry || !entry->layer) continue;
        // Relies on the order of TargetUse: a layer is hidden when what it leaves ranks no higher
        // than what the nearest drawn layer above overwrites. A hidden layer does not change
        // cover.
        if (cover != TargetUse::None && entry->layer->leaves() <= cover) {
            hidden[slot] = true;
            continue;
        }
        cover = entry->layer->overwrites();
    }
    return hidden;
}

void Demo::drawFrame(std::uint32_t nowMs, bool refresh) {
    FrameHost& host = frameHost();
    if (!selectActiveLayers(nowMs)) {
        host.clearFrame();
        host.present();
        // Nothing is scheduled at this time; the short sleep keeps the loop from spinning through
        // the gap.
        clock_.counter().sleepMs(1);
        return;
    }
    bool viewportPainted = false;
    for (const ScheduleEntry* entry : slots_)
        if (entry && entry->layer && entry->layer->paintsWindowViewport()) viewportPainted = true;
    host.clearFrame(viewportPainted);
    // A refresh while paused updates once at the time shown, with no time passing.
    const float delta = refresh ? 0.0f : clock_.frameDelta();
    const float now = clock_.now();
    // A paused frame is still drawn, but its layers are not updated unless a refresh was asked
    // for.
    const bool paused = state_ == DemoState::Paused && !refresh;
    const std::array<bool, kSlotCount> hidden = hiddenSlots();
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const ScheduleEntry* entry = slots_[slot];
        if (!entry) continue;
        const FrameTime frameTime = makeFrameTime(*entry, now, delta);
        // Hidden layers are updated too, so their state is current when they become visible again.
        if (!paused) entry->layer->update(frameTime);
        host.beginLayerDraw();
        if (hidden[slot])
            entry->layer->drawHidden();
        else
            entry->layer->draw();
        host.endLayerDraw();
    }
    if (asyncKeyState(VK_F10) != 0) host.drawFrameStatistics(*this);
    if (editor_) editor_->drawFrame();
    host.present();
}

void Demo::evaluateControllers(float t) {
    controllerTime_ = t;
    if (controllers_) controllers_->evaluateAll(t);
}

// The music leads while it plays, with the last frame's duration added. Without an open track the
// demo clock alone gives the time.
float Demo::controllerTimeAt(std::uint32_t nowMs, bool refresh) {
    if (!music_ || !music_->isOpen()) return static_cast<float>(nowMs) / 1000.0f;
    // Paused, the music stands where it was put: nothing to look ahead to.
    const double ahead = refresh ? 0.0 : static_cast<double>(clock_.frameDelta());
    if (!music_->atEnd()) {
        const double music = music_->timeSeconds();
        // Kept up to date for the moment the track ends. With music at 10.02 s and the clock at
        // 10.00 s the lead is 0.02; later, at clock 12.00 and a frame of 0.016 s, the controllers
        // get 12.036.
        musicLead_ = music - static_cast<double>(clock_.now());
        return static_cast<float>(music + ahead);
    }
    // A track shorter than the demo: the controllers follow the clock from
    // where the music stopped instead of standing still. One that ends with
    // the demo is not worth a word.
    const double endSeconds = music_->timeSeconds();
    if (!musicEndSaid_ && endSeconds + kTrackEndSlackSeconds < static_cast<double>(lastEndMs_) / 1000.0) {
        musicEndSaid_ = true;
        warningPrintf("Music: the track ended at %.2f s, before the demo's end at %.2f s; "
                      "the demo goes on on its own clock\n",
                      endSeconds, static_cast<double>(lastEndMs_) / 1000.0);
    }
    return static_cast<float>(static_cast<double>(clock_.now()) + musicLead_ + ahead);
}

// The picture then is the timeline's last one, at the time shown.
void Demo::holdAtTheEnd() {
    // The clock adds its start offset to the running time, so the offset comes off here: an end at
    // 60 s after a start at 20 s needs a running time of 40. Entries ending exactly there are
    // still selected.
    clock_.setRunningTime(static_cast<float>(lastEndMs_) / 1000.0f - clock_.startOffset());
    if (state_ == DemoState::Running) setPaused(true);
    refreshWhilePaused();
}

void Demo::run(WindowHandle window, std::uint32_t startMs) {
    if (state_ != DemoState::Loaded) return;
    state_ = DemoState::Running;
    window_ = window;
    if (music_) music_->setTimeMs(static_cast<std::int32_t>(startMs));
    // A start time given by the caller replaces the earliest scheduled one; zero keeps the
    // schedule's.
    if (static_cast<std::int32_t>(startMs) > 0) firstStartMs_ = startMs;
    clock_.reset(static_cast<float>(firstStartMs_) / 1000.0f);
    if (music_) music_->setTimeMs(static_cast<std::int32_t>(startMs));
    if (editor_) {
        // loadAll hid the cursor; an author needs it back.
        frameHost().showCursor(true);
        editor_->setup();
    }
    if (music_) music_->play();

    FrameFacts facts;
    // facts lives on this stack frame, so facts_ is cleared again after the loop.
    if (scriptFactsWanted()) facts_ = &facts;
    bool firstFrame = true;
    while (state_ != DemoState::Stopped) {
        if (!holdAtEnd_ && secondsToMs(clock_.now()) > lastEndMs_) break;
        // The clock ticks during a pause as well, without advancing the running time. Otherwise
        // the whole pause would arrive as one large delta on resuming.
        clock_.tick(state_ == DemoState::Running);
        if (editor_) editor_->clockTicked();
        // After the tick and before drawing, so an overshoot such as 60.007 s is set back to the
        // end before it shows.
        if (holdAtEnd_ && secondsToMs(clock_.now()) > lastEndMs_) holdAtTheEnd();
        pumpMessages();
        // A message may have shut the demo down, which frees the editor and the textures; the rest
        // of the pass must not run then.
        if (state_ != DemoState::Running && state_ != DemoState::Paused) continue;
        if (betweenFrames_) betweenFrames_->betweenFrames();
        const std::uint32_t nowMs = secondsToMs(clock_.now());
        const bool refresh = state_ == DemoState::Paused && refreshPending_;
        // Cleared before evaluating and drawing: a request made during the drawing stays for the
        // next frame, while one made by betweenFrames above is served in this one.
        refreshPending_ = false;
        if (state_ == DemoState::Running || refresh) evaluateControllers(controllerTimeAt(nowMs, refresh));
        drawFrame(nowMs, refresh);
        if (!facts_) continue;
        facts_->frameDrawn(clock_.now());
        if (firstFrame) {
            stateFact("frame loop started at %.3f s", static_cast<double>(clock_.now()));
            if (editor_) stateFact("editor ready at %.3f s", static_cast<double>(clock_.now()));
            firstFrame = false;
        }
    }
    facts_ = nullptr;
}

void Demo::setPaused(bool paused) {
    // Stopped is final: unpausing must not restart a loop whose layers and textures are gone.
    if (state_ == DemoState::Stopped) return;
    if (music_) music_->pause(paused);
    state_ = paused ? DemoState::Paused : DemoState::Running;
}

void Demo::shutdown() {
    if (music_) music_->stop();
    state_ = DemoState::Stopped;
    layers_.clear();
    schedule_.clear();
    // The slots pointed into the schedule just cleared and would dangle.
    slots_.fill(nullptr);
    editor_.reset();
    textures_.reset();
}

void Demo::followWindowSize() {
    int width = 0, height = 0;
    if (!frameHost().followWindowSize(width, height)) return;
    // All registered layers, not just the active ones, so that one starting later already fits the
    // new size.
    for (const LayerEntry& entry : layers_)
        if (entry.layer) entry.layer->resized(width, height);
    // A paused picture is drawn again at the new size.
    refreshWhilePaused();
}

// Can only shorten: from 60000, a limit of 30000 holds and a later 45000 changes nothing. Call it
// after scheduling, since scheduleLayer raises the end again.
void Demo::limitEndMs(std::uint32_t endMs) {
    if (endMs < lastEndMs_) lastEndMs_ = endMs;
}

LongParam Demo::windowProcedure(WindowHandle window, std::uint32_t message, WordParam wordParam,
                                LongParam longParam) {
    // A new size first: the editor and the layers see the new viewport.
    if (message == WM_SIZE) followWindowSize();
    const bool keptByEditor = forwardMessage(window, message, wordParam, longParam);
    // Only a released key can be kept from the code below; closing the window goes through even
    // when the editor kept the message.
    if (message == WM_KEYUP && keptByEditor) return 0;
    if (message == WM_CLOSE) {
        if (music_) music_->stop();
        shutdown();
        return defaultWindowProcedure(window, message, wordParam, longParam);
    }
    if (message == WM_KEYUP) {
        switch (wordParam) {
        case VK_ESCAPE:
            if (music_) music_->stop();
            shutdown();
            break;
        case VK_PAUSE:
            pauseKeyFlag_ = !pauseKeyFlag_;
            if (music_) music_->pause(pauseKeyFlag_);
            setPaused(pauseKeyFlag_);
            break;
        case VK_F11:
            frameHost().saveScreenshot();
            break;
        default:
            break;
        }
        return 0;
    }
    return defaultWindowProcedure(window, message, wordParam, longParam);
}

Demo& theDemo() {
    static Demo demo;
    return demo;
}

// A plain function, because a WindowProcedure has no parameter that could carry the Demo.
LongParam demoWindowProcedure(WindowHandle window, std::uint32_t message, WordParam wordParam,
                              LongParam longParam) {
    return theDemo().windowProcedure(window, message, wordParam, longParam);
}

}  // namespace kelm
