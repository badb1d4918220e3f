/*
 * Draws the editor's 64-pixel buttons: a shared rounded plate with a curve, a triangle, bars or a
 * disc on top. Each curve button passes a function of u to plot, which traces it in short strokes
 * inside the plate. makeEditorButtons builds the pictures one by one and hands each to the sink,
 * stopping at the first one refused.
 */
#include <cmath>
#include <functional>

#include "tools/kelm-assets/data_pack/artwork.h"
#include "tools/kelm-assets/data_pack/images.h"

namespace kelm::assets {

namespace {

constexpr int S = 64;
const Rgba kCurve = rgb(0.95f, 0.95f, 0.97f);
const Rgba kDot = rgb(0.95f, 0.25f, 0.15f);

Canvas plate() {
    Canvas c(S, S);
    c.shade([](float x, float y) {
        // Signed distance to a rounded square: a core reaching 24 from the centre plus a corner
        // radius of 6. At x = 62, y = 32, qx is 6 and d is 0, so the plate spans 2 to 62.
        float qx = std::max(std::fabs(x - 32.0f) - 24.0f, 0.0f), qy = std::max(std::fabs(y - 32.0f) - 24.0f, 0.0f);
        float d = std::hypot(qx, qy) - 6.0f;
        float shade = 0.2f - 0.08f * (y / 64.0f);
        Rgba o = rgb(shade, shade, shade * 1.15f, 0.92f);
        o.a *= coverage(d);
        return o;
    });
    c.shade([](float x, float y) {
        float qx = std::max(std::fabs(x - 32.0f) - 24.0f, 0.0f), qy = std::max(std::fabs(y - 32.0f) - 24.0f, 0.0f);
        // The same distance folded about a line one pixel inside the edge, which leaves an outline
        // 1.5 pixels wide.
        float d = std::fabs(std::hypot(qx, qy) - 6.0f + 1.0f) - 0.75f;
        return rgb(0.7f, 0.72f, 0.78f, 0.8f * coverage(d));
    });
    return c;
}

// Plots v(u) for u in 0..1 inside the plate's inner square, y up.
void plot(Canvas& c, const std::function<float(float)>& v, bool dots) {
    // Rows grow downwards, so value 1 sits at y = 15, and 0.5 lands at 49 - 17 = 32. Values
    // outside 0..1 would leave this square.
    const float x0 = 13, x1 = 51, y0 = 49, y1 = 15;  // y0 is value 0
    drawLine(c, x0, y0 + 2, x1, y0 + 2, 1.0f, rgb(1, 1, 1, 0.25f));
    float px = x0, py = y0 + (y1 - y0) * v(0.0f);
    for (int i = 1; i <= 48; ++i) {
        float u = float(i) / 48.0f;
        float x = x0 + (x1 - x0) * u, y = y0 + (y1 - y0) * v(u);
        drawLine(c, px, py, x, y, 3.0f, kCurve);
        px = x, py = y;
    }
    if (dots) {
        fillCircle(c, x0, y0 + (y1 - y0) * v(0.0f), 3.5f, kDot);
        fillCircle(c, x1, y0 + (y1 - y0) * v(1.0f), 3.5f, kDot);
    }
}

float smooth(float u) { return u * u * (3.0f - 2.0f * u); }

Canvas shapeButton(int shape) {
    Canvas c = plate();
    plot(c, [shape](float u) {
        // Case 3 and the default bend u before smoothing: at u = 0.5 they give smooth(0.25) =
        // 0.156 and smooth(0.75) = 0.844, a late rise and an early one.
        switch (shape) {
            case 1: return u;
            case 2: return smooth(u);
            case 3: return smooth(u * u);
            default: return smooth(1.0f - (1.0f - u) * (1.0f - u));
        }
    }, false);
    return c;
}

// Endpoint buttons show a smooth segment between its two endpoint values.
Canvas endpointButton(float a, float b) {
    Canvas c = plate();
    plot(c, [a, b](float u) { return a + (b - a) * smooth(u); }, true);
    return c;
}

Canvas play() {
    Canvas c = plate();
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Triangle pointing right: three half-planes.
            float d1 = 22.0f - px;
            float d2 = (px - 46.0f) * 0.5f + (py - 32.0f) * 0.866f * 1.0f;
            float d3 = (px - 46.0f) * 0.5f - (py - 32.0f) * 0.866f * 1.0f;
            // Taking the largest distance intersects the half-planes. The tip is at (46, 32) and
            // the left corners near (22, 18) and (22, 46).
            float d = std::max(d1, std::max(d2, d3));
            c.blend(x, y, kCurve, coverage(d));
        }
    return c;
}

Canvas pause() {
    Canvas c = plate();
    fillRect(c, 21, 18, 28, 46, kCurve);
    fillRect(c, 36, 18, 43, 46, kCurve);
    return c;
}

Canvas record() {
    Canvas c = plate();
    fillCircle(c, 32, 32, 13, rgb(0.92f, 0.1f, 0.08f));
    drawRing(c, 32, 32, 16, 1.5f, rgb(1, 0.6f, 0.55f, 0.6f));
    return c;
}

}  // namespace

bool makeEditorButtons(const ImageSink& sink) {
    // The order must match the cases of shapeButton, which receives the index plus one:
    // "exponential" is case 3.
    const char* shapes[4] = {"linear", "smoothstep", "exponential", "minexponential"};
    for (int i = 0; i < 4; ++i)
        if (!sink(std::string("button-") + shapes[i] + ".png", shapeButton(i + 1), 4)) return false;
    struct Ends {
        const char* name;
        float a, b;
    };
    const Ends ends[7] = {{"valval", 0.3f, 0.7f}, {"valzero", 0.6f, 0.0f}, {"valone", 0.4f, 1.0f},
                          {"zeroval", 0.0f, 0.6f}, {"oneval", 1.0f, 0.4f}, {"oneone", 1.0f, 1.0f},
                          {"zerozero", 0.0f, 0.0f}};
    for (const Ends& e : ends)
        if (!sink(std::string("button-man-") + e.name + ".png", endpointButton(e.a, e.b), 4)) return false;
    return sink("button-play.png", play(), 4) && sink("button-pause.png", pause(), 4) &&
           sink("button-record.png", record(), 4);
}

}  // namespace kelm::assets
