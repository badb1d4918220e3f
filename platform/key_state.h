#pragma once
// Asynchronous key state: non-zero while a key is down, or when it was pressed
// since the last query. Fed by the event translation (and by tests).

namespace kelm {

short asyncKeyState(int virtualKey);

// Records a key transition; the message pump calls this for every key event.
void noteKeyTransition(int virtualKey, bool down);

// Forgets every key (tests).
void resetKeyState();

}  // namespace kelm
