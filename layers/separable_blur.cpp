/*
 * Works out one-axis blur kernels that stand in for a chain of cross-shaped passes, turns them
 * into texture fetches and writes the GLSL that runs them. There are two routes.
 * separableCrossBlurKernel uses vectors and power iteration, and separableBlurFragment writes such
 * taps into the source as literals. chainAxisKernel and the array form of blurTaps work in fixed
 * arrays and can refuse, so their results count only once both have returned true; their taps suit
 * uniformTapsBlurFragment. Either kernel holds the centre and one side, scaled so that the centre
 * plus twice the rest is 1.
 */
#include "layers/separable_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelm {

namespace {

// The binomial 1-6-15-20-15-6-1 over 64 of one axis of a cross pass.
constexpr double kBinomial[7] = {1 / 64.0, 6 / 64.0, 15 / 64.0, 20 / 64.0, 15 / 64.0, 6 / 64.0, 1 / 64.0};

using Kernel = std::vector<double>;  // index i is texel i - reach

// One axis of one pass in texels: each tap falls between two texels.
Kernel axisKernel(double spacing, int reach) {
    Kernel k(static_cast<std::size_t>(2 * reach + 1), 0.0);
    for (int i = 0; i < 7; ++i) {
        // At spacing 1.5 the tap i = 2 lies at -1.5: floor gives -2 and part 0.5, so texels -2 and
        // -1 get half of its 15/64 each. Truncation instead of floor would misplace the taps left
        // of the centre.
        const double at = (i - 3) * spacing;
        const double below = std::floor(at);
        const double part = at - below;
        const int t = static_cast<int>(below) + reach;
        if (t < 0 || t + 1 >= static_cast<int>(k.size())) continue;
        k[static_cast<std::size_t>(t)] += kBinomial[i] * (1.0 - part);
        k[static_cast<std::size_t>(t + 1)] += kBinomial[i] * part;
    }
    return k;
}

// All three kernels share one length and centre. Offsets i - reach and j - reach add up to index i
// + j - reach, and products that land outside are dropped, so `reach` must cover the whole chain
// to keep the sum at 1.
Kernel convolve(const Kernel& a, const Kernel& b, int reach) {
    Kernel out(a.size(), 0.0);
    const int n = static_cast<int>(a.size());
    for (int i = 0; i < n; ++i) {
        if (a[static_cast<std::size_t>(i)] == 0.0) continue;
        for (int j = 0; j < n; ++j) {
            const int k = i + j - reach;
            if (k >= 0 && k < n)
                out[static_cast<std::size_t>(k)] += a[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(j)];
        }
    }
    return out;
}

// The axis kernel convolved with itself 0 to passes times. A chain of cross
// passes is the sum over j of C(passes, j) / 2^passes times the j-fold kernel
// down and the (passes - j)-fold kernel across.
std::vector<Kernel> axisPowers(int passes, double spacing, int reach) {
    const Kernel one = axisKernel(spacing, reach);
    std::vector<Kernel> powers(static_cast<std::size_t>(passes) + 1, Kernel(one.size(), 0.0));
    // The 0-fold kernel is a single 1 at the centre, which leaves a picture unchanged; the other
    // powers build on it.
    powers[0][static_cast<std::size_t>(reach)] = 1.0;
    for (int j = 1; j <= passes; ++j) powers[static_cast<std::size_t>(j)] = convolve(powers[j - 1], one, reach);
    return powers;
}

// The binomial coefficient is built factor by factor, without factorials: for 4 passes and j = 2,
// c goes 1, 4, 6, and 6 / 16 gives 0.375. The weights over j = 0 to passes sum to 1.
double chainWeight(int passes, int j) {
    double c = 1.0;
    for (int i = 0; i < j; ++i) c = c * (passes - i) / (i + 1);
    return c / std::pow(2.0, passes);
}

// Per pass the outermost tap lies 3 spacings out and its split may touch one texel more. Two
// passes at spacing 1.5 give 2 * (5 + 1) + 1 = 13.
int reachOf(int passes, double spacing) { return passes * (static_cast<int>(std::ceil(3.0 * spacing)) + 1) + 1; }

}  // namespace

std::vector<double> crossBlurChainKernel(int passes, double spacing, int reach) {
    // The powers are built at the chain's full reach even when a smaller square is asked for, so
    // the crop happens once, at the end. The result is not rescaled, and a cropped kernel sums to
    // less than 1.
    const int full = std::max(reach, reachOf(passes, spacing));
    const std::vector<Kernel> powers = axisPowers(passes, spacing, full);
    const int side = 2 * reach + 1;
    std::vector<double> k(static_cast<std::size_t>(side) * side, 0.0);
    for (int j = 0; j <= passes; ++j) {
        const double c = chainWeight(passes, j);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                k[static_cast<std::size_t>(y) * side + x] +=
                    c * powers[static_cast<std::size_t>(j)][static_cast<std::size_t>(y - reach + full)] *
                    powers[static_cast<std::size_t>(passes - j)][static_cast<std::size_t>(x - reach + full)];
    }
    return k;
}

