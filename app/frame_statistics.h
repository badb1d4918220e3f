#pragma once
// The F10 overlay: records the last frame delta into the demo's ring of samples
// and draws the statistics over the picture.
namespace kelm {

class Demo;

void drawFrameStatistics(Demo& demo);

// Makes the overlay's font for the current GL context, so that the first F10
// frame neither allocates nor reads font files. Called once the window is open.
void prepareFrameStatistics();

}  // namespace kelm
