#pragma once
// The F10 overlay: records the last frame delta into the demo's ring of samples
// and draws the statistics over the picture.
namespace kelm {

class Demo;

void drawFrameStatistics(Demo& demo);

}  // namespace kelm
