#include "audio/sound_library_messages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/debug_output.h"

namespace kelm {

namespace {
// The shape of alsa-lib's snd_lib_error_handler_t.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler handler);

// The line alsa-lib would have written, on the debug output.
void toDebugOutput(const char* file, int line, const char* function, int err, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    debugPrintf("ALSA lib %s:%d:(%s) %s%s%s\n", file ? file : "?", line, function ? function : "?", message,
                err != 0 ? ": " : "", err != 0 ? std::strerror(err < 0 ? -err : err) : "");
}
}  // namespace

void routeSoundLibraryMessages() {
    static bool done = false;
    if (done) return;
    done = true;
    // The same library SDL loads for its ALSA back end; left loaded, so the
    // handler stays in place when SDL opens and closes it.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    const auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set) set(&toDebugOutput);
}

}  // namespace kelm
