// The probe's choice of this program's stream among the server's sink inputs.
#include "audio/sink_input_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/support/case_name.h"

namespace kelm {
namespace {

// A row with found false carries 0 and 0.0 as filler, because the test reads index and heldSeconds
// only when a choice is expected.
struct ChoiceCase {
    const char* what;
    std::vector<SinkInputFacts> listed;  // in the server's order
    bool found;
    std::uint32_t index;
    double heldSeconds;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChoiceCase; a failing row then prints its description instead of raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.what; }

class SinkInputChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(SinkInputChoiceTest, IsTheNewestOfOursThatPlays) {
    const ChoiceCase& c = GetParam();
    SinkInputChoice choice;
    // One choice is carried through the whole list, so a later input has to beat what earlier ones
    // left. With 9 listed before 5, both from process 4242, the second call must leave 9 and its
    // 0.04 s in place.
    for (const SinkInputFacts& input : c.listed) considerSinkInput(choice, input, "4242");
    EXPECT_EQ(choice.found, c.found);
    if (c.found) {
        EXPECT_EQ(choice.index, c.index);
        // Exact comparison holds because the figure is expected to come through unchanged, and it
        // ties the held time to the same input as the index.
        EXPECT_EQ(choice.heldSeconds, c.heldSeconds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SinkInputChoiceTest,
    testing::Values(ChoiceCase{"none listed", {}, false, 0, 0.0},
                    ChoiceCase{"only another program's", {{3, "17", false, 0.02}}, false, 0, 0.0},
                    ChoiceCase{"ours", {{3, "17", false, 0.02}, {5, "4242", false, 0.03}}, true, 5, 0.03},
                    ChoiceCase{"no process id given", {{5, nullptr, false, 0.03}}, false, 0, 0.0},
                    ChoiceCase{"a process id that only begins like ours", {{5, "42421", false, 0.03}}, false, 0, 0.0},
                    ChoiceCase{"ours, but corked", {{5, "4242", true, 0.03}}, false, 0, 0.0},
                    ChoiceCase{"the newer of two, listed first",
                               {{9, "4242", false, 0.04}, {5, "4242", false, 0.03}}, true, 9, 0.04},
                    ChoiceCase{"the newer of two, listed last",
                               {{5, "4242", false, 0.03}, {9, "4242", false, 0.04}}, true, 9, 0.04},
                    ChoiceCase{"a newer one corked leaves the older playing",
                               {{5, "4242", false, 0.03}, {9, "4242", true, 0.04}}, true, 5, 0.03}),
    [](const testing::TestParamInfo<ChoiceCase>& paramInfo) { return test::casePart(paramInfo.param.what); });

}  // namespace
}  // namespace kelm