std::vector<double> separableCrossBlurKernel(int passes, double spacing, int radius) {
    const int reach = reachOf(passes, spacing);
    const std::vector<Kernel> powers = axisPowers(passes, spacing, reach);
    const std::size_t n = powers[0].size();
    // The chain's kernel is symmetric in its two axes; the outer product of its
    // leading eigenvector with itself is the closest separable kernel. Power
    // iteration, applying the chain as its sum of separable terms.
    Kernel g(n, 1.0);
    for (int iteration = 0; iteration < 60; ++iteration) {
        Kernel next(n, 0.0);
        for (int j = 0; j <= passes; ++j) {
            const Kernel& down = powers[static_cast<std::size_t>(j)];
            const Kernel& across = powers[static_cast<std::size_t>(passes - j)];
            double dot = 0.0;
            // A term is a column times a row, so applying it takes one dot product and one scaled
            // add, never the n by n matrix.
            for (std::size_t i = 0; i < n; ++i) dot += across[i] * g[i];
            const double c = chainWeight(passes, j) * dot;
            for (std::size_t i = 0; i < n; ++i) next[i] += c * down[i];
        }
        double norm = 0.0;
        for (double v : next) norm += v * v;
        norm = std::sqrt(norm);
        if (norm == 0.0) break;
        // Rescaling to length 1 each round stops the vector from shrinking away. The start and the
        // weights are not negative, so g keeps one sign and can serve as a blur kernel.
        for (std::size_t i = 0; i < n; ++i) g[i] = next[i] / norm;
    }
    std::vector<double> half(static_cast<std::size_t>(radius) + 1, 0.0);
    // Entries past the chain's reach stay 0 when `radius` is larger.
    for (int i = 0; i <= radius && i <= reach; ++i) half[static_cast<std::size_t>(i)] = g[static_cast<std::size_t>(reach + i)];
    double sum = half[0];
    for (std::size_t i = 1; i < half.size(); ++i) sum += 2.0 * half[i];
    for (double& v : half) v /= sum;
    return half;
}

std::vector<BlurTap> blurTaps(const std::vector<double>& kernel) {
    std::vector<BlurTap> taps;
    if (kernel.empty()) return taps;
    taps.push_back({0.0f, static_cast<float>(kernel[0])});
    // Texels a and a + 1 become one fetch at their weighted mean. Weights 0.3 at 1 and 0.1 at 2
    // give weight 0.4 at offset 1.25, where linear filtering returns 0.75 and 0.25 of the two, so
    // 0.3 and 0.1 again. The texture must therefore be filtered linearly.
    for (std::size_t a = 1; a < kernel.size(); a += 2) {
        const double wa = kernel[a];
        const double wb = a + 1 < kernel.size() ? kernel[a + 1] : 0.0;
        const double w = wa + wb;
        if (w <= 0.0) continue;
        taps.push_back({static_cast<float>((static_cast<double>(a) * wa + static_cast<double>(a + 1) * wb) / w), static_cast<float>(w)});
    }
    return taps;
}

bool chainAxisKernel(int passes, double spacing, int radius, ChainAxisKernel& out) {
    radius = std::min(radius, kMaxChainRadius);
    // Written as a negated comparison so that a NaN spacing is refused too.
    if (passes < 0 || radius < 0 || !(spacing >= 0.0)) return false;
    // One pass along the axis: half the centre texel and half of the binomial
    // taps, each split between the two texels round it. It reaches `reach`.
    const int reach = static_cast<int>(std::ceil(3.0 * spacing)) + 1;
    constexpr int kMaxReach = 16;
    // Spacings up to 5 fit, since ceil(15) + 1 is 16. The + 1 in `reach` matters for whole
    // spacings: at spacing 1 the last tap sits on texel 3, and the bounds test below would drop it
    // if texel 4 had no place.
    if (reach > kMaxReach) return false;
    std::array<double, 2 * kMaxReach + 1> pass{};
    pass[static_cast<std::size_t>(reach)] += 0.5;
    for (int i = 0; i < 7; ++i) {
        const double at = (i - 3) * spacing;
        const double below = std::floor(at);
        const double part = at - below;
        const int t = static_cast<int>(below) + reach;
        if (t < 0 || t + 1 > 2 * reach) continue;
        pass[static_cast<std::size_t>(t)] += 0.5 * kBinomial[i] * (1.0 - part);
        pass[static_cast<std::size_t>(t + 1)] += 0.5 * kBinomial[i] * part;
    }
    // The chain: the pass applied `passes` times, kept to `radius` texels
    // round the centre, and what falls beyond counted.
    constexpr int kSide = 2 * kMaxChainRadius + 1;
    std::array<double, kSide> now{}, next{};
    now[static_cast<std::size_t>(kMaxChainRadius)] = 1.0;
    double lost = 0.0;
    for (int p = 0; p < passes; ++p) {
        next.fill(0.0);
        for (int i = 0; i < kSide; ++i) {
            const double w = now[static_cast<std::size_t>(i)];
            if (w == 0.0) continue;
            for (int k = 0; k <= 2 * reach; ++k) {
                const int j = i + k - reach;
                const double v = w * pass[static_cast<std::size_t>(k)];
                // Weight that leaves the radius is added to `lost` and never comes back, so `now`
                // and `lost` together stay at 1. As radius is at most kMaxChainRadius, this test
                // also keeps j inside the array.
                if (j < kMaxChainRadius - radius || j > kMaxChainRadius + radius)
                    lost += v;
                else
                    next[static_cast<std::size_t>(j)] += v;
            }
        }
        now = next;
    }
    if (lost > 1e-4) return false;
    // The two sides are mirror images but for the rounding; average them.
    double sum = 0.0;
    for (int i = 0; i <= radius; ++i) {
        const double v = 0.5 * (now[static_cast<std::size_t>(kMaxChainRadius + i)] +
                                now[static_cast<std::size_t>(kMaxChainRadius - i)]);
        out.half[static_cast<std::size_t>(i)] = v;
        sum += i == 0 ? v : 2.0 * v;
    }
    // Makes up for the small loss allowed above. Entries past `radius` are not cleared and may be
    // left from an earlier call, so readers must stop at out.radius.
    for (int i = 0; i <= radius; ++i) out.half[static_cast<std::size_t>(i)] /= sum;
    out.radius = radius;
    return true;
}

