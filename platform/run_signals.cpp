/*
 * Passes stop signals from the handler to ordinary code through two atomics. One keeps the number
 * of the first signal for the end of the run, the other is a request that the pump consumes, so
 * taking the request does not lose the signal's name.
 */
#include "platform/run_signals.h"

#include <signal.h>

#include <atomic>

namespace kelm {

namespace {

std::atomic<int> g_signal{0};
std::atomic<bool> g_request{false};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free flags");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs lock-free flags");

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onStop(int signal) {
    int none = 0;
    // The exchange succeeds only while the number is still 0, so a later signal cannot replace the
    // first.
    g_signal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
    g_request.store(true, std::memory_order_relaxed);
}

}  // namespace

void installStopSignalHandlers() {
    for (const int signal : kStopSignals) {
        struct sigaction current {};
        // Started under nohup: the hang-up stays ignored.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onStop;
        sigemptyset(&action.sa_mask);
        // The handler goes with the first signal: a second one ends the program.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

bool takeStopRequest() {
    // The plain load spares the usual empty poll a write; the exchange then reads and clears in
    // one step.
    return g_request.load(std::memory_order_relaxed) && g_request.exchange(false, std::memory_order_relaxed);
}

int stopSignal() { return g_signal.load(std::memory_order_relaxed); }

const char* stopSignalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

// This does not put back a handler that SA_RESETHAND removed; that takes another
// installStopSignalHandlers().
void clearStopSignal() {
    g_signal.store(0, std::memory_order_relaxed);
    g_request.store(false, std::memory_order_relaxed);
}

}  // namespace kelm
