// Typing a key's time and value: Enter or a double click opens the entry
// line for the selected key, Enter sets what was typed as one undo step, ESC
// gives it up without ending the program.
#include <gtest/gtest.h>

#include <string>

#include "anim/controller_set.h"
#include "editor/editor_entry_line.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

// Checks the parser of typed numbers on its own, then the entry line through the messages a window
// would send. The Keys fixture gives one controller three keys and starts the editor either in the
// bare harness or inside a Demo, and its send picks the receiver, so press and type work the same
// in both. The Demo form is for the test that needs to see whether the program itself stops.
// Results are read from the line's text, the keys, the notice and the undo steps.
constexpr float kKeyBand = 0.23f;
constexpr int kBackspace = 0x08;

TEST(EntryLine, TwoNumbersAsCWritesThem) {
    struct Case {
        const char* text;
        bool timeToo;
        bool ok;
        float time, value;
    };
    // A comma separates numbers and is no decimal point, so "12,5 0,3" is refused. Anything left
    // over after the expected numbers fails, and so do nan and 1e40, which is too large for a
    // float. Without timeToo a single number is the value, and the time stays at the 0 it had.
    const Case cases[] = {
        {"12.5 0.3", true, true, 12.5f, 0.3f},
        {"  12.5   0.3 ", true, true, 12.5f, 0.3f},
        {"12.5s, 0.3", true, true, 12.5f, 0.3f},
        {"1e1 -0.5", true, true, 10.0f, -0.5f},
        {"12.5", true, false, 0, 0},
        {"12.5 0.3 1", true, false, 0, 0},
        {"12,5 0,3", true, false, 0, 0},
        {"a 0.3", true, false, 0, 0},
        {"12.5 0.3x", true, false, 0, 0},
        {"nan 0.3", true, false, 0, 0},
        {"1e40 0.3", true, false, 0, 0},
        {"", true, false, 0, 0},
        {"0.75", false, true, 0, 0.75f},
        {"0.75 1", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float t = 0.0f, v = 0.0f;
        EXPECT_EQ(parseTimeAndValue(c.text, c.timeToo, t, v), c.ok);
        // The outputs are compared only after success; what a refused text leaves in them is not
        // checked.
        if (c.ok) {
            EXPECT_FLOAT_EQ(t, c.time);
            EXPECT_FLOAT_EQ(v, c.value);
        }
    }
}

// Keys of "A" at 1, 5 and 9 s (x 0.1, 0.5, 0.9).
struct Keys {
    // With inDemo, e can be null if the start fails, so a test that uses this form checks it
    // first.
    explicit Keys(bool inDemo = false) {
        c = &h.controllers.find("A");
        c->addKey(1.0f, 0.5f);
        c->addKey(5.0f, 0.2f);
        c->addKey(9.0f, 0.9f);
        if (inDemo) {
            e = h.startInDemo(demo);
        } else {
            e = &h.start();
        }
    }
    void send(std::uint32_t m, WordParam w = 0, LongParam l = 0) {
        // The demo has an editor only in the Demo form. The helpers of h go to the harness
        // directly, so tests in that form have to send their mouse messages through here.
        if (demo.editor())
            demo.windowProcedure(nullptr, m, w, l);
        else
            h.send(m, w, l);
    }
    void press(int vk) {
        send(WM_KEYDOWN, static_cast<WordParam>(vk));
        send(WM_KEYUP, static_cast<WordParam>(vk));
    }
    // As the window sends a typed character: its key down, the character,
    // its key up.
    void type(const std::string& text) {
        // The key down goes out as well as the character, so a letter or digit that is also an
        // editor shortcut would show itself if the open line let it through.
        for (char ch : text) {
            const int vk = keyOf(ch);
            send(WM_KEYDOWN, static_cast<WordParam>(vk));
            send(WM_CHAR, static_cast<unsigned char>(ch));
            send(WM_KEYUP, static_cast<WordParam>(vk));
        }
    }
    // Gives the virtual key that goes with a character. Letters share the code of their capital,
    // but punctuation needs its own: the character code of '.' is the virtual key of Delete, and
    // that of '-' is Insert.
    static int keyOf(char ch) {
        if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
        switch (ch) {
        case '.': return 0xBE;
        case ',': return 0xBC;
        case '-': return 0xBD;
        default: return static_cast<unsigned char>(ch);  // digits, capitals, space
        }
    }
    EditorHarness h;
    // Stays without an editor in the harness form, which is what send tests for. Declared after h,
    // it is destroyed before it.
    Demo demo;
    Controller* c = nullptr;
    Editor* e = nullptr;
};

TEST(EditorEntry, EnterOnASelectedKeyTypesItsTimeAndValue) {
    Keys k;
    k.h.leftAt(0.5f, kKeyBand);
    k.press(VK_RETURN);
    ASSERT_TRUE(k.e->entryLine().isOpen());
    EXPECT_EQ(k.e->entryLine().text, "5.000 0.2000") << "what the key holds, to be typed over";
    // The first character typed replaces the offered text instead of being added to it.
    k.type("6.25 0.7");
    EXPECT_EQ(k.e->entryLine().text, "6.25 0.7");
    k.press(VK_RETURN);
    EXPECT_FALSE(k.e->entryLine().isOpen());
    EXPECT_FLOAT_EQ(k.c->keyTime(1), 6.25f);
    EXPECT_FLOAT_EQ(k.c->keyValue(1), 0.7f);
    ASSERT_EQ(k.e->undoSteps().size(), 1u);
    // Notices count keys from 1, so index 1 is "key 2".
    EXPECT_EQ(k.e->notice().text, "key 2 of A at 6.250s, value 0.7000");
    k.e->undo();
    EXPECT_FLOAT_EQ(k.c->keyTime(1), 5.0f);
    EXPECT_FLOAT_EQ(k.c->keyValue(1), 0.2f);
}

TEST(EditorEntry, WhatCannotBeSetKeepsTheLineOpenAndSaysWhy) {
    Keys k;
    k.h.leftAt(0.5f, kKeyBand);
    k.press(VK_RETURN);
    k.type("9.5 0.3");  // past the next key at 9 s
    k.press(VK_RETURN);
    EXPECT_TRUE(k.e->entryLine().isOpen());
    EXPECT_EQ(k.e->notice().text, "the time must lie after 1.000s and before 9.000s, between the keys beside it");
    EXPECT_EQ(k.e->notice().kind, EditorNotice::Kind::Failed);
    EXPECT_FLOAT_EQ(k.c->keyTime(1), 5.0f);
    // The refused text is still in the line, and "9.5 0.3" is seven characters long.
    for (int i = 0; i < 7; ++i) k.press(kBackspace);
    EXPECT_TRUE(k.e->entryLine().text.empty());
    // Letters are let into the line; the text is judged only at Enter.
    k.type("oops");
    k.press(VK_RETURN);
    EXPECT_TRUE(k.e->entryLine().isOpen());
    EXPECT_EQ(k.e->notice().text.rfind("type a time in seconds and a value", 0), 0u);
    for (int i = 0; i < 4; ++i) k.press(kBackspace);
    k.type("4 1.5");  // a value past 1 is stored as 1
    k.press(VK_RETURN);
    EXPECT_FALSE(k.e->entryLine().isOpen());
    EXPECT_FLOAT_EQ(k.c->keyTime(1), 4.0f);
    EXPECT_EQ(k.c->keyValue(1), 1.0f);
    EXPECT_EQ(k.e->notice().text, "key 2 of A at 4.000s, value 1.0000 (values are 0 to 1)");
    EXPECT_TRUE(k.e->undoSteps().size() == 1u) << "the refused tries are no steps";
}

TEST(EditorEntry, EscGivesUpWithoutEndingTheProgram) {
    Keys k(true);
    ASSERT_NE(k.e, nullptr);
    // 500 of 1000 px across is the middle of the 10 s view.
    k.send(WM_MOUSEMOVE, 0, packMousePosition(500, 385));  // the key at 5 s
    k.send(WM_LBUTTONDOWN);
    k.send(WM_LBUTTONUP);
    k.press(VK_RETURN);
    ASSERT_TRUE(k.e->entryLine().isOpen());
    k.type("7 0.1");
    // The key down closes the line, but the program stops on an ESC release. The editor therefore
    // has to keep the matching release too, or giving up an entry would end the program.
    k.press(VK_ESCAPE);
    EXPECT_FALSE(k.e->entryLine().isOpen());
    EXPECT_NE(k.demo.state(), DemoState::Stopped) << "the release of that ESC is the editor's";
    EXPECT_NE(k.demo.editor(), nullptr);
    EXPECT_FLOAT_EQ(k.c->keyTime(1), 5.0f) << "nothing set";
    EXPECT_TRUE(k.e->undoSteps().empty());
    // The next ESC ends the program as always.
    k.press(VK_ESCAPE);
    EXPECT_EQ(k.demo.state(), DemoState::Stopped);
}

TEST(EditorEntry, ADoubleClickOnAKeyOpensItAndSeveralKeysTakeOneValue) {
    Keys k;
    k.h.leftAt(0.9f, kKeyBand);
    k.h.leftAt(0.9f, kKeyBand);  // the same tick: a double click
    ASSERT_TRUE(k.e->entryLine().isOpen());
    EXPECT_EQ(k.e->entryLine().text, "9.000 0.9000");
    k.h.leftAt(0.3f, 0.7f);  // a click elsewhere gives it up
    EXPECT_FALSE(k.e->entryLine().isOpen());

    k.h.host.messageTicks += 1000;  // presses far apart are two clicks
    k.h.leftAt(0.1f, kKeyBand);
    k.h.host.messageTicks += 1000;
    k.h.keyDown(VK_CONTROL);
    k.h.leftAt(0.5f, kKeyBand);
    k.h.keyUp(VK_CONTROL);
    EXPECT_FALSE(k.e->entryLine().isOpen());
    k.press(VK_RETURN);
    ASSERT_TRUE(k.e->entryLine().isOpen());
    // Several keys cannot share one time, so only a value is offered: 0.2, from the key at 5 s
    // clicked last, not the 0.5 of the first.
    EXPECT_EQ(k.e->entryLine().text, "0.2000");
    k.type("0.45");
    k.press(VK_RETURN);
    EXPECT_FLOAT_EQ(k.c->keyValue(0), 0.45f);
    EXPECT_FLOAT_EQ(k.c->keyValue(1), 0.45f);
    EXPECT_FLOAT_EQ(k.c->keyTime(0), 1.0f);
    // The key at 9 s was not selected and keeps its value.
    EXPECT_FLOAT_EQ(k.c->keyValue(2), 0.9f);
    EXPECT_EQ(k.e->undoSteps().back().what, "2 key values set");
}

TEST(EditorEntry, WhileOpenItTakesEveryKey) {
    Keys k;
    k.h.leftAt(0.5f, kKeyBand);
    k.press(VK_RETURN);
    k.press('G');  // would switch snapping
    k.press(VK_RIGHT);  // would step the selection
    // Control is held around Z by hand, since press sends both the down and the up of a single
    // key.
    k.send(WM_KEYDOWN, VK_CONTROL);
    k.press('Z');  // would undo
    k.send(WM_KEYUP, VK_CONTROL);
    EXPECT_FALSE(k.e->gridSnap());
    EXPECT_EQ(k.e->selectedKeys(), (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(k.e->entryLine().isOpen());
    // Enter with nothing selected says what to do.
    k.press(VK_ESCAPE);
    // 3 s holds no key in this fixture, so the click leaves nothing selected.
    k.h.leftAt(0.3f, kKeyBand);
    k.press(VK_RETURN);
    EXPECT_FALSE(k.e->entryLine().isOpen());
    EXPECT_EQ(k.e->notice().text, "no key selected: click one, then Enter");
}

}  // namespace
}  // namespace kelm
