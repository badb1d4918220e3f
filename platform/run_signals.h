#pragma once
// SIGINT (Ctrl+C), SIGTERM and SIGHUP (the terminal closed) end a run the way
// closing the window does: as a quit message, so that the demo shuts down in
// order, the editor keeps its unsaved edits and every mode says how far it
// got. The handler only notes the signal; the message pump turns it into
// WM_QUIT, and the end of the run names it and ends with status 1. A second
// signal ends the program at once, as it would without the handler. A
// hang-up that is ignored (nohup) stays ignored.
namespace kelm {

void installStopSignalHandlers();

// True once after each stop signal: the pump's question.
bool takeStopRequest();

// The first stop signal of the run (SIGINT, SIGTERM or SIGHUP), or 0.
int stopSignal();

// "SIGINT", "SIGTERM", "SIGHUP", or "a signal".
const char* stopSignalName(int signal);

// Forgets the signal noted (tests).
void clearStopSignal();

}  // namespace kelm
