#pragma once
// While one of these lives, SIGINT, SIGTERM and SIGHUP are noted instead of
// ending the program, so a long job can stop cleanly and remove what it left
// half done. A second signal ends the program as usual; the earlier handlers
// come back when it goes.
namespace kelm {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that arrived, or 0.
    static int received();
};

}  // namespace kelm
