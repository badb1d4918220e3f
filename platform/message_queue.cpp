/*
 * Turns SDL events and directly posted messages into one first-in, first-out stream. Each call to
 * peekMessage pulls the pending SDL events through translateSdlEvent, adds WM_QUIT if a stop was
 * requested, and then takes out the oldest entry. Button bits and pointer position are remembered
 * between events, because a wheel message carries both and takes them from earlier mouse events.
 * The ring and this mouse state are plain globals without a lock, so the calls belong on one
 * thread.
 */
#include "platform/message_queue.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstddef>

#include "platform/event_time.h"
#include "platform/run_signals.h"
#include "platform/key_codes.h"
#include "platform/key_state.h"

namespace kelm {

namespace {

// A fixed ring, so posting never allocates; like the system queue it refuses
// messages once full rather than growing without bound.
constexpr std::size_t kQueueCapacity = 4096;

// The oldest message sits at `head` and the rest follow, wrapping at the end: with head 4095 and
// size 2 the slots in use are 4095 and 0. Slots outside that range hold stale messages.
struct Queue {
    std::array<Message, kQueueCapacity> items{};
    std::size_t head = 0;
    std::size_t size = 0;
};
Queue g_queue;
std::uint32_t g_lastMessageTime = 0;

// Mouse state the messages carry along.
WordParam g_buttons = 0;
int g_mouseX = 0;
int g_mouseY = 0;

constexpr int kWheelDelta = 120;

// Shift and Control are read when the event is translated, not when it happened. Without SDL's
// video subsystem both count as up, so events can be translated with no window.
WordParam modifierBits() {
    WordParam bits = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const SDL_Keymod mods = SDL_GetModState();
        if (mods & KMOD_SHIFT) bits |= MK_SHIFT;
        if (mods & KMOD_CTRL) bits |= MK_CONTROL;
    }
    return bits;
}

WordParam buttonBit(std::uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return MK_LBUTTON;
    case SDL_BUTTON_RIGHT: return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
    default: return 0;
    }
}

// 0 stands for a button that has no message; the caller then drops the event before it touches the
// mouse state.
std::uint32_t buttonMessage(std::uint8_t button, bool down) {
    switch (button) {
    case SDL_BUTTON_LEFT: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

// The long parameter of key messages: repeat count 1, the scan code in bits
// 16 to 23, the previous key state in bit 30 and the transition in bit 31.
LongParam keyLongParam(const SDL_KeyboardEvent& key, bool down) {
    // With scan code 4, a first press gives 0x00040001, an automatic repeat 0x40040001 and a
    // release 0xC0040001.
    std::uint32_t bits = 1u;
    bits |= (static_cast<std::uint32_t>(key.keysym.scancode) & 0xFFu) << 16;
    if (!down || key.repeat) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    return static_cast<LongParam>(bits);
}

// Events keep the time SDL gave them.
void enqueue(const Message& message) {
    // When the ring is full the new message is dropped; those already waiting stay in order.
    if (g_queue.size == kQueueCapacity) return;
    g_queue.items[(g_queue.head + g_queue.size) % kQueueCapacity] = message;
    ++g_queue.size;
}

Message at(std::uint32_t time, std::uint32_t message, WordParam wordParam, LongParam longParam) {
    return Message{message, wordParam, longParam, time};
}

}  // namespace

void postMessage(const Message& message) {
    Message stamped = message;
    // Time 0 means "not set". Translated events go straight to enqueue, so theirs is never
    // replaced here.
    if (stamped.time == 0) stamped.time = tickCount();
    enqueue(stamped);
}

bool peekMessage(Message& out) {
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        requestWindowSystemEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) translateSdlEvent(event);
    }
    // Comes after the SDL events, so input that arrived before the stop is still handed out first.
    // The time is left at 0 for postMessage to fill in.
    if (takeStopRequest()) postMessage({WM_QUIT, 0, 0});
    if (g_queue.size == 0) return false;
    out = g_queue.items[g_queue.head];
    g_lastMessageTime = out.time;
    g_queue.head = (g_queue.head + 1) % kQueueCapacity;
    --g_queue.size;
    return true;
}

