/*
 * Checks the hit tests of the editor's drop-down lists and button bars by calling them directly,
 * without an editor or window messages. A list is filled, placed by its title and then fed mouse
 * positions; mouseMoved() keeps the open state and the hovered id, and itemAt() answers from that
 * state. A bar is placed the same way, and buttonAt() depends on the latest place().
 */
#include <gtest/gtest.h>

#include "editor/editor_button_bar.h"
#include "editor/editor_list.h"

namespace kelm {
namespace {

// Ids equal the row numbers here. (x, y) is the title's point, and the rows hang below it.
EditorList panel(int rows, float x = 0.3f, float y = 0.9f, float width = 0.2f) {
    EditorList list;
    for (int i = 0; i < rows; ++i) list.addItem(i, "row " + std::to_string(i));
    list.place(x, y, width);
    return list;
}

TEST(EditorList, OpensOnTheTitleOnly) {
    struct Case {
        float dx, dy;
        bool opens;
    };
    // The title reacts from x to x + width and from 0.01 below y to 0.025 above it, limits
    // included; the closed cases lie 0.001 outside.
    const Case cases[] = {{0.0f, 0.0f, true},    {0.2f, 0.025f, true}, {0.1f, -0.01f, true}, {-0.001f, 0.0f, false},
                          {0.201f, 0.0f, false}, {0.1f, 0.026f, false}, {0.1f, -0.011f, false}};
    for (const Case& c : cases) {
        EditorList list = panel(5);
        list.mouseMoved(0.3f + c.dx, 0.9f + c.dy);
        EXPECT_EQ(list.open, c.opens) << c.dx << " " << c.dy;
    }
}

TEST(EditorList, ThirtyRowsReach061BelowTheTitle) {
    EditorList list = panel(30);
    // 30 rows x 1/50 + 0.01 = 0.61, slightly deeper than the last row's band, which ends at 0.605.
    // The two checks at 0.604 and 0.606 lie on either side of that end.
    EXPECT_FLOAT_EQ(list.openDepth(), 0.61f);
    list.mouseMoved(0.35f, 0.9f);
    ASSERT_TRUE(list.open);
    // Straight down into the rows, down to just above the last row's band.
    for (float y = 0.9f; y > 0.9f - 0.6f; y -= 0.01f) {
        list.mouseMoved(0.35f, y);
        ASSERT_TRUE(list.open) << y;
    }
    list.mouseMoved(0.35f, 0.9f - 0.604f);
    EXPECT_TRUE(list.open);
    list.mouseMoved(0.35f, 0.9f - 0.606f);
    EXPECT_FALSE(list.open) << "below the last row's band";
}

TEST(EditorList, LeavingSidewaysClosesAtOnce) {
    EditorList list = panel(10);
    list.mouseMoved(0.35f, 0.9f);
    list.mouseMoved(0.35f, 0.8f);
    ASSERT_TRUE(list.open);
    list.mouseMoved(0.299f, 0.8f);
    EXPECT_FALSE(list.open);
    // Back over a row, but the list is closed now and rows do not open it.
    list.mouseMoved(0.35f, 0.8f);
    EXPECT_FALSE(list.open) << "reopens only on the title";
}

TEST(EditorList, RowsUnderThePointAndHover) {
    EditorList list = panel(4);
    EXPECT_EQ(list.itemAt(0.35f, 0.89f), -1) << "closed";
    // Opened by hand, since itemAt() finds nothing in a closed list.
    list.open = true;
    struct Case {
        float x, y;
        int id;
    };
    // Row k spans y - (k+1)/50 - 0.005 to y - k/50 + 0.005; the first match wins.
    const Case cases[] = {{0.35f, 0.89f, 0}, {0.35f, 0.87f, 1}, {0.35f, 0.83f, 3}, {0.9f, 0.87f, 1},
                          {0.299f, 0.87f, -1}, {0.35f, 0.81f, -1}, {0.35f, 0.9f, 0}};
    for (const Case& c : cases) EXPECT_EQ(list.itemAt(c.x, c.y), c.id) << c.x << " " << c.y;
    list.mouseMoved(0.35f, 0.87f);
    EXPECT_EQ(list.hoverId, 1);
    list.addItem(9, "late");
    // Adding a row drops the hover until the next mouse move.
    EXPECT_EQ(list.hoverId, -1);
}

TEST(EditorList, SeparatorRowsSelectNothingAndTheWorkspaceStaysOpen) {
    EditorList list;
    list.addItem(0, "save");
    list.addItem(-1, "-------");
    list.addItem(1, "undo");
    list.place(0.025f, 0.95f, 0.1f);
    list.mouseMoved(0.05f, 0.95f);
    list.mouseMoved(0.05f, 0.95f - 1.5f / 50.0f);
    // The separator takes up a row of its own, and its id is the same -1 that means no hit. The
    // row after it is therefore the third, although its id is 1.
    EXPECT_EQ(list.itemAt(0.05f, 0.95f - 1.5f / 50.0f), -1);
    EXPECT_TRUE(list.open);
    EXPECT_EQ(list.itemAt(0.05f, 0.95f - 2.5f / 50.0f), 1);
}

TEST(EditorList, SecondHighlightToggles) {
    EditorList list = panel(3);
    list.toggleSecondHighlight(2);
    EXPECT_EQ(list.secondId, 2);
    // Another id moves the highlight; the same id again clears it.
    list.toggleSecondHighlight(1);
    EXPECT_EQ(list.secondId, 1);
    list.toggleSecondHighlight(1);
    EXPECT_EQ(list.secondId, -1);
}

TEST(EditorButtonBar, OnlyTheButtonAreaCounts) {
    EditorButtonBar bar;
    bar.addButton(0.0f, 0.0f, nullptr, 0);
    bar.addButton(0.033f, 0.0f, nullptr, 1);
    bar.addButton(0.066f, 0.0f, nullptr, 2);
    bar.place(0.9f, 0.87f);
    struct Case {
        float x, y;
        int id;
    };
    // Button positions are offsets from the bar's place. A button reacts over a little more than
    // 0.024 x 0.049 from its lower left corner, while the next one starts 0.033 further on, so
    // 0.928 falls into the gap.
    const Case cases[] = {
        {0.9f, 0.87f, 0},       {0.924f, 0.919f, 0},    {0.935f, 0.88f, 1},  {0.97f, 0.9f, 2},
        {0.897f, 0.88f, -1},    // inside the drawn border, left of the area
        {0.91f, 0.866f, -1},    // below
        {0.91f, 0.925f, -1},    // above the area, inside the border
        {0.928f, 0.88f, -1},    // between two buttons
    };
    for (const Case& c : cases) EXPECT_EQ(bar.buttonAt(c.x, c.y), c.id) << c.x << " " << c.y;
    bar.place(0.2f, 0.4f);
    EXPECT_EQ(bar.buttonAt(0.91f, 0.88f), -1) << "hit tests follow the last draw";
    EXPECT_EQ(bar.buttonAt(0.21f, 0.41f), 0);
}

}  // namespace
}  // namespace kelm
