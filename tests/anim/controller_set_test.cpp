/*
 * Checks how a set of controllers hands out, keeps and evaluates its members. The tests create
 * controllers through find, which makes a missing name on first use, and look at them again by
 * name, by index or through the reference find returned. Index order is creation order, and those
 * references have to outlive later growth.
 */
#include "anim/controller_set.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(ControllerSet, FindCreatesOnceAndReturnsTheSameController) {
    ControllerSet set;
    EXPECT_EQ(set.count(), 0u);
    Controller& a = set.find("Postprocessor: blur factor");
    EXPECT_EQ(a.value(), 0.0f);
    EXPECT_EQ(a.keyCount(), 0u);
    EXPECT_EQ(set.count(), 1u);
    a.addKey(0.0f, 0.5f);
    Controller& again = set.find("Postprocessor: blur factor");
    EXPECT_EQ(&again, &a);
    EXPECT_EQ(set.count(), 1u);
}

TEST(ControllerSet, NamesAreCaseSensitiveAndKeepCreationOrder) {
    ControllerSet set;
    Controller& lower = set.find("fade");
    Controller& upper = set.find("Fade");
    Controller& other = set.find("fade ");
    EXPECT_NE(&lower, &upper);
    EXPECT_NE(&lower, &other);
    ASSERT_EQ(set.count(), 3u);
    EXPECT_EQ(set.nameAt(0), "fade");
    EXPECT_EQ(set.nameAt(1), "Fade");
    EXPECT_EQ(set.nameAt(2), "fade ");
    EXPECT_EQ(set.controllerAt(1), &upper);
}

TEST(ControllerSet, IndexAtCountIsOutOfRange) {
    ControllerSet set;
    EXPECT_EQ(set.controllerAt(0), nullptr);
    set.find("a");
    EXPECT_NE(set.controllerAt(0), nullptr);
    EXPECT_EQ(set.controllerAt(1), nullptr);
    // The largest unsigned index is tried as well, since a bounds test that adds one to it would
    // wrap to 0 and let it through.
    EXPECT_EQ(set.controllerAt(~0u), nullptr);
}

TEST(ControllerSet, ReferencesStayValidWhileTheSetGrows) {
    ControllerSet set;
    Controller& first = set.find("first");
    first.addKey(0.0f, 0.25f);
    // With a thousand additions, storage that moves its elements would leave first at another
    // address than the one find returns afterwards.
    for (int i = 0; i < 1000; ++i) set.find("c" + std::to_string(i));
    EXPECT_EQ(&set.find("first"), &first);
    EXPECT_EQ(first.keyValue(0), 0.25f);
}

TEST(ControllerSet, EvaluateAllMatchesEachControllersOwnEvaluation) {
    ControllerSet set;
    Controller& a = set.find("a");
    a.addKey(0.0f, 0.0f);
    a.addKey(4.0f, 1.0f);
    Controller& b = set.find("b");
    b.addKey(1.0f, 0.9f);
    b.addKey(3.0f, 0.1f);
    b.setSegmentMode(0, smoothstep, valone);
    set.find("empty");

    for (float t : {-1.0f, 0.0f, 1.5f, 2.0f, 3.5f, 10.0f}) {
        set.evaluateAll(t);
        Controller ra("a"), rb("b");
        ra.addKey(0.0f, 0.0f);
        ra.addKey(4.0f, 1.0f);
        rb.addKey(1.0f, 0.9f);
        rb.addKey(3.0f, 0.1f);
        rb.setSegmentMode(0, smoothstep, valone);
        ra.evaluate(t);
        rb.evaluate(t);
        EXPECT_EQ(a.value(), ra.value()) << t;
        EXPECT_EQ(b.value(), rb.value()) << t;
        EXPECT_EQ(set.find("empty").value(), 0.0f);
    }
    // At 2 s a is halfway from 0 to 1, and b, whose valone segment runs from its key value 0.9 to
    // 1, reaches 0.95.
    set.evaluateAll(2.0f);
    EXPECT_FLOAT_EQ(a.value(), 0.5f);
    EXPECT_FLOAT_EQ(b.value(), 0.95f);
}

}  // namespace
}  // namespace kelm
