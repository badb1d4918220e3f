#pragma once
// Lines on standard error for a script that drives the program: that the
// dialog or the frame loop has started, that the editor is up, and after each
// frame its number, the demo time and the input taken before it was drawn.
// End-to-end tests wait on these facts instead of sleeping. They are written
// only when KELM_FACTS is set to anything but "0"; without it the frame loop
// holds no FrameFacts and pays one null test a frame.
//
//   fact: frame loop started at 27.000 s
//   fact: editor ready at 27.000 s
//   fact: frame 412 at 31.250 s after input 0x200@480,27 0x201@480,27 0x101:0x13
//
// Mouse messages show their position in client pixels, key messages their
// virtual key; the numbers are the window messages' own.
#include <cstdint>

#include "platform/messages.h"

namespace kelm {

bool scriptFactsWanted();

// "fact: " and the text as one line, when facts are wanted.
void stateFact(const char* format, ...) __attribute__((format(printf, 1, 2)));

class FrameFacts {
public:
    // Keeps a key or mouse message for the next frame's line; others pass.
    void noteMessage(const Message& message);
    // After a frame was presented: its line, with what input came before it.
    void frameDrawn(float demoSeconds);

private:
    static constexpr unsigned kInputCapacity = 64;
    Message input_[kInputCapacity];
    unsigned inputCount_ = 0;
    unsigned inputDropped_ = 0;
    std::uint64_t frame_ = 0;
};

}  // namespace kelm
