/*
 * Checks the key table behind asyncKeyState: the high bit means down now, the low bit means
 * pressed since the last query, and a query clears the low bit. The table is shared by the whole
 * process, so the fixture resets it around each test.
 */
#include "platform/key_state.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"

namespace kelm {
namespace {

class KeyState : public ::testing::Test {
protected:
    void SetUp() override { resetKeyState(); }
    void TearDown() override { resetKeyState(); }
};

TEST_F(KeyState, DownAndPressedSinceLastQuery) {
    EXPECT_EQ(asyncKeyState(VK_F10), 0);
    noteKeyTransition(VK_F10, true);
    EXPECT_NE(asyncKeyState(VK_F10), 0);
    EXPECT_LT(asyncKeyState(VK_F10), 0) << "the high bit stays while down";
    noteKeyTransition(VK_F10, false);
    // The earlier queries already used up the press, so after the release neither bit remains.
    EXPECT_EQ(asyncKeyState(VK_F10), 0);
}

TEST_F(KeyState, ATapBetweenQueriesIsReportedOnce) {
    noteKeyTransition(VK_F10, true);
    noteKeyTransition(VK_F10, false);
    EXPECT_EQ(asyncKeyState(VK_F10), 1);
    EXPECT_EQ(asyncKeyState(VK_F10), 0);
}

TEST_F(KeyState, RepeatsAreNotNewPresses) {
    noteKeyTransition(VK_SPACE, true);
    asyncKeyState(VK_SPACE);
    noteKeyTransition(VK_SPACE, true);  // auto-repeat
    // The cast avoids comparing a negative short. Exactly 0x8000 means down with no new press.
    EXPECT_EQ(static_cast<unsigned short>(asyncKeyState(VK_SPACE)), 0x8000u);
}

TEST_F(KeyState, KeysAreIndependentAndOutOfRangeIsZero) {
    noteKeyTransition('A', true);
    EXPECT_EQ(asyncKeyState('B'), 0);
    noteKeyTransition(-1, true);
    noteKeyTransition(100000, true);
    EXPECT_EQ(asyncKeyState(-1), 0);
    EXPECT_EQ(asyncKeyState(100000), 0);
    resetKeyState();
    EXPECT_EQ(asyncKeyState('A'), 0);
}

}  // namespace
}  // namespace kelm
