/*
 * Holds the single generator state that seeding, saving, restoring and drawing numbers all work
 * on, without any locking.
 */
#include "layers/demo_random.h"

#include <cstdint>

namespace kelm {

namespace {
std::uint32_t state = 1;
}  // namespace

void demoSrand(unsigned seed) { state = static_cast<std::uint32_t>(seed); }

unsigned demoRandState() { return state; }
void setDemoRandState(unsigned s) { state = s; }

int demoRand() {
    // Unsigned overflow wraps as the rule requires; seed 1 gives 2745024, whose output is 41.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

}  // namespace kelm
