// The program's entry point: the start-up sequence with the demo's composition.
#include "app/demo.h"
#include "app/startup.h"
#include "editor/editor.h"
#include "editor/editor_leftovers.h"
#include "layers/composition.h"

int main(int argc, char** argv) {
    kelm::Demo::setEditorFactory(&kelm::makeEditor);
    kelm::setEditorLeftoverCleaner(&kelm::cleanEditorLeftovers);
    return kelm::programMain(argc, argv, kelm::composeDemo);
}
