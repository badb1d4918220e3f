#pragma once
// The maker logo's lettering as polygons in the 1024 x 256 frame of the logo
// images, and the one-pixel-wide paths the logo layer traces along it.
#include <string>
#include <vector>

namespace kelm::assets {

struct Pixel {
    int x = 0, y = 0;
    bool operator==(const Pixel& o) const { return x == o.x && y == o.y; }
};
using Ring = std::vector<Pixel>;

struct Glyph {
    Ring outer;
    std::vector<Ring> holes;
};

constexpr int kLogoWidth = 1024;
constexpr int kLogoHeight = 256;

// V, E, X, L, O, R, left to right.
const std::vector<Glyph>& logoGlyphs();
// The stroke under the lettering, left end first.
const std::vector<Pixel>& underline();

// A path the tracer can follow: 8-connected, one pixel wide, every pixel
// touching only its two neighbours in the path, the first pixel the leftmost
// (topmost of its column) and an end. Closed outlines are opened beside
// their start. Empty with a message when the shape cannot give one.
std::vector<Pixel> outlinePath(const Ring& polygon, std::string& error);
std::vector<Pixel> strokePath(const std::vector<Pixel>& polyline, std::string& error);

}  // namespace kelm::assets
