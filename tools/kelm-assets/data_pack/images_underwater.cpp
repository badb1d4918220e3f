// The underwater layer's six pictures. They are asked for as ".jpg" files, so
// they are written as JPEG.
#include <cmath>

#include "tools/kelm-assets/data_pack/images_underwater.h"
#include "tools/kelm-assets/data_pack/jpeg_file.h"
#include "tools/kelm-assets/data_pack/noise.h"

namespace kelm::assets {

namespace {

float gauss(float x, float width) { return std::exp(-(x * x) / (2.0f * width * width)); }

// Ripple sprite: thin rings whose red and green differ in phase, so the
// refraction they cause leans one way on one side of a ring and the other
// way on the other. Mostly dark: hundreds of sprites add up.
Canvas rippleSprite() {
    Canvas c(256, 256);
    c.shade([](float x, float y) {
        const float dx = (x - 128.0f) / 128.0f, dy = (y - 128.0f) / 128.0f;
        const float d = std::hypot(dx, dy);
        const float envelope = smooth01(1.0f, 0.55f, d) * gauss(d - 0.45f, 0.3f);
        const float wave = 0.5f + 0.5f * std::sin(d * 28.0f);
        const float waveG = 0.5f + 0.5f * std::sin(d * 28.0f + 1.3f);
        return rgb(0.22f * envelope * wave, 0.22f * envelope * waveG, 0.05f * envelope);
    });
    return c;
}

// Caustics: the bright net of light that a wavy surface focuses on the
// ground, as the thin ridges of two noise fields. Tiles in both directions.
Canvas caustics() {
    Canvas c(256, 256);
    c.shade([](float x, float y) {
        const float u = x / 256.0f * 8.0f, v = y / 256.0f * 8.0f;
        const float a = fbm(u, v, 1012, 3, 8);
        const float b = fbm(u + 3.7f, v + 1.9f, 2024, 3, 8);
        const float ridgeA = std::pow(1.0f - std::fabs(a - 0.5f) * 2.0f, 16.0f);
        const float ridgeB = std::pow(1.0f - std::fabs(b - 0.5f) * 2.0f, 20.0f);
        // Ten planes of it add up: mostly dark, with a thin bright net.
        const float l = clamp01(0.02f + 0.45f * ridgeA + 0.3f * ridgeB);
        return rgb(l * 0.85f, l * 0.95f, l);
    });
    return c;
}

// Fog: the seabed fades into the dark away from the middle of its floor.
Canvas fog() {
    Canvas c(256, 256);
    c.shade([](float x, float y) {
        const float d = std::hypot(x - 128.0f, y - 128.0f) / 128.0f;
        const float l = smooth01(1.0f, 0.15f, d);
        return rgb(l, l, l);
    });
    return c;
}

// God ray: a soft vertical shaft, brightest along its middle and at its top.
Canvas godRay() {
    Canvas c(128, 256);
    c.shade([](float x, float y) {
        const float across = gauss((x - 64.0f) / 64.0f, 0.28f) * smooth01(1.0f, 0.8f, std::fabs(x - 64.0f) / 64.0f);
        const float along = 1.0f - y / 256.0f;
        const float streaks = 0.75f + 0.25f * valueNoise(x / 9.0f, y / 80.0f, 77);
        const float l = clamp01(across * (0.35f + 0.65f * along) * streaks);
        return rgb(l, l, l);
    });
    return c;
}

// Particle: a small glowing mote with a bright core.
Canvas particle() {
    Canvas c(64, 64);
    c.shade([](float x, float y) {
        const float d = std::hypot(x - 32.0f, y - 32.0f) / 32.0f;
        const float l = clamp01(gauss(d, 0.12f) + 0.35f * gauss(d, 0.35f)) * smooth01(1.0f, 0.85f, d);
        return rgb(l, l, l);
    });
    return c;
}

// The ball's rays: a swirl of light spokes from the centre, fading outwards.
Canvas swirl() {
    Canvas c(256, 256);
    c.shade([](float x, float y) {
        const float dx = (x - 128.0f) / 128.0f, dy = (y - 128.0f) / 128.0f;
        const float d = std::hypot(dx, dy);
        const float angle = std::atan2(dy, dx) + d * 2.2f;
        const float spokes = std::pow(0.5f + 0.5f * std::sin(angle * 12.0f), 14.0f);
        const float fine = 0.6f + 0.4f * std::sin(angle * 37.0f + 1.0f);
        // Thirty of these planes are added over each other around the ball,
        // so each one is mostly black.
        const float l = clamp01(0.5f * spokes * fine * std::pow(smooth01(1.0f, 0.0f, d), 4.0f) + 0.5f * gauss(d, 0.04f));
        return rgb(l, l * 0.95f, l * 0.85f);
    });
    return c;
}

}  // namespace

bool makeUnderwaterImages(const std::string& folder, std::vector<std::string>& names, std::string& error) {
    struct Picture {
        const char* name;
        Canvas (*make)();
    };
    const Picture pictures[] = {
        {"distoring.jpg", rippleSprite}, {"1012.jpg", caustics},          {"fogout.jpg", fog},
        {"godray.jpg", godRay},          {"partikel-center.jpg", particle}, {"strudel.jpg", swirl},
    };
    for (const Picture& p : pictures) {
        if (!writeJpeg(folder + "/" + p.name, p.make(), 92, error)) return false;
        names.push_back(p.name);
    }
    return true;
}

}  // namespace kelm::assets
