/*
 * Keeps a benchmark run in step with its runner through two FIFOs, one byte read from go before a
 * frame and one written to done after it. After a successful open, waitTurn and endTurn alternate.
 * The two descriptors are the whole state: when either call fails both are closed, and from then
 * on waitTurn returns false at once and endTurn does nothing.
 */
#include "app/benchmark_turns.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace kelm {

BenchmarkTurns::~BenchmarkTurns() { close(); }

bool BenchmarkTurns::open(const std::string& folder, std::string& error) {
    close();
    // A runner that is gone must end the turns, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string go = folder + "/go";
    const std::string done = folder + "/done";
    // Opening a FIFO for reading blocks until a writer appears, so if the runner opened done
    // first, each side would wait for the other.
    go_ = ::open(go.c_str(), O_RDONLY | O_CLOEXEC);
    if (go_ < 0) {
        error = "cannot open " + go + ": " + std::strerror(errno);
        return false;
    }
    done_ = ::open(done.c_str(), O_WRONLY | O_CLOEXEC);
    if (done_ < 0) {
        error = "cannot open " + done + ": " + std::strerror(errno);
        close();
        return false;
    }
    return true;
}

bool BenchmarkTurns::waitTurn() {
    if (go_ < 0) return false;
    char byte = 0;
    ssize_t n;
    do {
        n = ::read(go_, &byte, 1);
    } while (n < 0 && errno == EINTR);
    // A result of 0 is end of file: no process holds the writing end any more.
    if (n == 1) return true;
    close();  // the runner has gone: run freely from here on
    return false;
}

void BenchmarkTurns::endTurn() {
    if (done_ < 0) return;
    const char byte = 1;
    ssize_t n;
    do {
        n = ::write(done_, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1) close();
}

void BenchmarkTurns::close() {
    if (go_ >= 0) ::close(go_);
    if (done_ >= 0) ::close(done_);
    go_ = -1;
    done_ = -1;
}

}  // namespace kelm
