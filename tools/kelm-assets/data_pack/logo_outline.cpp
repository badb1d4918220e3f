/*
 * Builds the maker logo's shapes as polygons in image pixels and turns polygon edges into paths of
 * single pixels. A path is drawn segment by segment with appendLine, thinned, then tested by
 * check, so a shape that cannot be followed gives an empty result and a message. Closed outlines
 * are first rotated to their start pixel and cut open, while open strokes keep the order they were
 * given.
 */
#include "tools/kelm-assets/data_pack/logo_outline.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace kelm::assets {

namespace {

constexpr int kTop = 60;
constexpr int kLetterWidth = 120;
constexpr int kLetterPitch = 150;
// Six cells and five gaps of 30 take 6 * 120 + 5 * 30 = 870 pixels, so (1024 - 870) / 2 puts the
// first letter at x = 77.
constexpr int kLeft = (kLogoWidth - (6 * kLetterWidth + 5 * (kLetterPitch - kLetterWidth))) / 2;

Ring placed(std::initializer_list<Pixel> local, int letter) {
    Ring r;
    for (const Pixel& p : local) r.push_back({kLeft + letter * kLetterPitch + p.x, kTop + p.y});
    return r;
}

int chebyshev(const Pixel& a, const Pixel& b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// Integer Bresenham in any direction, both ends included. A pixel equal to the last one is
// skipped, so segments that share a corner store it once. From (0,0) to (3,1) it adds (0,0),
// (1,0), (2,1), (3,1).
void appendLine(std::vector<Pixel>& out, Pixel a, Pixel b) {
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (out.empty() || !(out.back() == a)) out.push_back(a);
        if (a == b) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            a.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            a.y += sy;
        }
    }
}

// Cuts out pixels between two that touch, so nothing touches but neighbours.
void thin(std::vector<Pixel>& s) {
    constexpr std::size_t kWindow = 12;
    std::size_t i = 0;
    while (i + 2 < s.size()) {
        bool cut = false;
        // The far end of the window is tried first, so one cut removes the longest detour. In
        // (0,0), (1,0), (1,1) the ends touch and (1,0) goes. The path's own first and last pixels
        // are never erased.
        for (std::size_t j = std::min(s.size() - 1, i + kWindow); j >= i + 2; --j) {
            if (chebyshev(s[i], s[j]) <= 1) {
                s.erase(s.begin() + std::ptrdiff_t(i) + 1, s.begin() + std::ptrdiff_t(j));
                cut = true;
                break;
            }
        }
        // A cut moves later pixels nearer in the list, so pixels up to a window back may now reach
        // a touching partner and are tried again.
        if (cut)
            i = i > kWindow ? i - kWindow : 0;
        else
            ++i;
    }
}

bool check(const std::vector<Pixel>& s, std::string& error) {
    if (s.size() < 2) {
        error = "path shorter than two pixels";
        return false;
    }
    std::map<std::pair<int, int>, std::size_t> at;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Keeps a border of one pixel free: x must lie in 1 to 1022 and y in 1 to 254.
        if (s[i].x < 1 || s[i].y < 1 || s[i].x >= kLogoWidth - 1 || s[i].y >= kLogoHeight - 1) {
            error = "path leaves the image";
            return false;
        }
        if (!at.emplace(std::make_pair(s[i].x, s[i].y), i).second) {
            error = "path crosses itself";
            return false;
        }
    }
    for (std::size_t i = 0; i < s.size(); ++i)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto it = at.find({s[i].x + dx, s[i].y + dy});
                if (it == at.end() || it->second == i) continue;
                const std::size_t j = it->second;
                // Adding on both sides avoids i - 1, which would wrap round for the first index.
                if (j + 1 != i && i + 1 != j) {
                    error = "path touches itself at " + std::to_string(s[i].x) + "," + std::to_string(s[i].y);
                    return false;
                }
            }
    for (const Pixel& p : s)
        if (p.x < s[0].x || (p.x == s[0].x && p.y < s[0].y)) {
            error = "path does not start at its leftmost pixel";
            return false;
        }
    return true;
}

}  // namespace

