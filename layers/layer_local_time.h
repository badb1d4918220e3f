#pragma once
// The update shared by the small effect layers: they keep only their local
// time (time since their start) and the frame's delta.
#include "app/layer_base.h"

namespace kelm {

class Layer_LocalTime : public Layer_Base {
public:
    void update(const FrameTime& frameTime) override {
        localTime_ = frameTime.time - frameTime.startTime;
        frameDelta_ = frameTime.frameDelta;
    }
    void release() override {}
    void warmUp(const FrameTime& frameTime) override { warmUpKeeping(*this, frameTime, localTime_, frameDelta_); }

    float localTime() const { return localTime_; }
    float frameDelta() const { return frameDelta_; }

protected:
    float localTime_ = 0.0f;
    float frameDelta_ = 0.0f;
};

}  // namespace kelm
