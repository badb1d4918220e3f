#pragma once
// Floating-point RGBA picture for the procedural artwork: premultiplied alpha,
// so layers composite with one "over" rule, and converted to 8-bit straight
// alpha only when written.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm::assets {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // straight (not premultiplied)
};

inline Rgba rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }
Rgba mix(const Rgba& x, const Rgba& y, float t);

// One channel of coverage, 0..1: text, shapes, glows.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> v;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), v(std::size_t(w) * h, 0.0f) {}
    float at(int x, int y) const {
        return (x < 0 || y < 0 || x >= width || y >= height) ? 0.0f : v[std::size_t(y) * width + x];
    }
    float& ref(int x, int y) { return v[std::size_t(y) * width + x]; }
};

// Three box passes approximate a Gaussian of the given radius.
Mask blurred(const Mask& m, int radius);
// The mask resampled (bilinear) to a new size.
Mask resized(const Mask& m, int width, int height);
// The mask grown by a margin on every side (room for glows).
Mask padded(const Mask& m, int margin);

class Canvas {
public:
    Canvas(int w, int h);

    int width() const { return w_; }
    int height() const { return h_; }

    // Composites colour c with extra coverage over pixel (x, y).
    void blend(int x, int y, const Rgba& c, float coverage = 1.0f);
    void fill(const Rgba& c);
    // Paints a mask with its top-left corner at (x, y).
    void paintMask(const Mask& m, int x, int y, const Rgba& c, float opacity = 1.0f);
    // Removes alpha where the mask covers (cut-outs the layers show through).
    void erase(const Mask& m, int x, int y, float amount = 1.0f);

    // Calls f(x, y) -> Rgba for every pixel and composites the result.
    template <class F>
    void shade(F f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) blend(x, y, f(float(x) + 0.5f, float(y) + 0.5f));
    }

    // 8-bit straight-alpha RGBA (4 channels) or RGB (3 channels), top row first.
    std::vector<std::uint8_t> bytes(int channels = 4) const;
    bool writePng(const std::string& path, int channels = 4) const;

private:
    int w_, h_;
    std::vector<float> px_;  // premultiplied r, g, b, a
};

// Anti-aliased coverage of a signed distance (negative inside), one pixel wide.
float coverage(float signedDistance);
float smooth01(float e0, float e1, float x);
float clamp01(float x);

}  // namespace kelm::assets