const std::vector<Glyph>& logoGlyphs() {
    static const std::vector<Glyph> glyphs = {
        {placed({{0, 0}, {32, 0}, {54, 98}, {66, 98}, {88, 0}, {120, 0}, {78, 136}, {42, 136}}, 0), {}},
        {placed({{0, 0}, {120, 0}, {120, 28}, {28, 28}, {28, 54}, {100, 54}, {100, 82}, {28, 82}, {28, 108},
                 {120, 108}, {120, 136}, {0, 136}},
                1),
         {}},
        {placed({{0, 0}, {34, 0}, {60, 44}, {86, 0}, {120, 0}, {78, 68}, {120, 136}, {86, 136}, {60, 92},
                 {34, 136}, {0, 136}, {42, 68}},
                2),
         {}},
        {placed({{0, 0}, {28, 0}, {28, 108}, {120, 108}, {120, 136}, {0, 136}}, 3), {}},
        {placed({{24, 0}, {96, 0}, {120, 24}, {120, 112}, {96, 136}, {24, 136}, {0, 112}, {0, 24}}, 4),
         {placed({{44, 28}, {76, 28}, {92, 44}, {92, 92}, {76, 108}, {44, 108}, {28, 92}, {28, 44}}, 4)}},
        {placed({{0, 0}, {96, 0}, {120, 24}, {120, 56}, {100, 72}, {120, 136}, {90, 136}, {72, 78}, {28, 78},
                 {28, 136}, {0, 136}},
                5),
         {placed({{28, 28}, {86, 28}, {92, 34}, {92, 46}, {86, 52}, {28, 52}}, 5)}},
    };
    return glyphs;
}

const std::vector<Pixel>& underline() {
    static const std::vector<Pixel> line = {{kLeft - 6, 218},
                                            {kLeft + 6 * kLetterWidth + 5 * (kLetterPitch - kLetterWidth), 218},
                                            {kLeft + 6 * kLetterWidth + 5 * (kLetterPitch - kLetterWidth) + 30, 188}};
    return line;
}

std::vector<Pixel> outlinePath(const Ring& polygon, std::string& error) {
    std::vector<Pixel> loop;
    for (std::size_t i = 0; i < polygon.size(); ++i) appendLine(loop, polygon[i], polygon[(i + 1) % polygon.size()]);
    if (loop.size() > 1 && loop.back() == loop.front()) loop.pop_back();
    if (loop.size() < 8) {
        error = "outline too small";
        return {};
    }
    // Start at the leftmost pixel, topmost of its column: where the tracer will.
    std::size_t start = 0;
    for (std::size_t i = 1; i < loop.size(); ++i)
        if (loop[i].x < loop[start].x || (loop[i].x == loop[start].x && loop[i].y < loop[start].y)) start = i;
    // The start must be at the front before the gap is opened, since the pixels beside it are then
    // taken off the back. On a left edge starting at (227,60), (227,61) and (227,62) go and the
    // path ends at (227,63).
    std::rotate(loop.begin(), loop.begin() + std::ptrdiff_t(start), loop.end());
    // Open the ring just before its start, leaving a gap the tracer cannot cross.
    while (loop.size() > 2 && chebyshev(loop.back(), loop.front()) <= 2) loop.pop_back();
    thin(loop);
    if (!check(loop, error)) return {};
    return loop;
}

// Nothing is rotated here, so the polyline must already begin at its leftmost point or check
// rejects it. Fewer than two points give no pixels and fail too.
std::vector<Pixel> strokePath(const std::vector<Pixel>& polyline, std::string& error) {
    std::vector<Pixel> s;
    for (std::size_t i = 0; i + 1 < polyline.size(); ++i) appendLine(s, polyline[i], polyline[i + 1]);
    thin(s);
    if (!check(s, error)) return {};
    return s;
}

}  // namespace kelm::assets
