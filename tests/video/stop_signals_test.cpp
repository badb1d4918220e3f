/*
 * Raises each stop signal for real to show that a StopSignals object notes it without calling the
 * earlier handler, and gives that handler back when destroyed.
 */
#include "video/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kelm {
namespace {

// The kind of variable a signal handler may write to.
volatile std::sig_atomic_t earlierHandlerCalls = 0;
void earlierHandler(int) { earlierHandlerCalls = earlierHandlerCalls + 1; }

TEST(StopSignals, NotesEachStopSignalInsteadOfEndingAndPutsTheEarlierHandlerBack) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        earlierHandlerCalls = 0;
        void (*before)(int) = std::signal(signal, earlierHandler);
        {
            StopSignals stops;
            // From the second signal on, this also shows that a new object forgets the one before.
            EXPECT_EQ(StopSignals::received(), 0);
            ASSERT_EQ(std::raise(signal), 0);
            // Still running: the signal was only noted.
            EXPECT_EQ(StopSignals::received(), signal);
            EXPECT_EQ(earlierHandlerCalls, 0);
        }
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(earlierHandlerCalls, 1);
        std::signal(signal, before);
    }
}

}  // namespace
}  // namespace kelm
