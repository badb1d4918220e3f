#pragma once
// The message queue of the demo window. SDL events are translated into
// messages with the Windows numbering; tests and tools post messages directly.
#include "platform/messages.h"

union SDL_Event;

namespace kelm {

// A message without a time is stamped with the tick count as it is posted.
void postMessage(const Message& message);

// Drains pending SDL events into the queue, then removes the oldest message.
// False when the queue is empty.
bool peekMessage(Message& out);

// Translates one SDL event into zero or more messages appended to the queue,
// and keeps the key state up to date.
void translateSdlEvent(const SDL_Event& event);

void clearMessageQueue();

// Milliseconds since the program started (SDL's tick count): the time base
// of the messages.
std::uint32_t tickCount();
// The time of the message that peekMessage removed last: when its event
// happened, which may be well before it is handled in a slow frame.
std::uint32_t messageTime();

// Set by defaultWindowProcedure on WM_CLOSE.
bool windowWasClosed();
void resetWindowClosed();

}  // namespace kelm
