#pragma once
// The end of the loading phase: every schedule entry's layer draws once as at
// its entry's first frame (Layer_Base::warmUp), so that no section change
// waits on a driver's first use of a shader, texture or target. Nothing is
// presented, and no layer, controller or shared state changes.
#include <cstdint>

namespace kelm {

class Demo;

// In slot order, as a frame draws (the post-processor's first entry binds the
// picture every other layer draws into, its second processes it); each entry
// once: at startMs, the run's first frame, if it is active then, else at its
// own start. Leaves the window's back buffer cleared. Does nothing unless the
// demo is Loaded.
void warmUpLayers(Demo& demo, std::uint32_t startMs);

}  // namespace kelm
