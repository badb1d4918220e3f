#pragma once
// Work the frame loop does between two frames, after the window's messages
// and before the controllers are evaluated and the layers drawn: what an
// author changed on disk is taken there (the data reloader).
namespace kelm {

class BetweenFrames {
public:
    virtual ~BetweenFrames() = default;
    virtual void betweenFrames() = 0;
};

}  // namespace kelm
