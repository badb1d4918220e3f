/*
 * Paints a 306 x 154 title picture and a 32 x 32 round icon in code and hands each to the caller's
 * sink under a fixed file name. Both painters work from back to front, because later drawing goes
 * over what is already on the canvas. Scattered detail comes from noise and hash calls with
 * constant seeds, and the two fonts are passed in by the caller.
 */
#include <cmath>

#include "tools/kelm-assets/data_pack/artwork.h"
#include "tools/kelm-assets/data_pack/images.h"
#include "tools/kelm-assets/data_pack/noise.h"

namespace kelm::assets {

namespace {

Canvas dialogPicture(const Fonts& f) {
    Canvas c(306, 154);
    c.shade([](float x, float y) {
        // The glow below peaks at v = 0.72, which is y = 0.72 * 154 = 111, so the line drawn at y
        // = 112 runs through its brightest part.
        float u = x / 306.0f, v = y / 154.0f;
        Rgba top = rgb(0.10f, 0.05f, 0.16f), bottom = rgb(0.01f, 0.02f, 0.05f);
        Rgba o = mix(top, bottom, v);
        // A warm glow low on the horizon and drifting haze.
        float glow = std::exp(-std::pow((v - 0.72f) / 0.12f, 2.0f)) * (0.6f + 0.4f * std::sin(u * 3.0f));
        float haze = fbm(x / 40.0f, y / 18.0f, 31, 4) * 0.08f;
        o.r += 0.45f * glow + haze;
        o.g += 0.08f * glow + haze * 0.7f;
        o.b += 0.05f * glow + haze * 1.3f;
        return o;
    });
    // A horizon line and a few distant stars.
    drawLine(c, 0, 112, 306, 112, 1.0f, rgb(1.0f, 0.5f, 0.3f, 0.5f));
    for (int i = 0; i < 40; ++i) {
        // The second hash argument, 1 to 4, gives star i its separate x, y, radius and opacity.
        // Scaling y by 95 rather than 154 keeps the stars above the horizon.
        float x = hashUnit(i, 1, 77) * 306.0f, y = hashUnit(i, 2, 77) * 95.0f;
        fillCircle(c, x, y, 0.5f + hashUnit(i, 3, 77), rgb(1, 1, 1, 0.3f + 0.5f * hashUnit(i, 4, 77)));
    }
    TextStyle title;
    title.size = 64;
    title.trackingPerEm = 0.16f;
    title.colour = rgb(0.96f, 0.95f, 0.97f);
    title.glowRadius = 10;
    title.glow = rgb(0.9f, 0.25f, 0.15f, 0.55f);
    Box b = drawText(c, f.bold, "KELM", title, 153, 62, Anchor::Centre);
    TextStyle sub;
    sub.size = 11;
    sub.trackingPerEm = 0.4f;
    sub.colour = rgb(0.8f, 0.78f, 0.85f);
    // Placed from the box the title returned, so it moves along if the title's size changes.
    drawText(c, f.book, "REAL-TIME DEMO", sub, 153, b.y + b.h + 14, Anchor::Centre);
    return c;
}

Canvas icon(const Fonts& f) {
    Canvas c(32, 32);
    fillCircle(c, 16, 16, 15.5f, rgb(0.08f, 0.06f, 0.12f));
    drawRing(c, 16, 16, 13.5f, 2.0f, rgb(0.89f, 0.12f, 0.08f));
    TextStyle s;
    s.size = 19;
    s.colour = rgb(0.97f, 0.97f, 0.98f);
    drawText(c, f.bold, "K", s, 16, 16, Anchor::Centre);
    return c;
}

}  // namespace

bool makeDialogArt(const Fonts& f, const ImageSink& sink) {
    // A false from the first sink call stops here, and the icon is never drawn.
    return sink("dialog.png", dialogPicture(f), 3) && sink("icon.png", icon(f), 4);
}

}  // namespace kelm::assets
