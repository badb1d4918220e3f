#pragma once
// The blur fragment shader that the post-processor and the intro scene share.
#include <string>

namespace kelm {

// Binomial 1-6-15-20-15-6-1 over 64, once down and once across; the centre
// sample counts in both, so the sum is halved. Taps lie 0.003 apart, times the
// uniform blur_intensity when scaled is true. Reads diffuse_tex.
std::string binomialBlurFragment(bool scaled);

}  // namespace kelm
