#include "platform/debug_output.h"

#include <cstdarg>
#include <cstdio>

namespace kelm {

namespace {
std::function<void(const char*)>& listener() {
    static std::function<void(const char*)> l;
    return l;
}
}  // namespace

void debugOutput(const char* text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
    if (listener()) listener()(text);
}

void debugOutput(const std::string& text) { debugOutput(text.c_str()); }

void debugPrintf(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    debugOutput(buffer);
}

void setDebugOutputListener(std::function<void(const char*)> l) { listener() = std::move(l); }

}  // namespace kelm
