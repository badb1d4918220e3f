// Textures of the scene materials. A light map holds soft baked shading (dark
// in corners and seams); a normal map holds object-space normals around +Y,
// so only floors carry one.
#include <cmath>
#include <functional>

#include "tools/kelm-assets/data_pack/noise.h"
#include "tools/kelm-assets/data_pack/scenes.h"

namespace kelm::assets {

namespace {

// Texture side in texels. It also sets the sampling step of the normal maps, so changing it alters
// their apparent depth unless the strengths change too.
constexpr int kSize = 256;

using Shade = std::function<Rgba(float u, float v)>;

// Shades work in 0..1 coordinates, so patterns do not depend on the pixel size. The sink's result
// is passed back to let the caller stop on failure.
bool emit(const ImageSink& sink, const std::string& name, const Shade& shade, int channels = 3) {
    Canvas c(kSize, kSize);
    c.shade([&](float x, float y) { return shade(x / kSize, y / kSize); });
    return sink(name, c, channels);
}

// Shading that a bake would give a tile of the pattern: dim towards the edges.
Shade lightMap(float base, float edge, std::uint32_t seed, int cells) {
    // Captured by value, because the returned function runs after these parameters are gone.
    return [=](float u, float v) {
        const float cu = std::fmod(u * static_cast<float>(cells), 1.0f), cv = std::fmod(v * static_cast<float>(cells), 1.0f);
        // Distance to the nearest cell edge, from 0 on the edge to 0.5 in the middle. With 4
        // cells, u = 0.3 and v = 0.125 give cu = 0.2, cv = 0.5 and e = 0.2.
        const float e = std::min(std::min(cu, 1.0f - cu), std::min(cv, 1.0f - cv));
        const float n = fbm(u * 8.0f, v * 8.0f, seed, 3, 8);
        const float l = base + edge * smooth01(0.0f, 0.25f, e) + 0.05f * n;
        return rgb(l, l * 0.97f, l * 0.94f);
    };
}

// Normals of a height field around +Y, encoded as n x 0.5 + 0.5.
Shade normalMap(const std::function<float(float, float)>& height, float strength) {
    return [=](float u, float v) {
        // One texel. Near the border the neighbours lie just outside 0..1, so height must accept
        // such coordinates.
        const float h = 1.0f / kSize;
        // The difference is not divided by the distance 2h; strength covers that scale.
        const float dx = (height(u + h, v) - height(u - h, v)) * strength;
        const float dz = (height(u, v + h) - height(u, v - h)) * strength;
        const float len = std::sqrt(dx * dx + 1.0f + dz * dz);
        // Flat ground encodes as 0.5, 1, 0.5. With dx = 1 and dz = 0 the result is about 0.146,
        // 0.854, 0.5, leaning away from the rise.
        return rgb((-dx / len) * 0.5f + 0.5f, (1.0f / len) * 0.5f + 0.5f, (-dz / len) * 0.5f + 0.5f);
    };
}

// Used for both colour and normals, so the dark grooves and the relief line up. The 4 x 4 grid
// must also match the cell count of the tile light map.
float tileHeight(float u, float v) {
    const float cu = std::fmod(u * 4.0f, 1.0f), cv = std::fmod(v * 4.0f, 1.0f);
    const float e = std::min(std::min(cu, 1.0f - cu), std::min(cv, 1.0f - cv));
    return smooth01(0.0f, 0.04f, e) + 0.1f * fbm(u * 16.0f, v * 16.0f, 31, 3, 16);
}

float flagstoneHeight(float u, float v) {
    // A narrow band of the noise, 0.35 to 0.42, separates low gaps from raised stones, which gives
    // irregular outlines instead of a grid.
    const float n = fbm(u * 6.0f, v * 6.0f, 77, 4, 6);
    return smooth01(0.35f, 0.42f, n) + 0.15f * fbm(u * 24.0f, v * 24.0f, 78, 2, 24);
}

}  // namespace

bool makeSceneTextures(const ImageSink& sink) {
    // The && chain stops at the first image the sink rejects; earlier ones have already been
    // delivered.
    const bool ok =
        emit(sink, "scene_tiles.png",
             [](float u, float v) {
                 const float h = tileHeight(u, v);
                 const float n = fbm(u * 10.0f, v * 10.0f, 5, 4, 10);
                 return mix(rgb(0.18f, 0.2f, 0.24f), rgb(0.62f, 0.66f, 0.72f), h * (0.7f + 0.3f * n));
             }) &&
        emit(sink, "scene_tiles.png.light", lightMap(0.12f, 0.2f, 6, 4)) &&
        emit(sink, "scene_tiles.png.normal", normalMap(tileHeight, 6.0f)) &&
        emit(sink, "scene_flagstone.png",
             [](float u, float v) {
                 const float h = flagstoneHeight(u, v);
                 return mix(rgb(0.2f, 0.17f, 0.14f), rgb(0.58f, 0.52f, 0.44f), h);
             }) &&
        emit(sink, "scene_flagstone.png.light", lightMap(0.1f, 0.18f, 9, 2)) &&
        emit(sink, "scene_flagstone.png.normal", normalMap(flagstoneHeight, 4.0f)) &&
        emit(sink, "scene_stone.png",
             [](float u, float v) {
                 const float n = fbm(u * 8.0f, v * 8.0f, 11, 5, 8);
                 return mix(rgb(0.3f, 0.29f, 0.28f), rgb(0.7f, 0.68f, 0.64f), n);
             }) &&
        emit(sink, "scene_stone.png.light", lightMap(0.1f, 0.22f, 12, 1)) &&
        emit(sink, "scene_metal.png",
             [](float u, float v) {
                 // The scale is 32 times finer in v than in u, which stretches the noise into long
                 // streaks along u.
                 const float brushed = fbm(u * 2.0f, v * 64.0f, 21, 3, 0);
                 const float band = 0.5f + 0.5f * std::cos(v * 6.2831853f * 8.0f);
                 return mix(rgb(0.42f, 0.45f, 0.5f), rgb(0.85f, 0.88f, 0.92f), 0.6f * brushed + 0.2f * band);
             }) &&
        emit(sink, "scene_metal.png.light", lightMap(0.14f, 0.14f, 22, 8)) &&
        emit(sink, "scene_marble.png",
             [](float u, float v) {
                 const float t = u * 6.0f + 3.0f * fbm(u * 4.0f, v * 4.0f, 41, 5, 4);
                 // An exponent below 1 lifts small values, 0.1 to about 0.45, so dark veins stay
                 // thin around the sine's zeros. A low value here means vein, a high one pale
                 // stone.
                 const float vein = std::pow(std::fabs(std::sin(t * 3.14159f)), 0.35f);
                 return mix(rgb(0.45f, 0.43f, 0.42f), rgb(0.94f, 0.92f, 0.9f), vein);
             }) &&
        emit(sink, "scene_marble.png.light", lightMap(0.16f, 0.12f, 42, 1)) &&
        emit(sink, "scene_panel.png",
             [](float u, float v) {
                 const float gu = std::fmod(u * 2.0f, 1.0f), gv = std::fmod(v * 4.0f, 1.0f);
                 // Measured in panel units, and panels are 128 by 64 texels, so the 0.03 limit
                 // below spans about 3.8 texels across and 1.9 down.
                 const float seam = std::min(std::min(gu, 1 - gu), std::min(gv, 1 - gv));
                 const float s = smooth01(0.0f, 0.03f, seam);
                 return mix(rgb(0.05f, 0.05f, 0.07f), rgb(0.5f, 0.36f, 0.3f), s * (0.8f + 0.2f * fbm(u * 9, v * 9, 51, 3, 9)));
             }) &&
        emit(sink, "scene_panel.png.light", lightMap(0.1f, 0.16f, 52, 2)) &&
        emit(sink, "scene_glow.png",
             [](float u, float v) {
                 const float d = std::hypot(u - 0.5f, v - 0.5f);
                 // Peaks at radius 0.3 and falls to 1/e about 0.056 to either side.
                 const float ring = std::exp(-std::pow((d - 0.3f) * 18.0f, 2.0f));
                 return mix(rgb(0.9f, 0.35f, 0.1f), rgb(1.0f, 0.9f, 0.6f), ring);
             }) &&
        emit(sink, "scene_glow.png.light", [](float, float) { return rgb(0.45f, 0.4f, 0.35f); }) &&
        emit(
            sink, "scene_glass.png",
            [](float u, float v) {
                const float n = fbm(u * 5.0f, v * 5.0f, 61, 3, 5);
                // The fourth value is alpha, so this image asks for 4 channels instead of the
                // default 3. Noise of 0.5 gives an alpha of 0.475.
                return rgb(0.55f + 0.3f * n, 0.75f + 0.2f * n, 0.95f, 0.35f + 0.25f * n);
            },
            4) &&
        emit(sink, "scene_logo.png", [](float u, float v) {
            // Using u + v makes the stripes diagonal. The sine exceeds 0.5 for two thirds of its
            // cycle, so pale stripes are about twice as wide as red ones.
            const float stripe = smooth01(0.45f, 0.55f, std::fabs(std::sin((u + v) * 3.14159f * 6.0f)));
            return mix(rgb(0.75f, 0.12f, 0.08f), rgb(0.95f, 0.92f, 0.88f), stripe);
        });
    return ok;
}

}  // namespace kelm::assets
