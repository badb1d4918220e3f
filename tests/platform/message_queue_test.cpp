/*
 * Feeds SDL events, posted messages and stop signals in at one end and checks the Win32-style
 * messages that come out at the other. translateSdlEvent queues messages and keeps the key state
 * current, postMessage queues directly, and peekMessage takes out the oldest entry. Queue, key
 * state, closed flag and stop signal are shared by the whole process, so the tests depend on being
 * reset around each other. The signal tests raise real signals in the test process, which survives
 * only while a handler is installed or the signal is ignored.
 */
#include "platform/message_queue.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include <csignal>

#include "platform/run_signals.h"
#include "platform/key_codes.h"
#include "platform/key_state.h"

namespace kelm {
namespace {

class MessageQueue : public ::testing::Test {
protected:
    // The stop signal and its handlers are not reset here; the tests that use them do so
    // themselves.
    void SetUp() override {
        clearMessageQueue();
        resetKeyState();
        resetWindowClosed();
    }
    // Resets again afterwards, so nothing is left for tests outside this fixture.
    void TearDown() override { SetUp(); }

    // Relies on peekMessage removing what it returns; otherwise the loop would not end.
    std::vector<Message> drain() {
        std::vector<Message> out;
        Message m;
        while (peekMessage(m)) out.push_back(m);
        return out;
    }
};

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST_F(MessageQueue, PostedMessagesComeOutInOrder) {
    postMessage({WM_KEYDOWN, 1, 2});
    postMessage({WM_KEYUP, 3, 4});
    auto m = drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].message, WM_KEYDOWN);
    EXPECT_EQ(m[0].wordParam, 1u);
    EXPECT_EQ(m[0].longParam, 2);
    EXPECT_EQ(m[1].message, WM_KEYUP);
    Message none;
    EXPECT_FALSE(peekMessage(none));
}

// The queue holds 4096 entries. Of the 5000 posted, the last 904 are dropped and the oldest are
// kept, so the final entry is number 4095.
TEST_F(MessageQueue, AFullQueueRefusesMore) {
    for (int i = 0; i < 5000; ++i) postMessage({WM_CHAR, static_cast<WordParam>(i), 0});
    auto m = drain();
    ASSERT_EQ(m.size(), 4096u);
    EXPECT_EQ(m.front().wordParam, 0u);
    EXPECT_EQ(m.back().wordParam, 4095u);
    postMessage({WM_CHAR, 7, 0});
    EXPECT_EQ(drain().size(), 1u) << "the ring works again once drained";
}

TEST_F(MessageQueue, KeysBecomeKeyMessagesAndKeyState) {
    translateSdlEvent(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
    // A held key sets the top bit of the signed result, which makes it negative.
    EXPECT_LT(asyncKeyState(VK_ESCAPE), 0);
    translateSdlEvent(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 1));
    translateSdlEvent(keyEvent(SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
    EXPECT_EQ(asyncKeyState(VK_ESCAPE), 0);
    translateSdlEvent(keyEvent(SDL_KEYDOWN, SDLK_F13, SDL_SCANCODE_F13));  // no virtual key
    auto m = drain();
    // Press, repeat and release give three messages; F13 adds none.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].message, WM_KEYDOWN);
    EXPECT_EQ(m[0].wordParam, static_cast<WordParam>(VK_ESCAPE));
    // Unsigned, so that shifting right does not drag the sign bit along: bit 31 is set on a
    // release.
    const auto bits = [](LongParam p) { return static_cast<std::uint32_t>(p); };
    EXPECT_EQ(bits(m[0].longParam) & 0xFFFFu, 1u) << "repeat count";
    EXPECT_EQ((bits(m[0].longParam) >> 16) & 0xFFu, static_cast<unsigned>(SDL_SCANCODE_ESCAPE));
    // The shift leaves two bits: 1 for a key that was already down and 2 for a release. A first
    // press gives 0, a repeat 1 and a release 1 + 2 = 3.
    EXPECT_EQ(bits(m[0].longParam) >> 30, 0u);
    EXPECT_EQ(bits(m[1].longParam) >> 30, 1u) << "a repeat was down before";
    EXPECT_EQ(m[2].message, WM_KEYUP);
    EXPECT_EQ(bits(m[2].longParam) >> 30, 3u);
}

TEST_F(MessageQueue, MouseButtonsCarryPositionAndButtons) {
    translateSdlEvent(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 700));
    translateSdlEvent(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 11, 701));
    translateSdlEvent(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 702));
    translateSdlEvent(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 13, 703));
    translateSdlEvent(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 2));
    translateSdlEvent(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 2));  // no message
    auto m = drain();
    ASSERT_EQ(m.size(), 5u);
    const std::uint32_t kinds[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONDOWN};
    // The buttons held once the event has taken effect: a press includes its own button and a
    // release leaves it out, so letting go of the left one while the right is down gives
    // MK_RBUTTON.
    const WordParam buttons[] = {MK_LBUTTON, MK_LBUTTON | MK_RBUTTON, MK_RBUTTON, 0, MK_MBUTTON};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m[i].message, kinds[i]);
        // Only the three button bits are compared; other flags in wordParam do not matter here.
        EXPECT_EQ(m[i].wordParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), buttons[i]);
    }
    EXPECT_EQ(mouseX(m[0].longParam), 10);
    EXPECT_EQ(mouseY(m[0].longParam), 700);
    // y sits in the upper 16 bits and x in the lower: 700 * 65536 + 10 = 45875210.
    EXPECT_EQ(m[0].longParam, (700 << 16) | 10);
}

