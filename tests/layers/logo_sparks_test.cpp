// The logo's sparks draw from the shared generator the other layers use, so
// the segments that spark are those the demo's own random sequence gives.
#include <gtest/gtest.h>

#include <cstdint>

#include "layers/demo_random.h"
#include "logo_trace/logo_trace.h"

namespace kelm {
namespace {

TEST(SegmentSparks, MatchTheSharedGeneratorsFirstOutput) {
    for (std::uint32_t k : {0u, 5u, 19u, 38u, 1000u, 65535u, 4000000000u}) {
        demoSrand(k);
        EXPECT_EQ(segmentRandom(k), demoRand()) << k;
    }
}

}  // namespace
}  // namespace kelm
