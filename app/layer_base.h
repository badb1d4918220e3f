#pragma once
// The layer interface: every visual effect of the demo, and the times a layer
// receives each frame.
#include <cstdint>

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

class Layer_Base {
public:
    virtual ~Layer_Base() = default;
    virtual bool load(TextureManager& textures, ControllerSet& controllers) = 0;
    virtual void update(const FrameTime& frameTime) = 0;
    virtual void draw() = 0;
    virtual void onMessage(std::uint32_t message, WordParam wordParam, LongParam longParam) {
        (void)message;
        (void)wordParam;
        (void)longParam;
    }
    virtual void release() = 0;
};

}  // namespace kelm
