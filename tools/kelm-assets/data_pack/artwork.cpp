/*
 * Draws text, simple shapes and full-picture effects onto a Canvas. Shapes describe themselves as
 * a distance function, which paintShape turns into soft-edged coverage and blends pixel by pixel.
 * Text is rendered to a mask, placed by its anchor and painted, over a blurred copy if it glows.
 * The calls paint over what is there, so their order decides what lies on top.
 */
#include "tools/kelm-assets/data_pack/artwork.h"

#include <algorithm>
#include <cmath>

#include "tools/kelm-assets/data_pack/noise.h"

namespace kelm::assets {

namespace {

// Turns an anchor point into a box given by its top left corner. Halves are whole-number
// divisions: a width of 5 centred on x = 10 starts at 8.
Box placeBox(int w, int h, int x, int y, Anchor anchor) {
    switch (anchor) {
        case Anchor::TopLeft: return {x, y, w, h};
        case Anchor::Centre: return {x - w / 2, y - h / 2, w, h};
        case Anchor::BottomLeft: return {x, y - h, w, h};
        case Anchor::BottomRight: return {x - w, y - h, w, h};
        case Anchor::TopRight: return {x - w, y, w, h};
        case Anchor::CentreLeft: return {x, y - h / 2, w, h};
        case Anchor::CentreRight: return {x - w, y - h / 2, w, h};
    }
    return {x, y, w, h};
}

// d gives the distance to the shape's edge in pixels, negative inside. The corners passed in only
// limit the search, so they must enclose the whole shape; 2 pixels are added for the soft edge.
// After clipping, a box wholly off the canvas leaves the loops empty.
template <class Distance>
void paintShape(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& colour, Distance d) {
    const int ix0 = std::max(0, int(std::floor(x0)) - 2), iy0 = std::max(0, int(std::floor(y0)) - 2);
    const int ix1 = std::min(c.width() - 1, int(std::ceil(x1)) + 2);
    const int iy1 = std::min(c.height() - 1, int(std::ceil(y1)) + 2);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            // Measured at the pixel's centre, hence the half.
            float cov = coverage(d(float(x) + 0.5f, float(y) + 0.5f));
            if (cov > 0.0f) c.blend(x, y, colour, cov);
        }
}

}  // namespace

// Renders with the same size and tracking as drawText, so both give the same box for the same
// arguments. The glow is not counted in it.
Box measureText(const Lettering& font, const std::string& text, const TextStyle& s, int x, int y, Anchor a) {
    Mask m = font.render(text, s.size, s.trackingPerEm * float(s.size));
    return placeBox(m.width, m.height, x, y, a);
}

Box drawText(Canvas& c, const Lettering& font, const std::string& text, const TextStyle& s, int x, int y,
             Anchor anchor) {
    Mask m = font.render(text, s.size, s.trackingPerEm * float(s.size));
    Box b = placeBox(m.width, m.height, x, y, anchor);
    if (s.glowRadius > 0) {
        // The padding gives the blur room to spread. With a radius of 3 the mask is padded by 6
        // and painted 6 further up and left, which keeps the glow centred on the letters.
        Mask g = blurred(padded(m, s.glowRadius * 2), s.glowRadius);
        // A strength above 1 can push values past full coverage.
        for (float& v : g.v) v = clamp01(v * s.glowStrength);
        c.paintMask(g, b.x - s.glowRadius * 2, b.y - s.glowRadius * 2, s.glow);
    }
    c.paintMask(m, b.x, b.y, s.colour);
    return b;
}

void fillRect(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& colour) {
    paintShape(c, x0, y0, x1, y1, colour, [&](float x, float y) {
        // The largest of the four side distances: negative only when the point is inside all of
        // them.
        return std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1));
    });
}

void drawLine(Canvas& c, float x0, float y0, float x1, float y1, float t, const Rgba& colour) {
    const float dx = x1 - x0, dy = y1 - y0;
    // Keeps a line of no length from dividing by zero; it becomes a dot of diameter t.
    const float len2 = std::max(1e-6f, dx * dx + dy * dy);
    paintShape(c, std::min(x0, x1) - t, std::min(y0, y1) - t, std::max(x0, x1) + t, std::max(y0, y1) + t, colour,
               [&](float x, float y) {
                   // u is the nearest point's place along the line. Holding it to 0..1 measures
                   // from the end points beyond the ends, which rounds them.
                   float u = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
                   float px = x0 + u * dx - x, py = y0 + u * dy - y;
                   return std::sqrt(px * px + py * py) - t * 0.5f;
               });
}

void drawRing(Canvas& c, float cx, float cy, float r, float t, const Rgba& colour) {
    paintShape(c, cx - r - t, cy - r - t, cx + r + t, cy + r + t, colour, [&](float x, float y) {
        // r is the middle of the stroke: r = 10 with t = 4 paints from 8 to 12.
        return std::fabs(std::hypot(x - cx, y - cy) - r) - t * 0.5f;
    });
}

void fillCircle(Canvas& c, float cx, float cy, float r, const Rgba& colour) {
    paintShape(c, cx - r, cy - r, cx + r, cy + r, colour,
               [&](float x, float y) { return std::hypot(x - cx, y - cy) - r; });
}

// Two arms run inward from each corner, given that x0 < x1 and y0 < y1.
void drawBrackets(Canvas& c, float x0, float y0, float x1, float y1, float arm, float t, const Rgba& col) {
    drawLine(c, x0, y0, x0 + arm, y0, t, col);
    drawLine(c, x0, y0, x0, y0 + arm, t, col);
    drawLine(c, x1, y0, x1 - arm, y0, t, col);
    drawLine(c, x1, y0, x1, y0 + arm, t, col);
    drawLine(c, x0, y1, x0 + arm, y1, t, col);
    drawLine(c, x0, y1, x0, y1 - arm, t, col);
    drawLine(c, x1, y1, x1 - arm, y1, t, col);
    drawLine(c, x1, y1, x1, y1 - arm, t, col);
}

void vignette(Canvas& c, float inner, float outer, const Rgba& colour) {
    const float cx = static_cast<float>(c.width()) * 0.5f, cy = static_cast<float>(c.height()) * 0.5f;
    const float half = std::hypot(cx, cy);
    c.shade([&](float x, float y) {
        // Slightly squarer than a circle so the corners darken most.
        float nx = (x - cx) / cx, ny = (y - cy) / cy;
        // r is 0 at the centre, 1 at the middle of each side and about 1.31 in the corners; inner
        // and outer are on that scale.
        float r = std::pow(std::pow(std::fabs(nx), 2.6f) + std::pow(std::fabs(ny), 2.6f), 1.0f / 2.6f);
        r *= std::hypot(cx, cy) / half;
        Rgba o = colour;
        o.a *= smooth01(inner, outer, r);
        return o;
    });
}

void letterbox(Canvas& c, int height, const Rgba& colour) {
    const float soft = 6.0f;
    c.shade([&](float, float y) {
        // Distance to the nearer of the top and bottom edges, so one formula makes both bars. A
        // height of 40 fades out between 34 and 46.
        float d = std::min(y, float(c.height()) - y);
        Rgba o = colour;
        o.a *= 1.0f - smooth01(float(height) - soft, float(height) + soft, d);
        return o;
    });
}

// The noise depends on position and seed, not on the order in which pixels are visited.
void grain(Canvas& c, std::uint32_t seed, float strength, const Rgba& colour) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) c.blend(x, y, colour, hashUnit(x, y, seed) * strength);
}

}  // namespace kelm::assets
