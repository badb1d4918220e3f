#pragma once
// Deterministic noise for textures and sound: integer hashing only, so the
// same seed gives the same values on every run.
#include <cstdint>

namespace kelm::assets {

std::uint32_t hash32(std::uint32_t x);
std::uint32_t hash2(int x, int y, std::uint32_t seed);
// Uniform in [0, 1).
float hashUnit(int x, int y, std::uint32_t seed);

// Smooth value noise in [0, 1); wraps every `period` cells when period > 0,
// so a texture built from it tiles.
float valueNoise(float x, float y, std::uint32_t seed, int period = 0);
// Sum of octaves, normalised to [0, 1).
float fbm(float x, float y, std::uint32_t seed, int octaves, int period = 0);

// A small fast generator for audio noise (xorshift32).
struct NoiseSource {
    std::uint32_t state;
    explicit NoiseSource(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    // Uniform in [-1, 1).
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

}  // namespace kelm::assets
