/*
 * Hashes integer lattice points to fixed values and blends them into smooth noise. valueNoise
 * mixes the four corners of a cell, and fbm adds octaves of it at halving strength.
 */
#include "tools/kelm-assets/data_pack/noise.h"

#include <cmath>

namespace kelm::assets {

std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

std::uint32_t hash2(int x, int y, std::uint32_t seed) {
    return hash32(std::uint32_t(x) * 0x8DA6B343u ^ hash32(std::uint32_t(y) * 0xD8163841u ^ seed));
}

// The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216, still below
// 1.
float hashUnit(int x, int y, std::uint32_t seed) { return float(hash2(x, y, seed) >> 8) / 16777216.0f; }

namespace {
int wrap(int v, int period) {
    if (period <= 0) return v;
    // The remainder of a negative value is negative: -1 with period 4 gives -1, moved up to 3.
    int m = v % period;
    return m < 0 ? m + period : m;
}
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
}  // namespace

float valueNoise(float x, float y, std::uint32_t seed, int period) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = fade(x - fx), ty = fade(y - fy);
    auto at = [&](int dx, int dy) { return hashUnit(wrap(ix + dx, period), wrap(iy + dy, period), seed); };
    const float a = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    const float b = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return a + (b - a) * ty;
}

float fbm(float x, float y, std::uint32_t seed, int octaves, int period) {
    float sum = 0.0f, amp = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(x, y, seed + std::uint32_t(o) * 1013u, period);
        total += amp;
        amp *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        // The coordinates have just doubled, so the period must double too or the finer octaves
        // would not tile with the first.
        if (period > 0) period *= 2;
    }
    return sum / total;
}

}  // namespace kelm::assets