bool blurTaps(const ChainAxisKernel& kernel, std::size_t maxTaps, BlurTapArray& out) {
    out.count = 0;
    maxTaps = std::min(maxTaps, BlurTapArray::kMax);
    // For an odd radius the last pair has no second texel; the 0 given here keeps a stale entry
    // out of the sum.
    const auto weight = [&](int i) { return i <= kernel.radius ? kernel.half[static_cast<std::size_t>(i)] : 0.0; };
    out.taps[out.count++] = {0.0f, static_cast<float>(weight(0))};
    for (int a = 1; a <= kernel.radius; a += 2) {
        const double wa = weight(a), wb = weight(a + 1), w = wa + wb;
        if (w <= 0.0) continue;
        // Returning here leaves `out` with the first taps only, whose weights no longer add up to
        // 1.
        if (out.count >= maxTaps) return false;
        out.taps[out.count++] = {static_cast<float>((a * wa + (a + 1) * wb) / w), static_cast<float>(w)};
    }
    return true;
}

// The count goes into the source as a literal because GLSL 1.10 wants constant array sizes. It
// must be at least 1, as blur_weight[0] is read outside the loop.
std::string uniformTapsBlurFragment(int taps) {
    const std::string n = std::to_string(taps);
    return "#version 110\n"
           "uniform sampler2D diffuse_tex;\n"
           "uniform vec2 blur_step;\n"
           "uniform float blur_offset[" + n + "];\n"
           "uniform float blur_weight[" + n + "];\n"
           "void main()\n"
           "{\n"
           "\tvec2 uv = gl_TexCoord[0].xy;\n"
           "\tvec4 sum = blur_weight[0] * texture2D(diffuse_tex, uv);\n"
           "\tfor (int i = 1; i < " + n + "; ++i)\n"
           "\t\tsum += blur_weight[i] * (texture2D(diffuse_tex, uv + blur_offset[i] * blur_step) +\n"
           "\t\t                        texture2D(diffuse_tex, uv - blur_offset[i] * blur_step));\n"
           "\tgl_FragColor = sum;\n"
           "}\n";
}

std::string separableBlurFragment(const std::vector<BlurTap>& taps) {
    std::string s =
        "#version 110\n"
        "uniform sampler2D diffuse_tex;\n"
        "uniform vec2 blur_step;\n"
        "void main()\n"
        "{\n"
        "\tvec2 uv = gl_TexCoord[0].xy;\n"
        "\tvec4 sum = vec4(0.0);\n";
    // Exponent form: GLSL 1.10 takes no integer where a float is meant.
    char line[160];
    // The first tap is taken as the centre and its offset is ignored. A pair's line comes to about
    // 145 characters; snprintf would cut text longer than the buffer without notice.
    for (std::size_t i = 0; i < taps.size(); ++i) {
        if (i == 0) {
            std::snprintf(line, sizeof line, "\tsum += %.9e * texture2D(diffuse_tex, uv);\n", taps[i].weight);
        } else {
            std::snprintf(line, sizeof line,
                          "\tsum += %.9e * (texture2D(diffuse_tex, uv + %.9e * blur_step) + "
                          "texture2D(diffuse_tex, uv - %.9e * blur_step));\n",
                          taps[i].weight, taps[i].offset, taps[i].offset);
        }
        s += line;
    }
    s += "\tgl_FragColor = sum;\n}\n";
    return s;
}

}  // namespace kelm
