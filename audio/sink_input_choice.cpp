/*
 * Reduces a server's stream list to one entry, called once per entry.
 */
#include "audio/sink_input_choice.h"

namespace kelm {

void considerSinkInput(SinkInputChoice& choice, const SinkInputFacts& input, std::string_view ourProcessId) {
    if (input.corked || input.processId == nullptr || ourProcessId != input.processId) return;
    // Equal indexes pass, so the later of two replaces the earlier.
    if (choice.found && input.index < choice.index) return;
    choice.found = true;
    choice.index = input.index;
    choice.heldSeconds = input.heldSeconds;
}

}  // namespace kelm
