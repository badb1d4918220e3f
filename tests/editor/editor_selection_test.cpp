// Choosing keys and getting about: box selection in the handle band,
// Control+A, stepping from key to key, the first and last key, the
// controllers panel's find line, and a selection that outlives a save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;
using Keys = std::vector<std::uint32_t>;

constexpr float kKeyBand = 0.23f;

// "A" with keys at 1, 2, 4, 6 and 9 s (x 0.1, 0.2, 0.4, 0.6, 0.9).
struct FiveKeys {
    FiveKeys() {
        a = &h.controllers.find("A");
        for (float t : {1.0f, 2.0f, 4.0f, 6.0f, 9.0f}) a->addKey(t, t / 10.0f);
        h.controllers.find("B").addKey(3.0f, 0.5f);
        e = &h.start();
    }
    void press(int vk) {
        h.keyDown(vk);
        h.keyUp(vk);
    }
    EditorHarness h;
    Controller* a = nullptr;
    Editor* e = nullptr;
};

TEST(EditorSelection, ALeftDragOverEmptySpaceSelectsTheKeysInsideAndControlAdds) {
    FiveKeys s;
    s.h.move(0.15f, kKeyBand);
    s.h.send(WM_LBUTTONDOWN);
    EXPECT_EQ(s.e->dragState(), DragState::BoxSelect);
    s.h.move(0.45f, kKeyBand);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{1, 2})) << "while dragging";
    s.h.move(0.3f, 0.5f);  // the box follows the mouse's time at any height
    EXPECT_EQ(s.e->selectedKeys(), (Keys{1}));
    s.h.move(0.05f, kKeyBand);  // back past where it began
    EXPECT_EQ(s.e->selectedKeys(), (Keys{0}));
    s.h.send(WM_LBUTTONUP);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{0}));
    EXPECT_EQ(s.a->keyTime(0), 1.0f) << "nothing moves";
    EXPECT_TRUE(s.e->undoSteps().empty());

    s.h.keyDown(VK_CONTROL);
    s.h.move(0.5f, kKeyBand);
    s.h.send(WM_LBUTTONDOWN);
    s.h.move(0.95f, kKeyBand);
    s.h.send(WM_LBUTTONUP);
    s.h.keyUp(VK_CONTROL);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{0, 3, 4})) << "Control keeps what was selected";

    s.h.move(0.5f, kKeyBand);
    s.h.send(WM_LBUTTONDOWN);
    s.h.send(WM_LBUTTONUP);
    EXPECT_TRUE(s.e->selectedKeys().empty()) << "a click on empty space: nothing";
}

TEST(EditorSelection, ControlASelectsTheShownControllersKeysInTheView) {
    FiveKeys s;
    s.e->timeline().viewStart = 44100 * 3 / 2;  // 1.5 s to 6.5 s
    s.e->timeline().viewEnd = 44100 * 13 / 2;
    s.h.keyDown(VK_CONTROL);
    s.press('A');
    s.h.keyUp(VK_CONTROL);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{1, 2, 3}));
    EXPECT_EQ(s.e->notice().text, "3 keys of A selected (those in view)");
}

TEST(EditorSelection, LeftAndRightStepFromKeyToKeyAndSeekThere) {
    FiveKeys s;
    DemoClock& clock = s.h.demo.clock();
    clock.setRunningTime(5.0f);
    s.press(VK_RIGHT);  // nothing selected: the next key after the play position
    EXPECT_EQ(s.e->selectedKeys(), (Keys{3}));
    EXPECT_FLOAT_EQ(clock.now(), 6.0f);
    s.press(VK_RIGHT);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{4}));
    EXPECT_FLOAT_EQ(clock.now(), 9.0f);
    s.press(VK_RIGHT);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{4})) << "no key after the last";
    EXPECT_EQ(s.e->notice().text, "no key after it");
    s.press(VK_LEFT);
    s.press(VK_LEFT);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{2}));
    EXPECT_FLOAT_EQ(clock.now(), 4.0f);
    // From several selected: before the first, after the last.
    s.e->selectKeys({1, 3});
    s.press(VK_LEFT);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{0}));
    s.e->selectKeys({1, 3});
    s.press(VK_RIGHT);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{4}));
    // Nothing selected, the play position on a key: the one before it.
    s.e->selectKeys({});
    clock.setRunningTime(4.0f);
    s.press(VK_LEFT);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{1}));
    s.press(VK_HOME);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{0}));
    EXPECT_FLOAT_EQ(clock.now(), 1.0f);
    s.press(VK_END);
    EXPECT_EQ(s.e->selectedKeys(), (Keys{4}));
    EXPECT_FLOAT_EQ(clock.now(), 9.0f);
}

