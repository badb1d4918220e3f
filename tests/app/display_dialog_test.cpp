/*
 * Checks the dialog's layout and behaviour through DisplayDialogModel alone, with no window or
 * event queue. Mouse and key calls go straight into the model, and its focus, checked button,
 * pushed control and final result are read back. The helpers click at the pixel centre of a
 * control, so those tests also rely on the layout and hit testing checked first. A model that has
 * finished takes no more input, so each outcome needs a fresh one.
 */
#include "app/display_dialog_model.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/key_codes.h"

namespace kelm {
namespace {

// Centre of a control in dialog pixels.
void centreOf(int id, int& x, int& y) {
    const PixelRect r = controlPixelRect(*findDialogControl(id));
    // Integer halves round down: "Go" spans 159..231 by 249..270, so its centre is (195, 259).
    x = (r.left + r.right) / 2;
    y = (r.top + r.bottom) / 2;
}

// The centre also works where controls overlap. 1027 covers rows 190 to 205 and its centre is 198,
// below the last row, 191, of 1022, which would otherwise take the click.
void click(DisplayDialogModel& m, int id) {
    int x, y;
    centreOf(id, x, y);
    m.mouseDown(x, y);
    m.mouseUp(x, y);
}

void press(DisplayDialogModel& m, int key, bool shift = false) {
    // The last argument is the Alt state, which stays off here.
    m.keyDown(key, shift, false);
    m.keyUp(key);
}

// In numeric order, which is neither the Tab order nor the arrow order.
const int kRadios[] = {1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027};

TEST(DisplayDialogLayoutTest, UnitsBecomePixelsAtOneAndAHalfByOneAndFiveEighths) {
    EXPECT_EQ(dialogPixelWidth(), 315);
    EXPECT_EQ(dialogPixelHeight(), 275);
    const PixelRect picture = controlPixelRect(*findDialogControl(kDialogPicture));
    EXPECT_EQ(picture.left, 6);
    EXPECT_EQ(picture.top, 5);
    EXPECT_EQ(picture.width(), 306);
    EXPECT_EQ(picture.height(), 154);
    const PixelRect go = controlPixelRect(*findDialogControl(kDialogGo));
    // Each edge is rounded to the nearest pixel on its own, so sizes follow from the edges. "Go"
    // comes out 270 - 249 = 21 pixels high, where 13 units * 1.625 would be 21.125.
    EXPECT_EQ(go.left, 159);
    EXPECT_EQ(go.top, 249);    // 153 * 1.625 = 248.625
    EXPECT_EQ(go.right, 231);  // 154 units
    EXPECT_EQ(go.bottom, 270); // 166 * 1.625 = 269.75
}

TEST(DisplayDialogLayoutTest, TemplateHoldsTheControlsInOrder) {
    // This order decides how Tab moves and which of two overlapping controls takes a click, so
    // moving an entry changes behaviour. The -1 is the picture. The list needs kDialogControlCount
    // entries, as the loop below reads that many.
    const int order[] = {1020, 1021, 1002, 1000, 1001, -1, 1022, 1023, 1025, 1024, 1026, 1027};
    const auto& controls = dialogTemplate();
    for (int i = 0; i < kDialogControlCount; ++i) EXPECT_EQ(controls[i].id, order[i]) << i;
    // The labels are compared exactly, including the spaces that one size has around its x and the
    // other does not.
    EXPECT_STREQ(findDialogControl(1022)->text, "1368x768");
    EXPECT_STREQ(findDialogControl(1023)->text, "1920 x 1080");
    EXPECT_STREQ(findDialogControl(kDialogGo)->text, "Go");
    EXPECT_STREQ(findDialogControl(kDialogLeave)->text, "Leave");
    EXPECT_STREQ(findDialogControl(kDialogFullscreen)->text, "Fullscreen");
}

TEST(DisplayDialogLayoutTest, HitTestingFollowsThePixelRectangles) {
    struct Case {
        int x, y;
        int id;  // 0: nothing
    };
    // Left and top edges belong to a control and right and bottom edges do not: x 230 still hits
    // "Go", which ends at 231, and 231 falls into the gap.
    const Case cases[] = {
        {159, 249, kDialogGo},      // top-left pixel of "Go"
        {230, 269, kDialogGo},      // bottom-right pixel
        {231, 260, 0},             // between "Go" and "Leave" (158 units = 237 px)
        {237, 260, kDialogLeave},
        {158, 260, 0},
        {100, 100, 0},             // the picture takes no clicks
        {20, 162, 1023},           // 98..108 units down = 159..176 px
        {20, 176, 1022},
        // 1022 (108..118) and 1027 (117..127) overlap; the earlier control wins.
        {20, 191, 1022},
        {20, 192, 1027},
        {190, 225, 1020},
        {20, 256, kDialogFullscreen},
        {0, 0, 0},
        {-5, 300, 0},
    };
    for (const Case& c : cases) {
        // A miss is a null pointer and is compared as 0. The picture also has to give null, since
        // its own id of -1 would fail the comparison.
        const DialogControl* hit = hitTestDialog(c.x, c.y);
        EXPECT_EQ(hit ? hit->id : 0, c.id) << c.x << "," << c.y;
    }
}

TEST(DisplayDialogModelTest, IncomingWidthAloneChoosesTheButton) {
    struct Case {
        int width, height, radio;
    };
    // The width must match exactly: 1366 is close to 1368 but falls back to 1020, as do zero and
    // negative widths. 1920x1200 opens on 1023 although 1025 stands for that very size, because
    // both share the width.
    const Case cases[] = {
        {800, 600, 1020},   {1024, 768, 1021},  {1280, 720, 1027},  {1368, 768, 1022},
        {1600, 1200, 1024}, {1680, 1050, 1026}, {1920, 1080, 1023}, {1920, 1200, 1023},
        {1366, 768, 1020},  {640, 480, 1020},   {0, 0, 1020},       {-1920, 1200, 1020},
        {2560, 1440, 1020}, {1024, 1200, 1021},
    };
    for (const Case& c : cases) {
        DisplayDialogModel m(c.width, c.height, false);
        EXPECT_EQ(m.checkedRadio(), c.radio) << c.width << "x" << c.height;
        // Checks all eight, so that a second button left checked would show up.
        for (int id : kRadios) EXPECT_EQ(m.isChecked(id), id == c.radio) << id;
        EXPECT_EQ(m.focus(), 0);  // no initial focus
        EXPECT_FALSE(m.finished());
    }
}

TEST(DisplayDialogModelTest, GoWithoutChangeFromStartUpDefaults) {
    DisplayDialogModel m(1920, 1200, true);
    EXPECT_TRUE(m.isChecked(1023));
    EXPECT_TRUE(m.isChecked(kDialogFullscreen));
    click(m, kDialogGo);
    ASSERT_TRUE(m.finished());
    EXPECT_TRUE(m.result());
    EXPECT_EQ(m.width(), 1920);
    // The height is that of the checked button, 1023, not the 1200 passed in.
    EXPECT_EQ(m.height(), 1080);
    EXPECT_TRUE(m.fullScreen());
}

TEST(DisplayDialogModelTest, GoYieldsTheSizeOfEveryButton) {
    struct Case {
        int radio, width, height;
    };
    const Case cases[] = {{1020, 800, 600},   {1021, 1024, 768},  {1024, 1600, 1200},
                          {1026, 1680, 1050}, {1027, 1280, 720},  {1022, 1368, 768},
                          {1023, 1920, 1080}, {1025, 1920, 1200}};
    for (const Case& c : cases) {
        // Shown with the box ticked, so the click below clears it and fullScreen() has to come
        // back false.
        DisplayDialogModel m(1920, 1200, true);
        click(m, c.radio);
        click(m, kDialogFullscreen);  // untick
        click(m, kDialogGo);
        EXPECT_TRUE(m.result()) << c.radio;
        EXPECT_EQ(m.width(), c.width) << c.radio;
        EXPECT_EQ(m.height(), c.height) << c.radio;
        EXPECT_FALSE(m.fullScreen()) << c.radio;
    }
}

TEST(DisplayDialogModelTest, LeaveAndClosingEndWithFalseAndKeepTheValues) {
    for (int way = 0; way < 3; ++way) {
        DisplayDialogModel m(1280, 720, false);
        // Both clicks change what is selected on screen. The checks below show that only Go turns
        // a selection into the reported size, since 1025 would give 1920x1200.
        click(m, 1025);
        click(m, kDialogFullscreen);
        if (way == 0) click(m, kDialogLeave);
        if (way == 1) m.close();
        // No key release follows: Alt+F4 ends the dialog on the press.
        if (way == 2) m.keyDown(DialogKeyF4, false, true);  // Alt+F4
        ASSERT_TRUE(m.finished()) << way;
        EXPECT_FALSE(m.result()) << way;
        EXPECT_EQ(m.width(), 1280) << way;
        EXPECT_EQ(m.height(), 720) << way;
        EXPECT_FALSE(m.fullScreen()) << way;
        // Nothing changes once it has ended.
        click(m, kDialogGo);
        EXPECT_FALSE(m.result()) << way;
    }
}

TEST(DisplayDialogModelTest, EscapeDoesNothing) {
    DisplayDialogModel m(1920, 1200, true);
    // Gives a control the focus first, so that the test would notice Escape taking it away.
    press(m, VK_TAB);
    const int focus = m.focus();
    press(m, VK_ESCAPE);
    // Shift and Alt held together do not give Escape a meaning either.
    m.keyDown(VK_ESCAPE, true, true);
    EXPECT_FALSE(m.finished());
    EXPECT_EQ(m.focus(), focus);
    EXPECT_EQ(m.checkedRadio(), 1023);
}

TEST(DisplayDialogModelTest, RadioButtonsFormOneGroup) {
    DisplayDialogModel m(800, 600, false);
    for (int id : kRadios) {
        click(m, id);
        for (int other : kRadios) EXPECT_EQ(m.isChecked(other), other == id) << id << " " << other;
        // The check box lies outside the group, so choosing a size must not touch it.
        EXPECT_FALSE(m.isChecked(kDialogFullscreen));
    }
    // Clicking the chosen one again keeps it chosen.
    click(m, 1027);
    // A radio button does not toggle, unlike the check box, where a second click would clear it.
    click(m, 1027);
    EXPECT_EQ(m.checkedRadio(), 1027);
}

TEST(DisplayDialogModelTest, ClickCountsOnlyWhenReleasedOverTheSameControl) {
    DisplayDialogModel m(800, 600, false);
    int gx, gy, lx, ly;
    centreOf(kDialogGo, gx, gy);
    centreOf(kDialogLeave, lx, ly);
    m.mouseDown(gx, gy);
    // The pushed control is the one to draw as held down. It is reported only while the pointer is
    // over the control where the press began.
    EXPECT_EQ(m.pushedControl(), kDialogGo);
    m.mouseMove(lx, ly);
    EXPECT_EQ(m.pushedControl(), 0);  // dragged off: drawn up again
    m.mouseUp(lx, ly);                // released over "Leave": no click at all
    EXPECT_FALSE(m.finished());
    EXPECT_EQ(m.focus(), kDialogGo);   // the press gave it the focus
    // A press that hits no control leaves the focus where it was.
    m.mouseDown(100, 100);            // the picture
    m.mouseUp(100, 100);
    EXPECT_FALSE(m.finished());
    EXPECT_EQ(m.focus(), kDialogGo);
}

TEST(DisplayDialogModelTest, TabWalksTheTemplateOrderSkippingThePicture) {
    // Eleven stops, then a twelfth press that wraps round to the first. With no focus at the
    // start, the first Tab lands on 1020.
    const int forward[] = {1020, 1021, 1002, 1000, 1001, 1022, 1023, 1025, 1024, 1026, 1027, 1020};
    DisplayDialogModel m(800, 600, false);
    // The cues stay off until the keyboard is used.
    EXPECT_FALSE(m.showFocusCues());
    for (int id : forward) {
        press(m, VK_TAB);
        EXPECT_EQ(m.focus(), id);
    }
    EXPECT_TRUE(m.showFocusCues());
    DisplayDialogModel back(800, 600, false);
    // Going back from no focus starts at the last control, 1027, and the twelfth press wraps from
    // 1020 to it again.
    const int backward[] = {1027, 1026, 1024, 1025, 1023, 1022, 1001, 1000, 1002, 1021, 1020, 1027};
    for (int id : backward) {
        press(back, VK_TAB, true);
        EXPECT_EQ(back.focus(), id);
    }
    EXPECT_FALSE(m.finished());
    EXPECT_EQ(m.checkedRadio(), 1020);  // focus alone chooses nothing
}

TEST(DisplayDialogModelTest, SpaceActivatesTheFocusedControlOnRelease) {
    DisplayDialogModel m(800, 600, false);
    press(m, VK_SPACE);  // nothing focused: nothing happens
    EXPECT_FALSE(m.isChecked(kDialogFullscreen));
    press(m, VK_TAB);
    press(m, VK_TAB);
    press(m, VK_TAB);  // "Fullscreen"
    // Pressed and released separately to show that the key down only arms the control, and the box
    // changes on the key up.
    m.keyDown(VK_SPACE, false, false);
    EXPECT_EQ(m.pushedControl(), kDialogFullscreen);
    EXPECT_FALSE(m.isChecked(kDialogFullscreen));
    m.keyUp(VK_SPACE);
    EXPECT_TRUE(m.isChecked(kDialogFullscreen));
    // One Tab further in template order. Space then ends the dialog, with the full-screen tick
    // made above in the result.
    press(m, VK_TAB);  // "Go"
    press(m, VK_SPACE);
    ASSERT_TRUE(m.finished());
    EXPECT_TRUE(m.result());
    EXPECT_EQ(m.width(), 800);
    EXPECT_TRUE(m.fullScreen());
}

TEST(DisplayDialogModelTest, EnterPressesOnlyAFocusedPushButton) {
    DisplayDialogModel m(1368, 768, false);
    press(m, VK_RETURN);  // no default button in the template
    EXPECT_FALSE(m.finished());
    press(m, VK_TAB);  // a radio button
    press(m, VK_RETURN);
    EXPECT_FALSE(m.finished());
    // From 1020 the four steps are 1021, "Fullscreen", "Go" and "Leave". Passing over "Go" does
    // not press it.
    for (int i = 0; i < 4; ++i) press(m, VK_TAB);  // "Leave"
    ASSERT_EQ(m.focus(), kDialogLeave);
    press(m, VK_RETURN);
    EXPECT_TRUE(m.finished());
    EXPECT_FALSE(m.result());

    DisplayDialogModel go(1368, 768, false);
    // Four steps from no focus reach "Go", one short of "Leave", because the first only enters at
    // 1020.
    for (int i = 0; i < 4; ++i) press(go, VK_TAB);
    ASSERT_EQ(go.focus(), kDialogGo);
    press(go, VK_RETURN);
    EXPECT_TRUE(go.result());
    EXPECT_EQ(go.width(), 1368);
    EXPECT_EQ(go.height(), 768);
}

TEST(DisplayDialogModelTest, ArrowKeysMoveAndChooseWithinTheGroup) {
    DisplayDialogModel m(1920, 1200, false);
    press(m, VK_DOWN);  // no radio focused: ignored
    EXPECT_EQ(m.checkedRadio(), 1023);
    // Already the checked button: the click is there to give it the focus, which the arrows need.
    click(m, 1023);
    // The arrows follow a ring of their own, different from the Tab order: Down from 1023 goes to
    // 1022, and after eight steps it is back at 1023.
    const int down[] = {1022, 1027, 1025, 1026, 1024, 1021, 1020, 1023};
    std::set<int> seen;
    for (int id : down) {
        press(m, VK_DOWN);
        EXPECT_EQ(m.focus(), id);
        EXPECT_EQ(m.checkedRadio(), id);
        seen.insert(id);
    }
    // Eight different ids prove that the ring reaches the whole group and does not loop early.
    EXPECT_EQ(seen.size(), 8u);
    // Up is the reverse of Down, so from 1023 it goes to 1020. Left then goes on in the same
    // direction to 1021, and Right comes back to 1020.
    press(m, VK_UP);
    EXPECT_EQ(m.checkedRadio(), 1020);
    press(m, VK_LEFT);
    EXPECT_EQ(m.checkedRadio(), 1021);
    press(m, VK_RIGHT);
    EXPECT_EQ(m.checkedRadio(), 1020);
    // Arrows on a push button do nothing.
    press(m, VK_TAB);
    press(m, VK_TAB);
    press(m, VK_TAB);
    press(m, VK_TAB);
    ASSERT_EQ(m.focus(), kDialogLeave);
    press(m, VK_DOWN);
    EXPECT_EQ(m.focus(), kDialogLeave);
    EXPECT_EQ(m.checkedRadio(), 1020);
}

}  // namespace
}  // namespace kelm
