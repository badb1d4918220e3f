/*
 * Checks how X server key times become SDL ticks and reach the key messages. The first test gives
 * the conversion fixed clock readings; the second sends a window-system event and then SDL key
 * events through the translator and reads the queued messages. The queue and key state outlive a
 * test, so the second test clears them before and after.
 */
#include "platform/event_time.h"

// gtest before the X11 headers, whose macros (None) clash with its names.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <ctime>

#include "platform/key_codes.h"
#include "platform/key_state.h"
#include "platform/message_queue.h"

namespace kelm {
namespace {

TEST(EventTime, ServerTimesMapOntoTheTickCount) {
    struct Case {
        const char* what;
        std::uint32_t serverMs, nowTicks;
        std::uint64_t monotonicMs;
        std::uint32_t ticks;
    };
    // The age is the low 32 bits of the monotonic clock minus the server time. In the wrap case
    // 0x10 - 0xFFFFFF00 wraps to 0x110, so 272 ms come off 7000. An age of 10000 is accepted and
    // 10001 is not. A time 60 ms ahead wraps to a huge age and also yields the fallback 12345.
    const Case cases[] = {
        {"a press 150 ms ago", 2639390, 5000, 2639540, 4850},
        {"just now", 2639540, 5000, 2639540, 5000},
        {"across the wrap of the 32-bit times", 0xFFFFFF00u, 7000, 0x100000010ull, 7000 - 0x110},
        {"ten seconds ago, the oldest taken", 1000, 20000, 11000, 10000},
        {"older: another clock, SDL's stamp", 999, 20000, 11000, 12345},
        {"in the future: another clock", 2639600, 5000, 2639540, 12345},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serverTimeToTicks(c.serverMs, c.nowTicks, c.monotonicMs, 12345), c.ticks) << c.what;
}

std::uint64_t monotonicNowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
}

// The window system's key event comes first, then SDL's: the message carries
// the window system's time, once.
TEST(EventTime, AKeyMessageCarriesTheTimeOfTheWindowSystemsEvent) {
    clearMessageQueue();
    resetKeyState();
    SDL_SysWMmsg msg{};
    msg.subsystem = SDL_SYSWM_X11;
    msg.msg.x11.event.type = KeyPress;
    msg.msg.x11.event.xkey.time = static_cast<Time>(static_cast<std::uint32_t>(monotonicNowMs() - 180));
    SDL_Event wm{};
    wm.type = SDL_SYSWMEVENT;
    wm.syswm.msg = &msg;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    key.key.state = SDL_PRESSED;
    key.key.timestamp = SDL_GetTicks();
    const std::uint32_t stamped = key.key.timestamp;

    translateSdlEvent(wm);
    translateSdlEvent(key);
    translateSdlEvent(key);  // no window-system event before this one
    Message first, second;
    ASSERT_TRUE(peekMessage(first));
    ASSERT_TRUE(peekMessage(second));
    EXPECT_EQ(first.message, WM_KEYDOWN);
    EXPECT_EQ(first.wordParam, static_cast<WordParam>(VK_SPACE));
    // The 3 ms allow for the clocks being read at slightly different moments.
    EXPECT_NEAR(static_cast<double>(stamped - first.time), 180.0, 3.0) << "when the key went down";
    EXPECT_EQ(second.time, stamped) << "SDL's stamp when nothing else is known";
    EXPECT_EQ(messageTime(), second.time);
    clearMessageQueue();
    resetKeyState();
}

}  // namespace
}  // namespace kelm
