#pragma once
// The message queue of the demo window. SDL events are translated into
// messages with the Windows numbering; tests and tools post messages directly.
#include "platform/messages.h"

union SDL_Event;

namespace kelm {

void postMessage(const Message& message);

// Drains pending SDL events into the queue, then removes the oldest message.
// False when the queue is empty.
bool peekMessage(Message& out);

// Translates one SDL event into zero or more messages appended to the queue,
// and keeps the key state up to date.
void translateSdlEvent(const SDL_Event& event);

void clearMessageQueue();

// Set by defaultWindowProcedure on WM_CLOSE.
bool windowWasClosed();
void resetWindowClosed();

}  // namespace kelm
