#pragma once
// The layer interface: every visual effect of the demo, and the times a layer
// receives each frame.
#include <cstdint>
#include <tuple>

#include "platform/messages.h"

namespace kelm {

class TextureManager;
class ControllerSet;

struct FrameTime {
    float time = 0.0f;
    float frameDelta = 0.0f;
    float duration = 0.0f;
    float timeToEnd = 0.0f;
    float startTime = 0.0f;
    bool justStarted = false;
    bool aboutToEnd = false;
};

// What a layer's draw does to the target bound when it starts (for leaving out
// drawing that a later layer of the same frame overwrites, Demo::drawFrame).
enum class TargetUse : std::uint8_t {
    None = 0,
    Colour = 1,          // its colour only: no depth writes
    ColourAndDepth = 2,  // its colour and depth
    Beyond = 3,          // more than that target: other targets, or state kept across frames
};

class Layer_Base {
public:
    virtual ~Layer_Base() = default;
    virtual bool load(TextureManager& textures, ControllerSet& controllers) = 0;
    // A frame is a function of its time: whatever a draw goes by is worked out
    // here from this frame's record, never left by the frames before, so that
    // a run that starts or seeks into an entry, a capture at any rate and a
    // paused picture drawn again all show what playback shows. A layer that
    // must keep something from frame to frame says so at its update.
    virtual void update(const FrameTime& frameTime) = 0;
    virtual void draw() = 0;
    virtual void onMessage(std::uint32_t message, WordParam wordParam, LongParam longParam) {
        (void)message;
        (void)wordParam;
        (void)longParam;
    }
    virtual void release() = 0;
    // Once in the loading phase, at the start of a schedule entry: draws as the
    // entry's first frame would, so that whatever the driver does on a first
    // use (compiling shader variants, laying out textures and targets) is done
    // before the music plays, then puts back every state the drawing changed,
    // the layer's own and any it shares. The base draws nothing.
    virtual void warmUp(const FrameTime& frameTime) { (void)frameTime; }

    // What this draw overwrites wholly without reading it first (a clear, an
    // opaque full-screen quad); None by default.
    virtual TargetUse overwrites() const { return TargetUse::None; }
    // What this draw leaves behind; Beyond by default, which keeps it drawn.
    virtual TargetUse leaves() const { return TargetUse::Beyond; }
    // Instead of draw when a later layer overwrites all that draw would leave:
    // advances whatever draw advances for others (the shared random sequence,
    // lights that a later scene may keep).
    virtual void drawHidden() {}
    // Whether this layer's drawing in the frame covers the window's whole
    // viewport with an opaque picture before anything else is drawn on the
    // window (the post-processing's closing phase): the frame's clear then
    // leaves the viewport to it.
    virtual bool paintsWindowViewport() const { return false; }
    // The window's drawable took a new size (a windowed run whose window was
    // resized): what the layer made for the old size it makes again. Between
    // frames; the new viewport is set.
    virtual void resized(int width, int height) {
        (void)width;
        (void)height;
    }
};

// A warm-up made of the layer's own update and draw, with `kept` (the state
// they change) put back afterwards.
template <class Layer, class... Kept>
void warmUpKeeping(Layer& layer, const FrameTime& frameTime, Kept&... kept) {
    const std::tuple<Kept...> saved{kept...};
    layer.update(frameTime);
    layer.draw();
    std::tie(kept...) = saved;
}

}  // namespace kelm
