#pragma once
// The start-up and shut-down sequence, and the command line around it.
namespace kelm {

class Demo;

// Creates every layer, registers and schedules it (the demo composition).
using CompositionFunction = void (*)(Demo& demo, int width, int height);

int programMain(int argc, char** argv, CompositionFunction composition);

// `kelm -editor --clean-leftovers`: the editor's clean-up of what earlier runs
// left in editor/, run under the run folder's lock; returns the status.
using LeftoverCleaner = int (*)();
void setEditorLeftoverCleaner(LeftoverCleaner cleaner);

}  // namespace kelm
