/*
 * Sends program messages to standard error, to a listener, or to both. All texts end in emit:
 * debug text passes the verbose flag as its standard-error switch, warnings pass true, and the
 * listener gets either kind. The flag and the listener are shared by the whole process.
 */
#include "platform/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelm {

namespace {
std::function<void(const char*)>& listener() {
    static std::function<void(const char*)> l;
    return l;
}

// The environment is read once, at the first call: unset, empty and "0" mean off, while "00" means
// on. A later setVerboseOutput overwrites the result.
bool& verboseFlag() {
    static bool verbose = [] {
        const char* v = std::getenv("KELM_VERBOSE");
        return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
    }();
    return verbose;
}

void emit(const char* text, bool toStandardError) {
    if (!text) return;
    if (toStandardError) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
    if (listener()) listener()(text);
}

void emitFormatted(bool toStandardError, const char* format, va_list args) {
    char buffer[2048];
    // Text longer than 2047 characters is cut here; the buffer still ends in a zero.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    emit(buffer, toStandardError);
}
}  // namespace

void debugOutput(const char* text) { emit(text, verboseFlag()); }

void debugOutput(const std::string& text) { debugOutput(text.c_str()); }

void debugPrintf(const char* format, ...) {
    if (!verboseFlag() && !listener()) return;
    va_list args;
    va_start(args, format);
    emitFormatted(verboseFlag(), format, args);
    va_end(args);
}

void warningOutput(const char* text) { emit(text, true); }

void warningOutput(const std::string& text) { warningOutput(text.c_str()); }

void warningPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emitFormatted(true, format, args);
    va_end(args);
}

void setVerboseOutput(bool verbose) { verboseFlag() = verbose; }

bool verboseOutput() { return verboseFlag(); }

void setDebugOutputListener(std::function<void(const char*)> l) { listener() = std::move(l); }

}  // namespace kelm
