#include <gtest/gtest.h>

#include "app/demo_window.h"

namespace kelm {
namespace {

TEST(Letterbox, SixteenByNineOnCommonSizes) {
    // The float 16/9 lies just above 16/9, so a width that is a multiple of
    // 16 loses one row.
    struct Case {
        int w, h;
        Letterbox expected;
    } cases[] = {
        {1920, 1200, {1920, 1079, 0, 60}}, {800, 600, {800, 449, 0, 75}},   {1280, 720, {1280, 719, 0, 0}},
        {1920, 1080, {1920, 1079, 0, 0}},  {1024, 768, {1024, 575, 0, 96}}, {640, 480, {640, 359, 0, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        const Letterbox box = computeLetterbox(c.w, c.h, 16.0f / 9.0f);
        EXPECT_EQ(box.width, c.expected.width);
        EXPECT_EQ(box.height, c.expected.height);
        EXPECT_EQ(box.x, 0);
        EXPECT_EQ(box.y, c.expected.y);
    }
}

TEST(Letterbox, TallerPictureThanTheWindowGivesANegativeOffset) {
    const Letterbox box = computeLetterbox(1920, 600, 16.0f / 9.0f);
    EXPECT_EQ(box.height, 1079);
    EXPECT_EQ(box.y, (600 - 1079) / 2);
}

TEST(Letterbox, UselessAspectKeepsTheWholeWindow) {
    for (float aspect : {0.0f, -1.0f}) {
        const Letterbox box = computeLetterbox(800, 600, aspect);
        EXPECT_EQ(box.height, 600);
        EXPECT_EQ(box.y, 0);
    }
}

TEST(FullScreenCheck, TakesOnlyTheRequestedModeAndWindowSize) {
    struct Case {
        int modeW, modeH, windowW, windowH;
        bool honoured;
    } cases[] = {
        {1920, 1080, 1920, 1080, true},
        {1920, 1200, 1920, 1200, false},  // the desktop's mode kept, the window grown to it
        {1920, 1200, 1920, 1080, false},  // success reported, mode unchanged
        {1920, 1080, 1920, 1200, false},  // mode changed, window left at another size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.modeW << "x" << c.modeH << " window " << c.windowW << "x" << c.windowH);
        EXPECT_EQ(fullScreenModeHonoured(1920, 1080, c.modeW, c.modeH, c.windowW, c.windowH), c.honoured);
    }
}

}  // namespace
}  // namespace kelm
