// The maker logo and the images of the first scenes: the line images the
// logo layer traces, the lettering with its glow, overlay and blur, the lens
// flare sprites, particles, star noise, grain, swoosh streaks, sky and ground.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/kelm-assets/data_pack/artwork.h"
#include "tools/kelm-assets/data_pack/images.h"
#include "tools/kelm-assets/data_pack/logo_outline.h"
#include "tools/kelm-assets/data_pack/noise.h"

namespace kelm::assets {

namespace {

// Even-odd inside test of one ring, for the point (x, y).
bool insideRing(const Ring& r, float x, float y) {
    bool in = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too. An empty
    // ring skips the loop and counts as outside.
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        const float xi = float(r[i].x), yi = float(r[i].y), xj = float(r[j].x), yj = float(r[j].y);
        // Counts the edges crossed to the right of the point. Comparing both ends with the same
        // strict test gives a shared vertex to one edge only and drops horizontal edges, so yj -
        // yi is never zero here. For the square 0..10 and the point (5, 5), the edge at x = 10
        // flips the flag and the one at x = 0 does not: inside.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// Coverage of the lettering, 4 x 4 samples a pixel.
Mask letteringMask() {
    Mask m(kLogoWidth, kLogoHeight);
    for (const Glyph& g : logoGlyphs()) {
        // The box starts inverted so that the first point sets all four sides. The pixel loops run
        // over it without clipping, so glyph points must lie within the logo's width and height.
        int x0 = kLogoWidth, x1 = 0, y0 = kLogoHeight, y1 = 0;
        for (const Pixel& p : g.outer) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel, so none falls on the
                        // whole-number coordinates of the outline points.
                        const float px = float(x) + (float(sx) + 0.5f) / 4.0f;
                        const float py = float(y) + (float(sy) + 0.5f) / 4.0f;
                        bool in = insideRing(g.outer, px, py);
                        // Being inside a hole flips the result back to outside, which opens the
                        // counters of the letters.
                        for (const Ring& h : g.holes)
                            if (insideRing(h, px, py)) in = !in;
                        hits += in;
                    }
                // 8 hits of 16 give a coverage of 0.5. The maximum matters where the boxes of two
                // glyphs overlap: a plain store would let the later glyph's zeros erase the
                // earlier one's edge.
                m.ref(x, y) = std::max(m.at(x, y), float(hits) / 16.0f);
            }
    }
    return m;
}

// Rasterised on the first call and kept until the program ends, because four of the pictures below
// start from the same mask. The returned reference stays valid and must be treated as read-only.
const Mask& lettering() {
    static const Mask m = letteringMask();
    return m;
}

// Exact red levels on black: the layer matches them byte for byte.
bool linePicture(const std::vector<std::vector<Pixel>>& paths, const std::vector<int>& levels, Canvas& c) {
    c.fill(rgb(0, 0, 0));
    // levels[i] belongs to paths[i] and is read unchecked, so levels needs at least as many
    // entries as paths. Where two paths share a pixel, the later one is drawn last.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].empty()) return false;
        const Rgba level = rgb(float(levels[i]) / 255.0f, 0, 0);
        for (const Pixel& p : paths[i]) c.blend(p.x, p.y, level);
    }
    return true;
}

// Silver lettering, bright at the top edge, with a cold sheen.
Canvas logoPicture() {
    const Mask& m = lettering();
    Canvas c(kLogoWidth, kLogoHeight);
    for (int y = 0; y < kLogoHeight; ++y)
        for (int x = 0; x < kLogoWidth; ++x) {
            const float a = m.at(x, y);
            if (a <= 0.0f) continue;
            // The gradient runs from row 60 to row 196 and is clamped outside them. Row 128 gives
            // t = 0.5 and a brightness of 0.95 - 0.225 = 0.725 before the sheen.
            const float t = clamp01((float(y) - 60.0f) / 136.0f);
            const float sheen = 0.08f * std::sin(float(x) * 0.02f + float(y) * 0.05f);
            const float v = 0.95f - 0.45f * t + sheen;
            // Coverage goes in as alpha, which keeps the letter edges smooth over whatever the
            // layer puts behind them.
            c.blend(x, y, rgb(v * 0.92f, v * 0.96f, v, a));
        }
    return c;
}

// The colour is constant and only alpha carries the shape. The gain of 1.6 widens the solid part:
// a blurred value of 0.5 becomes 0.8, and from 0.625 upwards the glow is fully opaque.
Canvas glowPicture() {
    const Mask g = blurred(lettering(), 14);
    Canvas c(kLogoWidth, kLogoHeight);
    for (int y = 0; y < kLogoHeight; ++y)
        for (int x = 0; x < kLogoWidth; ++x) c.blend(x, y, rgb(0.85f, 0.95f, 1.0f, clamp01(g.at(x, y) * 1.6f)));
    return c;
}

