#pragma once
// What the run is doing, in a few words ("loading the layers"), for the line
// that says why it ended when it cannot go on: memory ran out, or the
// program (or a driver inside it) crashed. A crash is named on standard
// error ("kelm: SIGSEGV while creating the OpenGL context") and then ends
// the program as it would have without the note.
namespace kelm {

// `activity` is a string literal: it must outlive the run.
void setRunActivity(const char* activity);
const char* runActivity();

// Installs the note for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, unless a
// sanitizer watches them already.
void installCrashNote();

}  // namespace kelm
