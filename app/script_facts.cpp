/*
 * Writes one-line facts to standard error. FrameFacts gathers input between frames, and frameDrawn
 * prints it and empties the store, so each message is reported with one frame only.
 */
#include "app/script_facts.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelm {

namespace {
bool isInput(std::uint32_t message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL);
}

void writeLine(const char* text) {
    std::fprintf(stderr, "fact: %s\n", text);
    std::fflush(stderr);
}
}  // namespace

bool scriptFactsWanted() {
    // Read once, at the first call; a later change to the environment has no effect. An empty
    // value counts as unset.
    static const bool wanted = [] {
        const char* v = std::getenv("KELM_FACTS");
        return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
    }();
    return wanted;
}

void stateFact(const char* format, ...) {
    if (!scriptFactsWanted()) return;
    // Longer text is cut to 511 characters.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    writeLine(text);
}

void FrameFacts::noteMessage(const Message& message) {
    if (!isInput(message.message)) return;
    // The earliest messages are kept and the rest only counted: 70 in one frame give 64 entries
    // and "and 6 more".
    if (inputCount_ == kInputCapacity) {
        ++inputDropped_;
        return;
    }
    input_[inputCount_++] = message;
}

void FrameFacts::frameDrawn(float demoSeconds) {
    // Room for every kept message at its longest ("0x20a@-32768,-32768 ").
    char text[96 + kInputCapacity * 24];
    // snprintf returns the length it needed, not what it wrote, so used is a valid offset only
    // while the buffer holds the whole line; a longer entry format needs a larger buffer. The
    // first frame is number 1.
    int used = std::snprintf(text, sizeof text, "frame %llu at %.3f s", static_cast<unsigned long long>(++frame_),
                             static_cast<double>(demoSeconds));
    if (inputCount_ > 0) used += std::snprintf(text + used, sizeof text - used, " after input");
    for (unsigned i = 0; i < inputCount_; ++i) {
        const Message& m = input_[i];
        if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
            used += std::snprintf(text + used, sizeof text - used, " 0x%x:0x%x", m.message,
                                  static_cast<unsigned>(m.wordParam));
        else
            used += std::snprintf(text + used, sizeof text - used, " 0x%x@%d,%d", m.message, mouseX(m.longParam),
                                  mouseY(m.longParam));
    }
    if (inputDropped_ > 0) std::snprintf(text + used, sizeof text - used, " and %u more", inputDropped_);
    writeLine(text);
    inputCount_ = 0;
    inputDropped_ = 0;
}

}  // namespace kelm
