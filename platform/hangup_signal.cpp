/*
 * Records a hang-up signal in an atomic flag, which the program collects through takeHangup
 * outside the handler.
 */
#include "platform/hangup_signal.h"

#include <signal.h>

#include <atomic>

namespace kelm {

namespace {
std::atomic<bool> g_hangup{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void onHangup(int) { g_hangup.store(true, std::memory_order_relaxed); }
}  // namespace

void installHangupHandler() {
    // Started under nohup: the hang-up stays ignored.
    struct sigaction current {};
    if (::sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onHangup;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &action, nullptr);
}

// The plain load spares the exchange while nothing is pending. The exchange clears the flag, so
// several signals before one call count as one.
bool takeHangup() {
    return g_hangup.load(std::memory_order_relaxed) && g_hangup.exchange(false, std::memory_order_relaxed);
}

}  // namespace kelm
