// Which values the curve band shows: fitted to a controller's keys, zoomed
// and panned on their own, and the grid's steps and numbers for a view.
#include "editor/editor_value_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "anim/controller.h"
#include "platform/key_codes.h"
#include "tests/editor/editor_harness.h"

namespace kelm {
namespace {

using test::EditorHarness;

// The room is a tenth of the spread on each side, cut at 0 and 1 while the keys lie inside them: 0
// to 0.06 has room 0.006 and becomes 0 to 0.066. Equal values have no spread and get 0 to 1, or
// outside it a unit around them: 1.5 to 2.5 with room 0.1 is 1.4 to 2.6. A range over 10 is cut
// around its middle.
TEST(ValueView, FitsTheKeysWithATenthOfTheirSpreadInsideZeroToOne) {
    struct Case {
        const char* what;
        std::vector<float> values;
        float low, high;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"no keys: 0 to 1", {}, 0.0f, 1.0f},
        {"0 to 1: no room beyond", {0.0f, 1.0f, 0.5f}, 0.0f, 1.0f},
        {"0.2 to 0.9: 0.07 each side", {0.2f, 0.9f, 0.6f}, 0.13f, 0.97f},
        {"brightness 0 to 0.06", {0.0f, 0.06f, 0.02f}, 0.0f, 0.066f},
        {"darkness 0 to 0.008", {0.0f, 0.008f}, 0.0f, 0.0088f},
        {"0.5 to 0.52", {0.5f, 0.52f}, 0.498f, 0.522f},
        {"all at 0.3: 0 to 1", {0.3f, 0.3f}, 0.0f, 1.0f},
        {"one key at 0", {0.0f}, 0.0f, 1.0f},
        {"beyond 1 (a damaged file): the keys with room", {0.5f, 1.5f}, 0.4f, 1.6f},
        {"all at 2: a unit around it", {2.0f, 2.0f}, 1.4f, 2.6f},
        {"a NaN value: 0 to 1", {0.2f, nan}, 0.0f, 1.0f},
        {"wide: at most 10 across", {-20.0f, 20.0f}, -5.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controller ctl("c");
        for (std::size_t i = 0; i < c.values.size(); ++i) ctl.addKey(static_cast<float>(i), c.values[i]);
        ValueView v;
        v.low = -3.0f;  // whatever it showed before
        v.fit(ctl);
        EXPECT_NEAR(v.low, c.low, 1e-5f);
        EXPECT_NEAR(v.high, c.high, 1e-5f);
    }
}

TEST(ValueView, ZoomKeepsTheValueAtItsPlaceAndPanMovesBoth) {
    ValueView v{0.0f, 1.0f};
    v.zoomAround(0.25f, 0.5f);
    EXPECT_NEAR(v.low, 0.125f, 1e-6f);
    EXPECT_NEAR(v.high, 0.625f, 1e-6f);
    EXPECT_NEAR(v.toY(0.25f, 0.25f, 0.4f), 0.25f + 0.15f * 0.25f, 1e-6f) << "0.25 stays where it was";
    v.pan(-0.125f);
    EXPECT_NEAR(v.low, 0.0f, 1e-6f);
    EXPECT_NEAR(v.high, 0.5f, 1e-6f);
    EXPECT_NEAR(v.fromY(0.4f, 0.25f, 0.4f), 0.5f, 1e-6f);
    // Forty halvings without a limit would leave a span of about 1e-12.
    for (int i = 0; i < 40; ++i) v.zoomAround(0.2f, 0.5f);
    EXPECT_NEAR(v.span(), ValueView::kNarrowest, 1e-7f) << "no narrower than the numbers can tell apart";
    for (int i = 0; i < 40; ++i) v.zoomAround(0.2f, 2.0f);
    EXPECT_NEAR(v.span(), ValueView::kWidest, 1e-4f);
    const ValueView before = v;
    v.zoomAround(std::numeric_limits<float>::infinity(), 0.5f);
    v.pan(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(v, before) << "nothing for numbers that are not";
}

// The step is the smallest of the series whose lines lie at least minPixels apart. In a 54 px band
// over 0 to 1, 0.2 gives 10.8 px, under 12, so it is 0.5; over 0.0088 in 108 px, 0.001 just passes
// with 12.3 px.
TEST(ValueView, GridStepsAreOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        float low, high;
        double band, minPixels, step;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 108.0, 12.0, 0.2},  // 0.1 would be 10.8 px
        {0.0f, 1.0f, 162.0, 12.0, 0.1},
        {0.0f, 1.0f, 54.0, 12.0, 0.5},
        {0.0f, 0.066f, 108.0, 12.0, 0.01},
        {0.0f, 0.0088f, 108.0, 12.0, 0.001},
        {0.0f, 10.0f, 100.0, 12.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        const ValueView view{c.low, c.high};
        EXPECT_NEAR(view.gridStep(c.band, c.minPixels), c.step, c.step * 1e-9);
    }
    // The second argument, the step, sets the number of decimals: 0.0005 asks for four, 1 for
    // none.
    EXPECT_EQ(gridNumber(0.2, 0.1), "0.2");
    EXPECT_EQ(gridNumber(0.04, 0.01), "0.04");
    EXPECT_EQ(gridNumber(0.0035, 0.0005), "0.0035");
    EXPECT_EQ(gridNumber(2.0, 1.0), "2");
    EXPECT_EQ(gridNumber(-1e-12, 0.01), "0.00") << "no -0.00";
}

// A controller of 0 to 1 shown in an editor; the band's 0.15 of the
// harness's 500 px is 75 px.
struct ShownRange {
    // The keys are added before the editor starts, so the view is already fitted to 0 to 1 when a
    // test begins.
    ShownRange() {
        c = &h.controllers.find("A");
        c->addKey(1.0f, 0.0f);
        c->addKey(9.0f, 1.0f);
        e = &h.start();
    }
    void wheel(int notches) {
        // The wheel's turn is a signed 16-bit number in the high word, 120 a notch. Going through
        // 16 bits keeps a negative turn inside that word: -1 notch is 0xFF88, sent as 0xFF880000.
        h.send(WM_MOUSEWHEEL, static_cast<WordParam>(static_cast<std::uint16_t>(static_cast<std::int16_t>(notches * 120)))
                                  << 16);
    }
    EditorHarness h;
    Controller* c = nullptr;
    Editor* e = nullptr;
};

// The band runs from y 0.25 to 0.4, so 0.28 is 0.03 / 0.15 = 0.2. One notch scales the range by
// 0.8 around that value, from 0 to 1 down to 0.04 to 0.84.
TEST(EditorValueView, ControlWheelZoomsTheValuesAroundTheMouseAndLeavesTheTime) {
    ShownRange s;
    const std::uint32_t start = s.e->timeline().viewStart, end = s.e->timeline().viewEnd;
    s.h.move(0.5f, 0.28f);  // value 0.2 under the mouse, on a whole pixel
    s.h.keyDown(VK_CONTROL);
    s.wheel(1);
    s.h.keyUp(VK_CONTROL);
    EXPECT_NEAR(s.e->timeline().values.low, 0.2f - 0.2f * 0.8f, 1e-5f);
    EXPECT_NEAR(s.e->timeline().values.high, 0.2f + 0.8f * 0.8f, 1e-5f);
    EXPECT_NEAR(s.e->timeline().yToValue(0.28f), 0.2f, 1e-5f) << "still under the mouse";
    EXPECT_EQ(s.e->timeline().viewStart, start) << "the time view stays";
    EXPECT_EQ(s.e->timeline().viewEnd, end);
    s.wheel(1);
    EXPECT_LT(s.e->timeline().viewEnd - s.e->timeline().viewStart, end - start) << "without Control: time";
}

TEST(EditorValueView, ADragOnTheValueAxisPansAndADoubleClickOrFFitsAgain) {
    ShownRange s;
    const float axisX = 1.0f - 20.0f / 1000.0f;  // inside the 44 px strip at the right
    s.h.move(axisX, 0.3f);
    s.h.send(WM_LBUTTONDOWN);
    EXPECT_EQ(s.e->dragState(), DragState::ValuePan);
    s.h.move(axisX, 0.33f);  // 15 px up: the values follow the mouse, a fifth of the band
    EXPECT_NEAR(s.e->timeline().values.low, -0.2f, 1e-4f);
    EXPECT_NEAR(s.e->timeline().values.high, 0.8f, 1e-4f);
    s.h.send(WM_LBUTTONUP);
    EXPECT_EQ(s.e->selectedSegment(), -1) << "the axis selects no segment";
    EXPECT_TRUE(s.e->undoSteps().empty()) << "the view is no edit";
    // Twice on the axis: fitted again.
    s.h.send(WM_LBUTTONDOWN);
    s.h.send(WM_LBUTTONUP);
    s.h.send(WM_LBUTTONDOWN);
    s.h.send(WM_LBUTTONUP);
    EXPECT_EQ(s.e->timeline().values, (ValueView{0.0f, 1.0f}));
    // Set straight to another range, so that F has something to put right.
    s.e->timeline().values = ValueView{0.4f, 0.5f};
    s.h.keyDown('F');
    s.h.keyUp('F');
    EXPECT_EQ(s.e->timeline().values, (ValueView{0.0f, 1.0f}));
}

// Controllers are shown by index, here 1 for the second one made. Its keys reach 0.008 and the
// room takes the view to 0.0088, so the top key lies at 1 / 1.1 of the band's height.
TEST(EditorValueView, ShowingAnotherControllerFitsItsKeys) {
    EditorHarness h;
    h.controllers.find("A").addKey(1.0f, 0.5f);
    Controller& dark = h.controllers.find("Postprocessor: darkness");
    dark.addKey(1.0f, 0.0f);
    dark.addKey(4.0f, 0.008f);
    Editor& e = h.start();
    EXPECT_EQ(e.timeline().values, (ValueView{0.0f, 1.0f}));
    e.showController(1);
    EXPECT_NEAR(e.timeline().values.high, 0.0088f, 1e-6f);
    EXPECT_NEAR(e.timeline().valueToY(0.008f), 0.25f + 0.15f / 1.1f, 1e-5f);
    // Values beyond the view stay inside the band.
    EXPECT_FLOAT_EQ(e.timeline().valueToY(0.5f), 0.4f);
    EXPECT_FLOAT_EQ(e.timeline().valueToY(-1.0f), 0.25f);
}

}  // namespace
}  // namespace kelm
