#pragma once
// A chain of cross-shaped binomial blur passes (blur_fragment.h) is close to
// one filter that works along one axis and then the other: two passes instead
// of many. This finds that filter for a chain and writes the shader for it.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kelm {

// One texture fetch of a pass, `offset` texels off the centre along the pass's
// axis (and the same to the other side but for the centre); a fetch between two
// texels takes both in the right proportion, so fewer fetches are needed.
struct BlurTap {
    float offset = 0.0f;
    float weight = 0.0f;
};

// The kernel per texel, from the centre outwards (index i is i texels off,
// the same on both sides), whose square, across and then down, comes closest to
// `passes` cross passes with taps `spacing` texels apart, each tap read with
// bilinear filtering. Cut at `radius` texels and summing to 1 over both sides.
std::vector<double> separableCrossBlurKernel(int passes, double spacing, int radius);

// That kernel as fetches: the centre first, then neighbouring texels in pairs.
std::vector<BlurTap> blurTaps(const std::vector<double>& kernel);

// The exact 2-D kernel of the chain (for checking the approximation), side
// 2 * reach + 1, rows top first: what `passes` cross passes do to one texel.
std::vector<double> crossBlurChainKernel(int passes, double spacing, int reach);

// The post-processor's blur factor changes from frame to frame, so its chain's
// filter is worked out per frame, without allocating: along each axis a pass
// keeps half the picture and blurs the other half with the pass's taps, so
// the chain seen along an axis is ((1 + K) / 2) applied `passes` times. Its
// square, across and then down, has the chain's spread along both axes.
// Fills `half` (index i is i texels off centre) and returns true when all but
// a ten-thousandth of the chain's weight lies within `radius` texels (at most
// kMaxChainRadius); false otherwise, and then nothing is usable.
constexpr int kMaxChainRadius = 64;
struct ChainAxisKernel {
    std::array<double, kMaxChainRadius + 1> half{};
    int radius = 0;
};
bool chainAxisKernel(int passes, double spacing, int radius, ChainAxisKernel& out);

// That kernel as fetches, without allocating: the centre, then neighbouring
// texels in pairs; false when more than `maxTaps` fetches would be needed.
struct BlurTapArray {
    static constexpr std::size_t kMax = kMaxChainRadius / 2 + 2;
    std::array<BlurTap, kMax> taps{};
    std::size_t count = 0;
};
bool blurTaps(const ChainAxisKernel& kernel, std::size_t maxTaps, BlurTapArray& out);

// A fragment shader for one pass of up to `taps` fetches (the centre and
// taps - 1 pairs) whose offsets and weights come from the uniform arrays
// blur_offset and blur_weight (unused ones weigh 0); blur_step as below.
std::string uniformTapsBlurFragment(int taps);

// A fragment shader for one pass: samples diffuse_tex at texture coordinate 0
// plus and minus each tap's offset times the uniform vec2 blur_step (one texel
// along the pass's axis).
std::string separableBlurFragment(const std::vector<BlurTap>& taps);

}  // namespace kelm
