/*
 * Composes the demo's pictures, most of them 1280 by 720 overlays that stay transparent where
 * nothing is drawn. Background shading goes down before the text, and the ink box returned by
 * drawText places the rules and smaller lines around a title, so they follow it when its size
 * changes. makeDemoImages runs the makers in a fixed order, passing each result to the sink and
 * stopping at the first refusal. The file names it uses are repeated in demoImageNames, so the two
 * must change together.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/kelm-assets/data_pack/artwork.h"
#include "tools/kelm-assets/data_pack/images.h"
#include "tools/kelm-assets/data_pack/noise.h"

namespace kelm::assets {

namespace {

constexpr int W = 1280, H = 720;
const Rgba kAccent = rgb(0.89f, 0.12f, 0.08f);
const Rgba kPale = rgb(0.93f, 0.94f, 0.96f);
const Rgba kShadow = rgb(0.0f, 0.0f, 0.02f, 0.7f);

TextStyle style(int size, float tracking, Rgba colour, int glow = 0, Rgba glowColour = kShadow) {
    TextStyle s;
    s.size = size;
    s.trackingPerEm = tracking;
    s.colour = colour;
    s.glowRadius = glow;
    s.glow = glowColour;
    return s;
}

Canvas loadingScreen(const Fonts& f) {
    // The bar is drawn behind the image at x 16..316, y 211..371 of this
    // picture (the screen's 400..700 by 245..405 units); the lettering is cut
    // out there so the rising bar fills it.
    Canvas c(512, 512);
    // The gauge is 300 by 160 pixels. Guide lines, ticks and lettering are placed from these
    // edges, so changing them moves the whole group, but not the bar drawn behind the picture.
    const float bx0 = 16, by0 = 211, bx1 = 316, by1 = 371;
    c.shade([&](float x, float y) {
        float d = std::hypot(x - 200.0f, y - 260.0f) / 420.0f;
        float n = fbm(x / 90.0f, y / 90.0f, 7, 4) * 0.05f;
        float v = 0.11f - 0.07f * d + n;
        // A soft rounded card: fully opaque inside, feathered at the rim.
        float qx = std::max(std::fabs(x - 256.0f) - 210.0f, 0.0f);
        float qy = std::max(std::fabs(y - 256.0f) - 210.0f, 0.0f);
        // The card reaches 210 + 36 = 246 from the centre. Alpha is full until 6 pixels inside
        // that rim and gone 8 outside it, so the sides fade out between 240 and 254, just short of
        // the picture's edge at 256.
        float rim = std::hypot(qx, qy) - 36.0f;
        return rgb(v * 0.9f, v * 0.95f, v * 1.15f, 1.0f - smooth01(-6.0f, 8.0f, rim));
    });
    // Engraved guide lines around the gauge.
    drawLine(c, bx0, by0 - 10, bx1 + 150, by0 - 10, 1.0f, rgb(1, 1, 1, 0.18f));
    drawLine(c, bx0, by1 + 10, bx1 + 150, by1 + 10, 1.0f, rgb(1, 1, 1, 0.18f));
    // Nine ticks from bottom to top, 20 pixels apart; i = 0, 4 and 8 are longer and mark the
    // bottom, middle and top of the gauge.
    for (int i = 0; i <= 8; ++i) {
        float y = by1 - (by1 - by0) * float(i) / 8.0f;
        drawLine(c, bx1 + 8, y, bx1 + (i % 4 == 0 ? 26.0f : 16.0f), y, 1.5f, rgb(1, 1, 1, 0.35f));
    }
    // The cut-out lettering, stretched to fill the gauge so the bar rises
    // through the whole height of the letters.
    Mask m = resized(f.bold.render("KELM", 160, 0.03f * 160.0f), int(bx1 - bx0) - 10, int(by1 - by0) - 10);
    int mx = int(bx0) + 5, my = int(by0) + 5;
    // A blur of radius 5 reaches 6 pixels, hence the margin of 6, taken off again when the glow is
    // placed. The glow is painted before the erase so that the letters are cut through it too;
    // painted afterwards it would tint the openings.
    Mask rim = blurred(padded(m, 6), 5);
    c.paintMask(rim, mx - 6, my - 6, rgb(0.9f, 0.3f, 0.2f, 0.25f));
    c.erase(m, mx, my);
    drawText(c, f.book, "LOADING", style(15, 0.45f, rgb(0.75f, 0.75f, 0.8f)), int(bx0) + 4, int(by1) + 22,
             Anchor::TopLeft);
    drawText(c, f.light, "real-time demo", style(18, 0.08f, rgb(0.6f, 0.62f, 0.7f)), int(bx0) + 4,
             int(by0) - 22, Anchor::BottomLeft);
    // An emblem in the free corner: rings and ticks, like a lens.
    const float ex = 410, ey = 130;
    drawRing(c, ex, ey, 52, 2.0f, rgb(1, 1, 1, 0.5f));
    drawRing(c, ex, ey, 38, 7.0f, rgb(kAccent.r, kAccent.g, kAccent.b, 0.8f));
    drawRing(c, ex, ey, 24, 1.5f, rgb(1, 1, 1, 0.35f));
    for (int i = 0; i < 24; ++i) {
        float a = float(i) * 6.2831853f / 24.0f;
        float r0 = i % 6 == 0 ? 58.0f : 60.0f;
        drawLine(c, ex + std::cos(a) * r0, ey + std::sin(a) * r0, ex + std::cos(a) * 66.0f,
                 ey + std::sin(a) * 66.0f, 1.5f, rgb(1, 1, 1, 0.4f));
    }
    fillCircle(c, ex, ey, 6, kPale);
    drawText(c, f.book, "ver. 1", style(13, 0.2f, rgb(0.55f, 0.57f, 0.65f)), 470, 470, Anchor::BottomRight);
    return c;
}

Canvas distortionMap() {
    Canvas c(256, 256);
    c.shade([](float x, float y) {
        auto channel = [&](std::uint32_t seed) {
            // Stretches the noise about its middle and clips it: 0.6 becomes 0.69, while 0.8 would
            // be 1.07 and becomes 1. Separate seeds keep red and green from following the same
            // pattern.
            float v = fbm(x / 32.0f, y / 32.0f, seed, 4, 8);
            return clamp01(0.5f + (v - 0.5f) * 1.9f);
        };
        return rgb(channel(101), channel(202), 0.5f);
    });
    return c;
}

Canvas introTitle(const Fonts& f) {
    Canvas c(W, H);
    letterbox(c, 70, rgb(0, 0, 0, 1.0f));
    vignette(c, 0.75f, 1.35f, rgb(0.0f, 0.01f, 0.03f, 0.55f));
    // The title's bottom edge is fixed at y = 600 and the other lines hang from its ink box: the
    // rule covers 18 to 23 below it with the subtitle centred at 21, and the chapter line ends 20
    // above its top.
    Box b = drawText(c, f.bold, "KELM", style(150, 0.18f, kPale, 14), 96, 600, Anchor::BottomLeft);
    fillRect(c, 100, float(b.y + b.h + 18), 100 + 90, float(b.y + b.h + 23), kAccent);
    drawText(c, f.light, "a journey through light and motion", style(26, 0.12f, rgb(0.85f, 0.87f, 0.9f), 8),
             200, b.y + b.h + 21, Anchor::CentreLeft);
    drawText(c, f.book, "CHAPTER ONE", style(16, 0.5f, rgb(0.7f, 0.72f, 0.78f)), 100, b.y - 20,
             Anchor::BottomLeft);
    return c;
}

Canvas sphereVignette() {
    Canvas c(W, H);
    vignette(c, 0.35f, 1.15f, rgb(0.0f, 0.0f, 0.02f, 1.0f));
    // A faint lens ring where the dark begins.
    c.shade([](float x, float y) {
        // An elliptical ring with Gaussian falloff, peaking at r = 0.78; at r = 0.83 its alpha has
        // dropped from 0.22 to 0.08. Straight up from the centre, 0.78 is 406 pixels, beyond the
        // 360 available, so the ring shows as an arc on each side.
        float r = std::hypot((x - 640.0f) / 640.0f, (y - 360.0f) / 520.0f);
        float ring = std::exp(-std::pow((r - 0.78f) / 0.05f, 2.0f));
        return rgb(0.55f, 0.7f, 1.0f, 0.22f * ring);
    });
    return c;
}

Canvas credit(const Fonts& f, const std::string& name, const std::string& role, int variant) {
    Canvas c(W, H);
    vignette(c, 0.6f, 1.3f, rgb(0, 0, 0.02f, 0.6f));
    // Variant 1 mirrors the layout to the right margin, variant 2 raises it to y = 250, and other
    // values give the lower left. x is therefore a right edge for variant 1 and a left edge
    // otherwise.
    const int x = variant == 1 ? W - 110 : 110;
    const int y = variant == 2 ? 250 : 590;
    const Anchor nameAnchor = variant == 1 ? Anchor::BottomRight : Anchor::BottomLeft;
    Box nb = drawText(c, f.bold, name, style(128, 0.12f, kPale, 16), x, y, nameAnchor);
    const int roleY = nb.y - 22;
    const Anchor roleAnchor = variant == 1 ? Anchor::BottomRight : Anchor::BottomLeft;
    // The 78 is a 60-pixel rule plus an 18-pixel gap. On the left the rule takes the margin and
    // the role moves in; on the right the role keeps the margin and the rule is measured back from
    // rb.
    Box rb = drawText(c, f.book, role, style(28, 0.45f, kAccent, 8), variant == 1 ? x : x + 78, roleY, roleAnchor);
    // Accent rule beside the role, and a thin line under the name.
    const float ry = float(rb.y + rb.h / 2);
    if (variant == 1) fillRect(c, float(rb.x - 78), ry - 2, float(rb.x - 18), ry + 2, kAccent);
    else fillRect(c, float(x), ry - 2, float(x + 60), ry + 2, kAccent);
    const float ly = float(nb.y + nb.h + 16);
    drawLine(c, float(nb.x), ly, float(nb.x + nb.w), ly, 1.0f, rgb(1, 1, 1, 0.45f));
    drawText(c, f.light, "kelm crew", style(18, 0.3f, rgb(0.8f, 0.82f, 0.86f, 0.8f), 6),
             variant == 1 ? nb.x + nb.w : nb.x, int(ly) + 12, variant == 1 ? Anchor::TopRight : Anchor::TopLeft);
    return c;
}

Canvas creditsAll(const Fonts& f) {
    Canvas c(W, H);
    vignette(c, 0.4f, 1.2f, rgb(0, 0, 0.02f, 0.75f));
    drawText(c, f.book, "KELM WAS MADE BY", style(22, 0.5f, rgb(0.8f, 0.82f, 0.88f), 6), W / 2, 220,
             Anchor::Centre);
    const char* names[3] = {"KUVO", "ZEMBLA", "TARVEN"};
    const char* roles[3] = {"code", "music", "graphics"};
    // One size for all three names, the largest at which the longest fits its column.
    int size = 200;
    // Starts from a cap of 200 and keeps the smallest fit. The final 0.1 matches the tracking
    // passed to style below.
    for (const char* n : names) size = std::min(size, f.bold.sizeToFit(n, 330, 90, 0.1f));
    for (int i = 0; i < 3; ++i) {
        // Columns centre on 250, 640 and 1030; the dots sit halfway between them, 195 to the right
        // of the first two.
        int cx = 640 + (i - 1) * 390;
        Box b = drawText(c, f.bold, names[i], style(size, 0.1f, kPale, 12), cx, 360, Anchor::Centre);
        drawText(c, f.book, roles[i], style(26, 0.35f, kAccent, 6), cx, b.y + b.h + 32, Anchor::Centre);
        if (i < 2) fillCircle(c, float(cx + 195), 360, 5, kAccent);
    }
    drawLine(c, 200, 500, 1080, 500, 1.0f, rgb(1, 1, 1, 0.35f));
    return c;
}

// Cards 1 to 6 carry KELM, MADE, of, LIGHT, and, MOTION, which read as one phrase in order. An
// index outside 1 to 5 gets the last card.
Canvas logoCard(const Fonts& f, int index) {
    Canvas c(W, H);
    const Rgba faint = rgb(1, 1, 1, 0.35f);
    switch (index) {
        case 1: {
            vignette(c, 0.5f, 1.3f, rgb(0, 0, 0.02f, 0.7f));
            drawRing(c, 640, 360, 230, 3, faint);
            drawRing(c, 640, 360, 250, 1, faint);
            drawText(c, f.bold, "KELM", style(200, 0.15f, kPale, 20), 640, 360, Anchor::Centre);
            break;
        }
        case 2: {
            fillRect(c, 0, 300, W, 420, rgb(0, 0, 0.02f, 0.55f));
            fillRect(c, 0, 296, W, 299, kAccent);
            fillRect(c, 0, 421, W, 424, kAccent);
            drawText(c, f.bold, "MADE", style(96, 0.6f, kPale), 640, 360, Anchor::Centre);
            break;
        }
        case 3: {
            drawBrackets(c, 380, 220, 900, 500, 60, 3, faint);
            drawLine(c, 640, 190, 640, 250, 2, faint);
            drawLine(c, 640, 470, 640, 530, 2, faint);
            drawText(c, f.light, "of", style(160, 0.05f, kPale, 14), 640, 360, Anchor::Centre);
            break;
        }
        case 4: {
            vignette(c, 0.55f, 1.3f, rgb(0.02f, 0.0f, 0.0f, 0.6f));
            fillCircle(c, 640, 360, 230, rgb(kAccent.r, kAccent.g, kAccent.b, 0.3f));
            drawRing(c, 640, 360, 230, 4, kAccent);
            drawText(c, f.bold, "LIGHT", style(120, 0.2f, kPale, 18), 640, 360, Anchor::Centre);
            break;
        }
        case 5: {
            for (int i = 0; i < 18; ++i) {
                // Each stroke leans 60 pixels to the right over its 220-pixel rise, so its top
                // stands above the foot of the next one. Alpha cycles through 0.06, 0.07 and 0.08.
                float x = 120.0f + float(i) * 60.0f;
                drawLine(c, x, 470, x + 60, 250, 10, rgb(1, 1, 1, 0.06f + 0.01f * float(i % 3)));
            }
            drawText(c, f.light, "and", style(170, 0.05f, kPale, 14), 640, 360, Anchor::Centre);
            break;
        }
        default: {
            vignette(c, 0.5f, 1.25f, rgb(0, 0, 0.02f, 0.65f));
            Box b = drawText(c, f.bold, "MOTION", style(170, 0.25f, kPale, 18), 640, 340, Anchor::Centre);
            for (int i = 0; i < 5; ++i) {
                // The bars shrink from 420 to 100 pixels wide and fade from alpha 1 to 0.28, 9
                // pixels apart below the title.
                float y = float(b.y + b.h + 30 + i * 9);
                float len = 420.0f - float(i) * 80.0f;
                fillRect(c, 640 - len / 2, y, 640 + len / 2, y + 3, rgb(kAccent.r, kAccent.g, kAccent.b, 1.0f - 0.18f * float(i)));
            }
            break;
        }
    }
    return c;
}

// index must be 1 to 3: it selects the texts as index - 1 and also drives the progress line and
// the lit cells.
Canvas arena(const Fonts& f, int index) {
    Canvas c(W, H);
    const Rgba hud = rgb(0.75f, 0.95f, 1.0f, 0.85f);
    const Rgba hudFaint = rgb(0.75f, 0.95f, 1.0f, 0.3f);
    vignette(c, 0.6f, 1.3f, rgb(0, 0.02f, 0.04f, 0.6f));
    drawBrackets(c, 60, 60, W - 60, H - 60, 80, 3, hud);
    // Scan lines over the lower band.
    for (int y = 560; y < 640; y += 4) fillRect(c, 60, float(y), float(W - 60), float(y) + 1.0f, rgb(0.75f, 0.95f, 1.0f, 0.06f));
    const char* words[3] = {"ARENA", "NO GRAVITY", "FULL MOTION"};
    const char* tags[3] = {"SECTOR 01", "SECTOR 02", "SECTOR 03"};
    const std::string word = words[index - 1];
    int size = f.bold.sizeToFit(word, 900, 150, 0.12f);
    Box b = drawText(c, f.bold, word, style(size, 0.12f, kPale, 16, rgb(0, 0.05f, 0.1f, 0.7f)), 640, 330, Anchor::Centre);
    drawText(c, f.book, tags[index - 1], style(22, 0.5f, hud, 4), b.x, b.y - 24, Anchor::BottomLeft);
    fillRect(c, float(b.x), float(b.y + b.h + 24), float(b.x + b.w), float(b.y + b.h + 27), hudFaint);
    // Drawn over the faint full-width line, so the accent covers index thirds of it: two thirds
    // for index 2.
    fillRect(c, float(b.x), float(b.y + b.h + 24), float(b.x) + float(b.w) * float(index) / 3.0f,
             float(b.y + b.h + 27), kAccent);
    // Four more of the twelve cells light up with each card: 4, 8, then 12.
    for (int i = 0; i < 12; ++i) {
        float x = 100.0f + float(i) * 14.0f;
        fillRect(c, x, 100, x + 8, 116, i < 4 * index ? hud : hudFaint);
    }
    drawText(c, f.book, "LIVE", style(18, 0.4f, kAccent), W - 100, 108, Anchor::CentreRight);
    fillCircle(c, float(W - 175), 108, 6, kAccent);
    return c;
}

Canvas theEnd(const Fonts& f) {
    Canvas c(W, H);
    letterbox(c, 60, rgb(0, 0, 0, 1));
    Box b = drawText(c, f.light, "the end", style(140, 0.12f, kPale, 18, rgb(0, 0, 0, 0.8f)), 640, 330,
                     Anchor::Centre);
    fillRect(c, 640 - 40, float(b.y + b.h + 30), 640 + 40, float(b.y + b.h + 34), kAccent);
    drawText(c, f.book, "thanks for watching", style(26, 0.25f, rgb(0.85f, 0.86f, 0.9f), 8), 640,
             b.y + b.h + 72, Anchor::Centre);
    // At y = 620 this line stays above the lower bar, which starts at 720 - 60 = 660.
    drawText(c, f.book, "KUVO  /  ZEMBLA  /  TARVEN", style(18, 0.4f, rgb(0.6f, 0.62f, 0.7f), 6), 640, 620,
             Anchor::Centre);
    return c;
}

}  // namespace

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const std::vector<std::string>& demoImageNames() {
    static const std::vector<std::string> names = {
        "loadingscreen.png",  "distortion.png",     "overlay-depthscene.png", "SphereOverlay_v003.png",
        "CREDITS_KUVO.png",   "CREDITS_ZEMBLA.png", "CREDITS_TARVEN.png",     "CREDITS_ALL.png",
        "overlay-logo1.png",  "overlay-logo2.png",  "overlay-logo3.png",      "overlay-logo4.png",
        "overlay-logo5.png",  "overlay-logo6.png",  "overlay_arena_1.png",    "overlay_arena_2.png",
        "overlay_arena_3.png", "LASTSzeneOVERLAY.png"};
    return names;
}

// Each picture is a temporary that lives until its sink call has returned, so a sink that needs it
// later must copy it. After a false the remaining pictures are not drawn.
bool makeDemoImages(const Fonts& f, const ImageSink& sink) {
    if (!sink("loadingscreen.png", loadingScreen(f), 4)) return false;
    if (!sink("distortion.png", distortionMap(), 3)) return false;
    if (!sink("overlay-depthscene.png", introTitle(f), 4)) return false;
    if (!sink("SphereOverlay_v003.png", sphereVignette(), 4)) return false;
    if (!sink("CREDITS_KUVO.png", credit(f, "KUVO", "code", 0), 4)) return false;
    if (!sink("CREDITS_ZEMBLA.png", credit(f, "ZEMBLA", "music", 1), 4)) return false;
    if (!sink("CREDITS_TARVEN.png", credit(f, "TARVEN", "graphics", 2), 4)) return false;
    if (!sink("CREDITS_ALL.png", creditsAll(f), 4)) return false;
    for (int i = 1; i <= 6; ++i)
        if (!sink("overlay-logo" + std::to_string(i) + ".png", logoCard(f, i), 4)) return false;
    for (int i = 1; i <= 3; ++i)
        if (!sink("overlay_arena_" + std::to_string(i) + ".png", arena(f, i), 4)) return false;
    return sink("LASTSzeneOVERLAY.png", theEnd(f), 4);
}

}  // namespace kelm::assets
