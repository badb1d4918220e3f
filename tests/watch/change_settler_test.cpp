/*
 * Checks when a ChangeSettler gives out noted paths. Times are plain numbers passed in, so nothing
 * here sleeps.
 */
#include "watch/change_settler.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

using Paths = std::vector<std::string>;

// Taking removes what it returns, so successive calls in a test depend on each other.
Paths settledAt(ChangeSettler& s, std::uint64_t now) {
    Paths out;
    s.takeSettled(now, out);
    return out;
}

TEST(ChangeSettler, APathSettlesAfterTheWholeQuietTimeFromItsLastChange) {
    ChangeSettler s(200);
    EXPECT_TRUE(s.empty());
    s.note("data/a.png", 1000);
    EXPECT_FALSE(s.empty());
    EXPECT_EQ(settledAt(s, 1199), Paths{});
    // Written again 100 ms later: the wait starts again.
    s.note("data/a.png", 1100);
    EXPECT_EQ(settledAt(s, 1200), Paths{});
    EXPECT_EQ(settledAt(s, 1299), Paths{});
    // The last change was at 1100, and exactly 200 later is enough.
    EXPECT_EQ(settledAt(s, 1300), Paths{"data/a.png"});
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(settledAt(s, 5000), Paths{}) << "taken once";
}

TEST(ChangeSettler, PathsSettleEachOnItsOwnInTheOrderTheyFirstChanged) {
    ChangeSettler s(200);
    s.note("b", 1000);
    s.note("a", 1010);
    s.note("c", 1020);
    s.note("b", 1150);  // b keeps its place, waits longer
    // By now a is due (1210), but c (1220) and b (1350) are not.
    EXPECT_EQ(settledAt(s, 1215), Paths{"a"});
    EXPECT_EQ(settledAt(s, 1400), (Paths{"b", "c"}));
    s.note("d", 2000);
    s.note("e", 2000);
    EXPECT_EQ(settledAt(s, 2200), (Paths{"d", "e"}));
}

TEST(ChangeSettler, AClockThatGoesBackCountsAsNoTimePassed) {
    ChangeSettler s(200);
    s.note("a", 1000);
    // An unsigned 500 - 1000 would wrap to a huge wait and settle the path at once.
    EXPECT_EQ(settledAt(s, 500), Paths{});
    EXPECT_EQ(settledAt(s, 1200), Paths{"a"});
}

}  // namespace
}  // namespace kelm
