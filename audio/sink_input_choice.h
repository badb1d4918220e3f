#pragma once
// Which of the sound server's playback streams (its sink inputs) is this
// program's music. The server lists every client's; ours carry our process
// id, and when the device is opened anew an old stream of ours may linger
// beside the new one: the newest of ours that plays (not corked) is the one.
#include <cstdint>
#include <string_view>

namespace kelm {

struct SinkInputFacts {
    std::uint32_t index = 0;           // the server numbers its inputs in the order they came
    const char* processId = nullptr;   // the client's application.process.id, if it gave one
    bool corked = false;               // paused: not the one playing
    double heldSeconds = 0.0;          // what it holds ahead of the listener (buffer and sink)
};

struct SinkInputChoice {
    bool found = false;
    std::uint32_t index = 0;
    double heldSeconds = 0.0;
};

// One step over the list, in any order: keeps `choice` or takes `input`.
void considerSinkInput(SinkInputChoice& choice, const SinkInputFacts& input, std::string_view ourProcessId);

}  // namespace kelm
