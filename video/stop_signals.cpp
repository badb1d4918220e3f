/*
 * Keeps the last stop signal in a process-wide flag that received() polls. The saved handlers are
 * process-wide as well, so only one of these objects may live at a time.
 */
#include "video/stop_signals.h"

#include <csignal>

namespace kelm {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t receivedSignal = 0;
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];

// Runs in signal context, where little is allowed; storing a volatile sig_atomic_t is.
void note(int signal) { receivedSignal = signal; }

}  // namespace

StopSignals::StopSignals() {
    receivedSignal = 0;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    // The handler goes after the first signal: a second one ends the program.
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &action, &previous[i]);
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

int StopSignals::received() { return receivedSignal; }

}  // namespace kelm
