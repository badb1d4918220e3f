#pragma once
// SIGHUP (the terminal closed) ends the run the way SIGINT and SIGTERM do under
// SDL: as a quit message, so that the demo shuts down in order and the editor
// keeps its unsaved edits. The handler only sets a flag; the message pump
// turns it into WM_QUIT. A hang-up that is ignored (nohup) stays ignored.
namespace kelm {

void installHangupHandler();

// True once after each SIGHUP.
bool takeHangup();

}  // namespace kelm
