#pragma once
// The demo's score: creates every layer, registers it and schedules it.
namespace kelm {

class Demo;

void composeDemo(Demo& demo, int width, int height);

}  // namespace kelm
