#pragma once
// The F10 overlay: records the last frame delta into the demo's ring of samples
// and draws its graph over the picture; the frame rate goes to the window title.
namespace kelm {

class Demo;

void drawFrameStatistics(Demo& demo);

}  // namespace kelm