TEST(EditorSelection, AKeyOutsideTheViewIsBroughtIntoIt) {
    FiveKeys s;
    s.e->timeline().viewStart = 0;  // 0 to 3 s
    s.e->timeline().viewEnd = 44100 * 3;
    s.press(VK_END);
    const float x = s.e->timeline().timeToX(9.0f);
    EXPECT_GE(x, 0.0f);
    EXPECT_LE(x, 1.0f);
    EXPECT_EQ(s.e->timeline().viewEnd - s.e->timeline().viewStart, 44100u * 3) << "the view keeps its width";
}

TEST(EditorSelection, TheSelectionSurvivesASave) {
    FiveKeys s;
    s.h.leftAt(0.2f, kKeyBand);
    s.h.keyDown(VK_CONTROL);
    s.h.leftAt(0.6f, kKeyBand);
    s.press('S');
    s.h.keyUp(VK_CONTROL);
    EXPECT_EQ(s.e->notice().text, "saved data/demosynch.dat");
    EXPECT_EQ(s.e->selectedKeys(), (Keys{1, 3}));
    // Saved from the workspace panel too.
    s.h.move(0.05f, 0.95f);
    s.h.leftAt(0.05f, 0.95f - 0.5f / 50.0f);
    EXPECT_EQ(s.e->notice().text, "saved data/demosynch.dat");
    EXPECT_EQ(s.e->selectedKeys(), (Keys{1, 3}));
}

// The controllers panel open: what is typed finds the controllers whose
// names hold it.
struct ManyControllers {
    ManyControllers() {
        for (const char* n : {"Overlay: Fade Out", "Postprocessor: saturation", "Postprocessor: brightness",
                              "Postprocessor: darkness", "noise"})
            h.controllers.find(n).addKey(1.0f, 0.5f);
        e = &h.start();
        h.move(0.375f, 0.95f);  // on the title: open
    }
    void type(const std::string& text) {
        for (char c : text) {
            h.keyDown(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            h.send(WM_CHAR, static_cast<unsigned char>(c));
            h.keyUp(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (std::size_t r = 0; r < e->controllersList().shownCount(); ++r)
            names.push_back(e->controllersList().shownItem(r).name);
        return names;
    }
    EditorHarness h;
    Editor* e = nullptr;
};

TEST(EditorFind, TypingIntoTheOpenControllersPanelFiltersItsRows) {
    ManyControllers m;
    ASSERT_TRUE(m.e->controllersList().open);
    m.type("ness");
    EXPECT_EQ(m.shown(), (std::vector<std::string>{"Postprocessor: brightness", "Postprocessor: darkness"}));
    EXPECT_FALSE(m.e->gridSnap()) << "letters typed there are no shortcuts";
    for (int i = 0; i < 2; ++i) {
        m.h.keyDown(0x08);  // Backspace
        m.h.keyUp(0x08);
    }
    m.type("SS");  // any letter case
    EXPECT_EQ(m.shown(), (std::vector<std::string>{"Postprocessor: brightness", "Postprocessor: darkness"}));
    m.type("x");
    EXPECT_TRUE(m.shown().empty());
    // ESC empties the line and is the editor's: the program goes on.
    m.h.keyDown(VK_ESCAPE);
    EXPECT_TRUE(m.e->handleMessage(nullptr, WM_KEYUP, VK_ESCAPE, 0));
    EXPECT_EQ(m.shown().size(), 5u);
    // A row found and chosen with Enter.
    m.type("satur");
    ASSERT_EQ(m.shown(), (std::vector<std::string>{"Postprocessor: saturation"}));
    m.h.keyDown(VK_RETURN);
    m.h.keyUp(VK_RETURN);
    EXPECT_EQ(m.e->chosenControllerIndex(), 1);
    EXPECT_EQ(m.e->currentController()->name(), "Postprocessor: saturation");
    EXPECT_FALSE(m.e->controllersList().open);
    EXPECT_TRUE(m.e->controllersList().filter().empty());
}

TEST(EditorFind, TheFoundRowsAreTheOnesUnderTheMouse) {
    ManyControllers m;
    m.type("post");
    // The second row now is "Postprocessor: brightness".
    m.h.move(0.375f, 0.95f - 1.5f / 50.0f);
    m.h.send(WM_LBUTTONDOWN);
    m.h.send(WM_LBUTTONUP);
    EXPECT_EQ(m.e->currentController()->name(), "Postprocessor: brightness");
    // Leaving the panel ends the search.
    m.h.move(0.9f, 0.5f);
    EXPECT_FALSE(m.e->controllersList().open);
    EXPECT_TRUE(m.e->controllersList().filter().empty());
    m.type("g");
    EXPECT_EQ(m.e->notice().text.rfind("no beat grid", 0), 0u) << "G is a shortcut again";
}

}  // namespace
}  // namespace kelm