// Fine scan lines and a bright rim inside the letters.
Canvas logoOverlayPicture() {
    const Mask& m = lettering();
    const Mask soft = blurred(m, 4);
    Canvas c(kLogoWidth, kLogoHeight);
    for (int y = 0; y < kLogoHeight; ++y)
        for (int x = 0; x < kLogoWidth; ++x) {
            const float a = m.at(x, y);
            if (a <= 0.0f) continue;
            // Deep inside a wide stroke the blur is as high as the coverage, so the difference
            // vanishes. Near an edge the blur drops: 1 - 0.7 = 0.3, times 3, gives a rim of 0.9.
            const float rim = clamp01((a - soft.at(x, y)) * 3.0f);
            const float lines = (y % 4 < 2) ? 0.35f : 0.0f;
            // Taking the larger of rim and scan line, not their sum, keeps the lines from showing
            // through the bright rim.
            c.blend(x, y, rgb(1, 1, 1, a * std::max(rim, lines)));
        }
    return c;
}

Canvas blurPicture() {
    const Mask g = blurred(lettering(), 24);
    Canvas c(kLogoWidth / 2, kLogoHeight / 2);
    // The blur is done at full size and only then halved, so its radius of 24 is in full-size
    // pixels and comes to about 12 in the finished picture.
    const Mask small = resized(g, kLogoWidth / 2, kLogoHeight / 2);
    c.fill(rgb(0, 0, 0));
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // The factor 0.3 lies outside the clamp, so even the brightest spot stays at 30
            // percent over the black fill.
            const float v = 0.3f * clamp01(small.at(x, y) * 1.4f);
            c.blend(x, y, rgb(0.9f, 0.95f, 1.0f, v));
        }
    return c;
}

// The full-screen frame over the logo: dark corners, thin guide lines and a
// row of marks under the lower line. The layer shows it bottom row up, so it
// is drawn upside down here.
Canvas overlaySmaller() {
    Canvas c(1024, 512);
    vignette(c, 0.55f, 1.15f, rgb(0, 0, 0.01f, 0.85f));
    // After the flip this line appears 512 - 471 = 41 rows from the top, and the next one 41 rows
    // from the bottom. The marks at rows 32 to 36 then fall below that lower line.
    fillRect(c, 96, 470, 928, 471, rgb(0.7f, 0.8f, 0.9f, 0.25f));
    fillRect(c, 96, 41, 928, 42, rgb(0.7f, 0.8f, 0.9f, 0.25f));
    for (int i = 0; i < 5; ++i) {
        const float x = 96.0f + float(i) * 8.0f;
        fillRect(c, x, 32, x + 4, 36, rgb(0.7f, 0.8f, 0.9f, 0.5f));
    }
    return c;
}

// Radial sprites on black, added by the layers.
template <class F>
Canvas radial(int size, F profile) {
    Canvas c(size, size);
    const float half = float(size) / 2.0f;
    // The corners of the square reach r = 1.41, so a profile has to fade to black by itself beyond
    // r = 1. The profile's own alpha is dropped, and the sprite is opaque.
    c.shade([&](float x, float y) {
        const float r = std::hypot(x - half, y - half) / half;  // 0 centre, 1 edge
        const float angle = std::atan2(y - half, x - half);
        const Rgba v = profile(r, angle);
        return rgb(v.r, v.g, v.b, 1.0f);
    });
    return c;
}

// Falls from 1 at the centre to 0 at the edge, faster with a higher power: at r = 0.5, power 2
// gives 0.25 and power 6 about 0.016. Without the test, r above 1 would make the base negative,
// and a fractional power of that is NaN.
float falloff(float r, float power) { return r >= 1.0f ? 0.0f : std::pow(1.0f - r, power); }

