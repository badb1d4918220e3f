// The program's entry point: the start-up sequence with the demo's composition.
#include "app/startup.h"
#include "layers/composition.h"

int main(int argc, char** argv) { return kelm::programMain(argc, argv, kelm::composeDemo); }
