#include "layers/demo_random.h"

#include <cstdint>

namespace kelm {

namespace {
std::uint32_t gState = 1;
}

void demoSrand(unsigned seed) { gState = seed; }

int demoRand() {
    gState = gState * 214013u + 2531011u;
    return static_cast<int>((gState >> 16) & 0x7fffu);
}

}  // namespace kelm