Canvas lens(int index) {
    switch (index) {
        case 0:  // the glow: hot core, wide halo, faint rays
            return radial(256, [](float r, float a) {
                // The absolute cosine of three times the angle peaks six times a turn, one ray
                // every 60 degrees. The power of 24 narrows the peaks to thin spokes.
                const float rays = 0.12f * std::pow(std::fabs(std::cos(a * 3.0f)), 24.0f) * falloff(r, 1.0f);
                const float v = 0.9f * falloff(r, 6.0f) + 0.35f * falloff(r, 2.0f) + rays;
                return rgb(v, v, v);
            });
        case 1:  // a thin ring
            return radial(256, [](float r, float) {
                // The ring is centred at r = 0.75, which is 96 pixels from the middle of this 256
                // pixel sprite.
                const float v = 0.5f * std::exp(-std::pow((r - 0.75f) / 0.05f, 2.0f)) + 0.08f * falloff(r, 2.0f);
                return rgb(v * 0.8f, v * 0.9f, v);
            });
        case 2:  // a soft hexagonal disc
            return radial(256, [](float r, float a) {
                // Folds the angle into one of six 60 degree sectors and measures it from the
                // sector's middle, from -30 to 30 degrees. Pi is added first because fmod keeps
                // the sign of its input, and atan2 returns negative angles for half the circle.
                const float sector = std::fmod(a + 3.14159265f, 1.04719755f) - 0.52359878f;
                // Makes lines of equal hexR hexagons instead of circles. hexR = 0.8 is reached at
                // r = 0.8 in a corner, where the cosine is 0.866, but already at r = 0.69 in the
                // middle of a side.
                const float hexR = r * std::cos(sector) / 0.866f;
                const float v = 0.35f * (1.0f - smooth01(0.7f, 0.8f, hexR));
                return rgb(v * 0.7f, v * 0.9f, v);
            });
        default:  // a wide faint halo with a rainbow rim
            return radial(256, [](float r, float) {
                const float rim = std::exp(-std::pow((r - 0.85f) / 0.08f, 2.0f));
                const float base = 0.12f * falloff(r, 1.5f);
                return rgb(base + 0.18f * rim, base + 0.12f * rim, base + 0.06f * rim);
            });
    }
}

Canvas simpleParticle() {
    return radial(64, [](float r, float) {
        const float v = falloff(r, 2.5f);
        return rgb(v, v, v);
    });
}

// Tiling star noise: sparse points of varied brightness on black.
Canvas starNoise(std::uint32_t seed, int count) {
    constexpr int kSize = 512;
    Canvas c(kSize, kSize);
    c.fill(rgb(0, 0, 0));
    for (int i = 0; i < count; ++i) {
        const float cx = hashUnit(i, 0, seed) * kSize, cy = hashUnit(i, 1, seed) * kSize;
        // Cubing makes most stars dim and a few bright: 0.5 turns into 0.125. The same value also
        // sets the radius, so bright stars are larger.
        const float b = std::pow(hashUnit(i, 2, seed), 3.0f);
        const float radius = 0.6f + 1.2f * b;
        const float tint = hashUnit(i, 3, seed);
        const Rgba colour = rgb(0.85f + 0.15f * tint, 0.9f, 1.0f - 0.2f * tint);
        // At twice the radius the falloff is exp(-4), below 2 percent, so the square can end there
        // without a visible cut.
        const int r = int(std::ceil(radius * 2.0f));
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                // A star near a border continues on the opposite side, which makes the picture
                // tile. kSize is added before the remainder because % keeps a negative sign:
                // column -2 becomes 510.
                const int px = (int(cx) + dx + kSize) % kSize, py = (int(cy) + dy + kSize) % kSize;
                // The distance uses the unwrapped position. With px and py, the wrapped part of a
                // star would measure as far away and vanish.
                const float d = std::hypot(float(int(cx) + dx) + 0.5f - cx, float(int(cy) + dy) + 0.5f - cy);
                const float v = (0.25f + 0.75f * b) * std::exp(-(d * d) / (radius * radius));
                if (v > 0.004f) c.blend(px, py, colour, v);
            }
    }
    return c;
}

// Grey grain around the middle grey, tiling.
Canvas grainTexture() {
    Canvas c(256, 256);
    c.shade([](float x, float y) {
        const int ix = int(x), iy = int(y);
        // Mixes grain of single pixels with grain of 2 x 2 blocks. The weights add up to 1, so
        // hash values from 0 to 1 keep v between 0.3 and 0.7.
        const float n = hashUnit(ix, iy, 0x51ED) * 0.6f + hashUnit(ix / 2, iy / 2, 0x2F1) * 0.4f;
        const float v = 0.3f + 0.4f * n;
        return rgb(v, v, v, 1.0f);
    });
    return c;
}

// Across the streak (u) a bright edge fading to the left; along it (v) a slow
// shimmer that tiles four times over a streak.
Canvas swooshTexture() {
    Canvas c(256, 256);
    c.shade([](float x, float y) {
        const float u = x / 256.0f, v = y / 256.0f;
        const float edge = std::exp(-std::pow((u - 0.85f) / 0.05f, 2.0f));
        // Brightness grows with the square of u up to 0.9, then is cut off linearly to reach zero
        // at the right border: at u = 0.95 the factor is 0.5.
        const float body = 0.35f * std::pow(u, 2.0f) * (u < 0.9f ? 1.0f : std::max(0.0f, 1.0f - (u - 0.9f) * 10.0f));
        const float shimmer = 0.6f + 0.4f * fbm(u * 4.0f, v * 8.0f, 0x5A05, 3, 8);
        const float val = clamp01((edge + body) * shimmer);
        return rgb(val, val, val, 1.0f);
    });
    return c;
}

