#include "platform/run_activity.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace kelm {

namespace {

std::atomic<const char*> g_activity{"starting"};

void writeAll(const char* text) {
    std::size_t left = ::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Only what a signal handler may call: write, then the signal again with its
// default action, which ends the program with it (a core dump where asked).
void noteCrash(int signal) {
    const char* name = signal == SIGSEGV   ? "SIGSEGV"
                       : signal == SIGBUS  ? "SIGBUS"
                       : signal == SIGILL  ? "SIGILL"
                       : signal == SIGFPE  ? "SIGFPE"
                                           : "SIGABRT";
    writeAll("kelm: ");
    writeAll(name);
    writeAll(" while ");
    writeAll(g_activity.load(std::memory_order_relaxed));
    writeAll(signal == SIGABRT ? "; the program ended\n" : "; the program crashed (out of memory, or a fault)\n");
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void setRunActivity(const char* activity) { g_activity.store(activity, std::memory_order_relaxed); }

const char* runActivity() { return g_activity.load(std::memory_order_relaxed); }

void installCrashNote() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    return;
#endif
#endif
    struct sigaction action {};
    action.sa_handler = noteCrash;
    sigemptyset(&action.sa_mask);
    // The handler goes with the first signal; a crash inside it ends the program.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace kelm
