/*
 * Keeps a picture as premultiplied floats and turns it into 8-bit pixels at the end. Painting goes
 * through blend, which clips to the picture and composites one pixel over what is there, so the
 * order of calls decides what covers what. The mask functions leave their input alone and return a
 * new mask, ready for paintMask or erase.
 */
#include "tools/kelm-assets/data_pack/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/png_writer.h"

namespace kelm::assets {

float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

float smooth01(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

float coverage(float d) { return clamp01(0.5f - d); }

Rgba mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

namespace {

// Averages 2r + 1 neighbours along rows or columns with a running sum, so a wide blur costs little
// more than a narrow one. Samples outside the mask count as zero but the divisor stays the same,
// so coverage fades near the borders.
void boxPass(std::vector<float>& v, int w, int h, int r, bool horizontal) {
    std::vector<float> out(v.size());
    const int n = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    std::vector<float> line(n);
    const float inv = 1.0f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto idx = [&](int i) { return horizontal ? std::size_t(l) * w + i : std::size_t(i) * w + l; };
        for (int i = 0; i < n; ++i) line[i] = v[idx(i)];
        double sum = 0;
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? line[i] : 0.0f;
        for (int i = 0; i < n; ++i) {
            out[idx(i)] = float(sum) * inv;
            int add = i + r + 1, sub = i - r;
            if (add < n) sum += line[add];
            if (sub >= 0) sum -= line[sub];
        }
    }
    v.swap(out);
}

}  // namespace

Mask blurred(const Mask& m, int radius) {
    Mask out = m;
    if (radius <= 0) return out;
    // Each pass spreads by r, so the blur reaches 3r pixels: radius 5 gives r = 2 and a reach of
    // 6. Pad the mask by that much first or the glow is cut off.
    int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(out.v, out.width, out.height, r, true);
        boxPass(out.v, out.width, out.height, r, false);
    }
    return out;
}

Mask resized(const Mask& m, int width, int height) {
    Mask out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Maps pixel centres to pixel centres. Going from 64 to 32 wide, x = 0 gives sx = 0.5,
            // the mean of source pixels 0 and 1. Neighbours past the border read as 0 through
            // at().
            float sx = (float(x) + 0.5f) * float(m.width) / float(width) - 0.5f;
            float sy = (float(y) + 0.5f) * float(m.height) / float(height) - 0.5f;
            int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            float fx = sx - float(x0), fy = sy - float(y0);
            float a = m.at(x0, y0) + (m.at(x0 + 1, y0) - m.at(x0, y0)) * fx;
            float b = m.at(x0, y0 + 1) + (m.at(x0 + 1, y0 + 1) - m.at(x0, y0 + 1)) * fx;
            out.ref(x, y) = a + (b - a) * fy;
        }
    return out;
}

Mask padded(const Mask& m, int margin) {
    Mask out(m.width + 2 * margin, m.height + 2 * margin);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) out.ref(x + margin, y + margin) = m.at(x, y);
    return out;
}

Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * h * 4, 0.0f) {}

void Canvas::blend(int x, int y, const Rgba& c, float cov) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float a = clamp01(c.a * cov);
    if (a <= 0.0f) return;
    float* p = &px_[(std::size_t(y) * w_ + x) * 4];
    // Half-covering white over an empty pixel stores 0.5 in all four floats; a second coat gives
    // 0.75.
    const float keep = 1.0f - a;
    p[0] = c.r * a + p[0] * keep;
    p[1] = c.g * a + p[1] * keep;
    p[2] = c.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

// Composites rather than overwrites, so a translucent colour leaves the old picture showing
// through.
void Canvas::fill(const Rgba& c) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) blend(x, y, c);
}

void Canvas::paintMask(const Mask& m, int ox, int oy, const Rgba& c, float opacity) {
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            float v = m.v[std::size_t(y) * m.width + x];
            if (v > 0.0f) blend(ox + x, oy + y, c, v * opacity);
        }
}

void Canvas::erase(const Mask& m, int ox, int oy, float amount) {
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            int px = ox + x, py = oy + y;
            if (px < 0 || py < 0 || px >= w_ || py >= h_) continue;
            float keep = 1.0f - clamp01(m.v[std::size_t(y) * m.width + x] * amount);
            float* p = &px_[(std::size_t(py) * w_ + px) * 4];
            // Scaling colour and alpha together keeps the straight colour of what remains.
            for (int k = 0; k < 4; ++k) p[k] *= keep;
        }
}

std::vector<std::uint8_t> Canvas::bytes(int channels) const {
    std::vector<std::uint8_t> out(std::size_t(w_) * h_ * channels);
    auto q = [](float v) { return std::uint8_t(std::lround(clamp01(v) * 255.0f)); };
    for (std::size_t i = 0, n = std::size_t(w_) * h_; i < n; ++i) {
        const float* p = &px_[i * 4];
        float a = p[3];
        // Divides the alpha back out, with nearly empty pixels turned black to avoid dividing by
        // zero. A stored red of 0.25 with alpha 0.5 is written as 128 with four channels and as 64
        // with three.
        float inv = a > 1e-6f ? 1.0f / a : 0.0f;
        std::uint8_t* o = &out[i * channels];
        if (channels == 4) {
            o[0] = q(p[0] * inv);
            o[1] = q(p[1] * inv);
            o[2] = q(p[2] * inv);
            o[3] = q(a);
        } else {  // opaque formats: composite over black
            for (int k = 0; k < channels; ++k) o[k] = q(p[std::min(k, 2)]);
        }
    }
    return out;
}

bool Canvas::writePng(const std::string& path, int channels) const {
    std::vector<std::uint8_t> b = bytes(channels);
    return kelm::writePng(path, w_, h_, channels, b.data());
}

}  // namespace kelm::assets