TEST_F(MessageQueue, MotionAndWheel) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 640;
    motion.motion.y = 360;
    motion.motion.state = SDL_BUTTON_LMASK;
    translateSdlEvent(motion);
    SDL_Event wheel{};
    // The wheel events are given no position or buttons. Their messages are expected to carry
    // those of the motion before them, so the order of the events matters.
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    translateSdlEvent(wheel);
    wheel.wheel.y = 1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    translateSdlEvent(wheel);
    wheel.wheel.y = 0;
    wheel.wheel.x = 1;  // sideways: nothing
    translateSdlEvent(wheel);
    auto m = drain();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(m[0].wordParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(m[0].longParam, packMousePosition(640, 360));
    EXPECT_EQ(m[1].message, WM_MOUSEWHEEL);
    // The upper half is a signed distance of 120 per notch: -2 notches give -240. A flipped
    // direction turns the sign, so +1 becomes -120.
    EXPECT_EQ(static_cast<std::int16_t>((m[1].wordParam >> 16) & 0xFFFF), -240);
    EXPECT_EQ(m[1].wordParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(m[1].longParam, packMousePosition(640, 360));
    EXPECT_EQ(static_cast<std::int16_t>((m[2].wordParam >> 16) & 0xFFFF), -120);
}

TEST_F(MessageQueue, CloseAndQuit) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    translateSdlEvent(close);
    // Only the close event of the window may give a message; a move gives none.
    SDL_Event moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    translateSdlEvent(moved);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    translateSdlEvent(quit);
    auto m = drain();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].message, WM_CLOSE);
    EXPECT_EQ(m[1].message, WM_QUIT);
}

TEST_F(MessageQueue, DefaultProcedureEndsTheWindowOnClose) {
    EXPECT_EQ(defaultWindowProcedure(nullptr, WM_KEYDOWN, 0, 0), 0);
    EXPECT_FALSE(windowWasClosed());
    // Closing only sets a flag that stays set until resetWindowClosed.
    defaultWindowProcedure(nullptr, WM_CLOSE, 0, 0);
    EXPECT_TRUE(windowWasClosed());
    resetWindowClosed();
    EXPECT_FALSE(windowWasClosed());
}

TEST(MousePacking, NegativeCoordinatesSurvive) {
    // As 16 bits, -5 is 0xFFFB and -7 is 0xFFF9; reading them back as unsigned would give 65531
    // and 65529.
    const LongParam p = packMousePosition(-5, -7);
    EXPECT_EQ(mouseX(p), -5);
    EXPECT_EQ(mouseY(p), -7);
}

TEST_F(MessageQueue, EachStopSignalEndsTheRunAsOneQuitAndIsRemembered) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        clearStopSignal();
        // Installed anew in each round, because a signal's handler is gone after it has run once.
        installStopSignalHandlers();
        // raise returns only after the handler has run, so the quit message is already queued on
        // the next line.
        ASSERT_EQ(std::raise(signal), 0) << "the process is still here: the signal was handled";
        const std::vector<Message> messages = drain();
        ASSERT_EQ(messages.size(), 1u) << signal;
        EXPECT_EQ(messages[0].message, static_cast<std::uint32_t>(WM_QUIT));
        EXPECT_TRUE(drain().empty()) << "one signal, one quit";
        EXPECT_EQ(stopSignal(), signal);
        // The handler went with the first signal: a second one would end the program.
        struct sigaction now {};
        // With a null new action, sigaction only reports the current one.
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
    EXPECT_STREQ(stopSignalName(SIGINT), "SIGINT");
    EXPECT_STREQ(stopSignalName(SIGTERM), "SIGTERM");
    EXPECT_STREQ(stopSignalName(SIGHUP), "SIGHUP");
    clearStopSignal();
}

TEST_F(MessageQueue, TheFirstOfTwoStopSignalsIsTheOneNamed) {
    clearStopSignal();
    installStopSignalHandlers();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    // Installing again must not wipe the recorded SIGTERM; only then can the later SIGINT show
    // that the first signal wins.
    installStopSignalHandlers();
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(stopSignal(), SIGTERM);
    clearStopSignal();
    // Puts the default actions back, so that Ctrl-C ends the test program again.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    drain();
}

TEST_F(MessageQueue, AHangUpThatIsIgnoredStaysIgnored) {
    clearStopSignal();
    // This is the state nohup starts a program in. It has to be set before the install, which must
    // notice it and leave SIGHUP alone.
    std::signal(SIGHUP, SIG_IGN);
    installStopSignalHandlers();
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(stopSignal(), 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
}

}  // namespace
}  // namespace kelm
