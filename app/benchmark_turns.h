#pragma once
// Two benchmark runs that take turns frame by frame, so that whatever else the
// machine does falls on both alike (bench/ab_frames.py starts the two). Before
// each measured frame a run reads one byte from DIR/go; after it, it writes one
// byte to DIR/done. The runner opens both FIFOs in that order too.
#include <string>

namespace kelm {

class BenchmarkTurns {
public:
    BenchmarkTurns() = default;
    ~BenchmarkTurns();
    BenchmarkTurns(const BenchmarkTurns&) = delete;
    BenchmarkTurns& operator=(const BenchmarkTurns&) = delete;

    // Opens DIR/go and DIR/done; blocks until the runner has opened them as well.
    bool open(const std::string& folder, std::string& error);
    bool active() const { return go_ >= 0; }
    // Waits for this run's turn; false (and no more turns) once the runner has gone.
    bool waitTurn();
    void endTurn();

private:
    void close();
    int go_ = -1;
    int done_ = -1;
};

}  // namespace kelm
