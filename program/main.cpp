// The program's entry point: the start-up sequence with the demo's composition.
#include "app/demo.h"
#include "app/startup.h"
#include "editor/editor.h"
#include "editor/editor_leftovers.h"
#include "layers/composition.h"

int main(int argc, char** argv) {
    return kelm::programMain(
        argc, argv,
        {.composition = kelm::composeDemo, .editor = kelm::makeEditor, .leftoverCleaner = kelm::cleanEditorLeftovers});
}
