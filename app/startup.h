#pragma once
// The start-up and shut-down sequence, and the command line around it.
#include "app/demo.h"

namespace kelm {

// Creates every layer, registers and schedules it (the demo composition).
using CompositionFunction = void (*)(Demo& demo, int width, int height);

// `kelm -editor --clean-leftovers`: the editor's clean-up of what earlier runs
// left in editor/, run under the run folder's lock; returns the status.
using LeftoverCleaner = int (*)();

// What the program is made of above app/: the layers, and the editor with its
// clean-up (either may be null: no editor, nothing to clean).
struct ProgramParts {
    CompositionFunction composition = nullptr;
    EditorFactory editor = nullptr;
    LeftoverCleaner leftoverCleaner = nullptr;
};

int programMain(int argc, char** argv, const ProgramParts& parts);

}  // namespace kelm