Canvas skyTexture() {
    Canvas c(512, 512);
    c.shade([](float x, float y) {
        const float t = y / 512.0f;
        const float cloud = smooth01(0.45f, 0.8f, fbm(x / 96.0f, y / 64.0f, 0x5C1, 5, 0));
        const Rgba top = rgb(0.05f, 0.08f, 0.2f), horizon = rgb(0.45f, 0.5f, 0.62f);
        // Squaring t holds the dark upper colour longer: halfway down, the mix is only a quarter
        // of the way to the horizon colour.
        Rgba s = mix(top, horizon, t * t);
        // Clouds cover at most half of the sky colour at the top and a quarter at the bottom.
        s = mix(s, rgb(0.8f, 0.82f, 0.88f), cloud * 0.5f * (1.0f - t * 0.5f));
        s.a = 1.0f;
        return s;
    });
    return c;
}

Canvas groundTexture() {
    Canvas c(512, 512);
    c.shade([](float x, float y) {
        const float n = fbm(x / 40.0f, y / 40.0f, 0x6A0, 5, 0);
        // Cracks follow the contour where the noise passes through 0.5. The strength is 1 on the
        // contour and fades to 0 once the noise is 0.02 away, which leaves thin winding lines.
        const float cracks = smooth01(0.02f, 0.0f, std::fabs(fbm(x / 120.0f, y / 120.0f, 0x6A1, 3, 0) - 0.5f));
        const float v = 0.25f + 0.35f * n - 0.12f * cracks;
        return rgb(v * 1.05f, v, v * 0.9f, 1.0f);
    });
    return c;
}

}  // namespace

// All paths are computed before the first image goes out, so a bad outline produces no files.
// After that the first sink that returns false ends the run, and images already handed over stay
// as they are.
bool makeLogoImages(const ImageSink& sink) {
    std::string error;
    std::vector<std::vector<Pixel>> outlines;
    for (const Glyph& g : logoGlyphs()) {
        outlines.push_back(outlinePath(g.outer, error));
        if (outlines.back().empty()) {
            // The glyph's path was just appended, so size() is its number counted from 1.
            std::fprintf(stderr, "kelm-assets: logo outline %zu: %s\n", outlines.size(), error.c_str());
            return false;
        }
    }
    const std::vector<Pixel> main = strokePath(underline(), error);
    if (main.empty()) {
        std::fprintf(stderr, "kelm-assets: logo underline: %s\n", error.c_str());
        return false;
    }
    {
        Canvas lines2(kLogoWidth, kLogoHeight);
        // There are six levels, one per outline in glyph order. linePicture indexes this list by
        // path, so adding a glyph means adding a level.
        if (!linePicture(outlines, {255, 250, 240, 230, 220, 210}, lines2)) return false;
        if (!sink("vexlor-logo-lines2.png", lines2, 3)) return false;
        Canvas linesMain(kLogoWidth, kLogoHeight);
        if (!linePicture({main}, {255}, linesMain)) return false;
        if (!sink("vexlor-logo-lines-main.png", linesMain, 3)) return false;
    }
    if (!sink("vexlor-logo.png", logoPicture(), 4)) return false;
    if (!sink("vexlor-logo-glow.png", glowPicture(), 4)) return false;
    if (!sink("vexlor-logo-overlay.png", logoOverlayPicture(), 4)) return false;
    if (!sink("vexlor-logo-blur.jpg", blurPicture(), 3)) return false;
    if (!sink("overlaySmaller.png", overlaySmaller(), 4)) return false;
    if (!sink("simple-particle.jpg", simpleParticle(), 3)) return false;
    for (int i = 0; i < 4; ++i)
        if (!sink("lens" + std::to_string(i) + ".jpg", lens(i), 3)) return false;
    if (!sink("rausch.tga", starNoise(0x57A2, 280), 3)) return false;
    if (!sink("rausch2.tga", starNoise(0x57A3, 200), 3)) return false;
    if (!sink("swoosh.jpg", swooshTexture(), 3)) return false;
    if (!sink("noise.jpg", grainTexture(), 3)) return false;
    if (!sink("skybox3.jpg", skyTexture(), 3)) return false;
    return sink("skyboxground.jpg", groundTexture(), 3);
}

}  // namespace kelm::assets