void translateSdlEvent(const SDL_Event& event) {
    const std::uint32_t time = event.common.timestamp;
    switch (event.type) {
    case SDL_SYSWMEVENT:
        noteWindowSystemEvent(event);
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        const std::uint32_t pressed = keyEventTicks(event);
        const int vk = virtualKeyFromSdl(event.key.keysym.sym);
        // A key without a virtual key code changes neither the key state nor the queue.
        if (vk == 0) return;
        noteKeyTransition(vk, down);
        enqueue(at(pressed, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WordParam>(vk), keyLongParam(event.key, down)));
        return;
    }
    case SDL_TEXTINPUT: {
        // Plain ASCII only: the demo's handlers never look at anything else.
        const unsigned char c = static_cast<unsigned char>(event.text.text[0]);
        // SDL delivers UTF-8, so an accented letter fails on its first byte (0x7F or above), and a
        // text of several characters fails on the second.
        if (c >= 32 && c < 127 && event.text.text[1] == '\0') enqueue(at(time, WM_CHAR, c, 1));
        return;
    }
    case SDL_MOUSEMOTION:
        g_mouseX = event.motion.x;
        g_mouseY = event.motion.y;
        // Rebuilt from SDL's own state at each motion, which also corrects the bits if a press or
        // release was missed.
        g_buttons = 0;
        if (event.motion.state & SDL_BUTTON_LMASK) g_buttons |= MK_LBUTTON;
        if (event.motion.state & SDL_BUTTON_RMASK) g_buttons |= MK_RBUTTON;
        if (event.motion.state & SDL_BUTTON_MMASK) g_buttons |= MK_MBUTTON;
        enqueue(at(time, WM_MOUSEMOVE, g_buttons | modifierBits(), packMousePosition(g_mouseX, g_mouseY)));
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        const std::uint32_t message = buttonMessage(event.button.button, down);
        if (message == 0) return;
        g_mouseX = event.button.x;
        g_mouseY = event.button.y;
        // The word parameter holds the buttons down after this event.
        if (down) g_buttons |= buttonBit(event.button.button);
        else g_buttons &= ~buttonBit(event.button.button);
        enqueue(at(time, message, g_buttons | modifierBits(), packMousePosition(g_mouseX, g_mouseY)));
        return;
    }
    case SDL_MOUSEWHEEL: {
        int notches = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) return;
        // Delta in the high word as a signed 16-bit value, key bits in the low
        // word; the position is the last one the pointer reported.
        const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * kWheelDelta));
        // One notch back is -120, or 0xFF88, so the word becomes 0xFF880000 plus the key bits. The
        // mask keeps those bits out of the delta.
        const WordParam word = (static_cast<WordParam>(delta) << 16) | ((g_buttons | modifierBits()) & 0xFFFF);
        enqueue(at(time, WM_MOUSEWHEEL, word, packMousePosition(g_mouseX, g_mouseY)));
        return;
    }
    case SDL_WINDOWEVENT:
        // Closing is only queued here; the closed flag is set when the message reaches
        // defaultWindowProcedure.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) enqueue(at(time, WM_CLOSE, 0, 0));
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            enqueue(at(time, WM_SIZE, 0, packMousePosition(event.window.data1, event.window.data2)));
        return;
    case SDL_QUIT:
        enqueue(at(time, WM_QUIT, 0, 0));
        return;
    default:
        return;
    }
}

// The old messages need no erasing, since size 0 puts them out of reach. The last pointer position
// is kept.
void clearMessageQueue() {
    g_queue.head = 0;
    g_queue.size = 0;
    g_buttons = 0;
    g_lastMessageTime = 0;
}

std::uint32_t tickCount() { return SDL_GetTicks(); }

std::uint32_t messageTime() { return g_lastMessageTime; }

}  // namespace kelm
