#pragma once
// Drawing helpers shared by the artwork: shapes by signed distance (smooth
// edges at any size), text placement with glows, gradients and grain.
#include "tools/kelm-assets/data_pack/canvas.h"
#include "tools/kelm-assets/data_pack/lettering.h"

namespace kelm::assets {

enum class Anchor { TopLeft, Centre, BottomLeft, BottomRight, TopRight, CentreLeft, CentreRight };

struct TextStyle {
    int size = 48;
    float trackingPerEm = 0.0f;
    Rgba colour = rgb(1, 1, 1);
    int glowRadius = 0;  // 0: no glow
    Rgba glow = rgb(0, 0, 0, 0.6f);
    float glowStrength = 1.0f;
};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// Draws text with its ink box placed at (x, y) by the anchor; returns that box.
Box drawText(Canvas& c, const Lettering& font, const std::string& text, const TextStyle& style, int x, int y,
             Anchor anchor);
// Same ink box as drawText would give, without drawing.
Box measureText(const Lettering& font, const std::string& text, const TextStyle& style, int x, int y,
                Anchor anchor);

void fillRect(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& colour);
void drawLine(Canvas& c, float x0, float y0, float x1, float y1, float thickness, const Rgba& colour);
void drawRing(Canvas& c, float cx, float cy, float radius, float thickness, const Rgba& colour);
void fillCircle(Canvas& c, float cx, float cy, float radius, const Rgba& colour);
// Corner brackets of a frame, each arm `arm` long.
void drawBrackets(Canvas& c, float x0, float y0, float x1, float y1, float arm, float thickness, const Rgba& colour);
// Darkens towards the edges: alpha rises from `inner` to `outer` (fractions of the half-diagonal).
void vignette(Canvas& c, float inner, float outer, const Rgba& colour);
// Letterbox bars over the top and bottom `height` pixels, with a soft inner edge.
void letterbox(Canvas& c, int height, const Rgba& colour);
// Film grain: a faint noise in alpha over the whole picture.
void grain(Canvas& c, std::uint32_t seed, float strength, const Rgba& colour);

}  // namespace kelm::assets
