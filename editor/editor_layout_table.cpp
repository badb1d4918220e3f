#include "editor/editor_layout_table.h"

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// The table's size unless the minimum asks for more (by more than rounding).
float atLeast(float size, float minimum) { return minimum > size + 1e-5f ? minimum : size; }

}  // namespace

float segmentBarHeight() {
    float top = 0.0f;
    for (const layout::ButtonPlace& b : layout::kSegmentButtons)
        top = std::max(top, b.y + layout::kButtonHeight + layout::kButtonBorderTop);
    return top;
}

float segmentBarWidth() {
    float right = 0.0f;
    for (const layout::ButtonPlace& b : layout::kSegmentButtons)
        right = std::max(right, b.x + layout::kButtonWidth + layout::kButtonBorder);
    return right;
}

int smallFontPixels(int viewportHeight) {
    if (viewportHeight <= 720) return 10;
    return std::min(40, static_cast<int>(std::lround(10.0 * viewportHeight / 720.0)));
}

int largeFontPixels(int viewportHeight) { return static_cast<int>(std::lround(2.4 * smallFontPixels(viewportHeight))); }

EditorLayout layoutFor(int width, int height, const LayoutTexts& t) {
    using namespace layout;
    EditorLayout l;
    l.width = std::max(width, 1);
    l.height = std::max(height, 1);
    const float px = 1.0f / static_cast<float>(l.height);   // a pixel up
    const float pxw = 1.0f / static_cast<float>(l.width);   // a pixel across
    const float smallDescent = static_cast<float>(t.smallLine - t.smallAscent);
    const float largeDescent = static_cast<float>(t.largeLine - t.largeAscent);
    const float smallAscent = static_cast<float>(t.smallAscent);
    const float smallLine = static_cast<float>(t.smallLine);

    // The timeline from its top down: the curve, the handles, the ruler's
    // labels (their ascent between the ruler and the handles), the ruler,
    // and the waveform in what is left.
    TimelineBands& b = l.bands;
    const float top = kTimelineTop;
    b.curve = {top - atLeast(kCurve.top - kCurve.bottom, kMinCurvePx * px), top};
    const float handlesTop = b.curve.bottom - (kCurve.bottom - kKeyHandles.top);
    b.handles = {handlesTop - atLeast(kKeyHandles.top - kKeyHandles.bottom, kMinHandlesPx * px), handlesTop};
    const float rulerTop = b.handles.bottom - atLeast(kKeyHandles.bottom - kRuler.top, smallAscent * px);
    b.ruler = {rulerTop - atLeast(kRuler.top - kRuler.bottom, kMinRulerPx * px), rulerTop};
    b.labelY = b.ruler.top;
    const float wave = b.ruler.bottom;
    b.lowerWave = {0.0f, wave * (kLowerWaveStrip.top / kUpperWaveStrip.top)};
    b.upperWave = {b.lowerWave.top, wave};

    // The panels: rows as high as a text's ascent at least (a descender may
    // reach into the row below, as in the table's rows), the title's
    // background as high as its text, each panel as wide as its widest name,
    // side by side.
    l.rowHeight = atLeast(1.0f / kRowsPerUnit, smallAscent * px);
    l.panelAbove = atLeast(kPanelAbove, (smallAscent + kGapPx) * px);
    const float panelY = std::min(kWorkspacePanel.y, 1.0f - l.panelAbove - kEdgePx * px);
    auto panel = [&](const PanelPlace& place, int textWidth, float after) {
        PanelLayout p;
        p.title = place.title;
        p.x = std::max(place.x, after);
        p.y = panelY;
        p.width = atLeast(place.width, kRowTextInset + (static_cast<float>(textWidth) + kGapPx) * pxw);
        return p;
    };
    const float panelGap = kPanelMargin + kPanelGapPx * pxw;
    l.workspace = panel(kWorkspacePanel, t.workspaceWidth, 0.0f);
    l.layers = panel(kLayersPanel, t.layersWidth, l.workspace.x + l.workspace.width + panelGap);

    // The right column, stacked from the top where the table's places would
    // run into each other, and as far left as its widest text needs.
    // The buttons keep the table's x while they fit; the texts move left as
    // far as the widest of them (the clock) needs.
    const float barWidth = kTransportButtons[2].x + kButtonWidth + kButtonBorder;
    const float widest = static_cast<float>(std::max(t.clockWidth, t.statusWidth)) * pxw;
    l.columnX = std::min(kRuntimeLabel.x, 1.0f - widest - kEdgePx * pxw);
    const float barX = std::min(kTransportBar.x, 1.0f - barWidth - kEdgePx * pxw);
    l.runtimeY = std::min(kRuntimeLabel.y, 1.0f - (kEdgePx + smallAscent) * px);
    l.clockY = std::min(kRuntimeClock.y, l.runtimeY - (smallDescent + kGapPx + static_cast<float>(t.largeAscent)) * px);
    l.transportBar = {barX, std::min(kTransportBar.y, l.clockY - (largeDescent + kGapPx) * px -
                                                              (kButtonHeight + kButtonBorderTop))};
    l.statusY = std::min(kStatusLine.y, l.transportBar.y - kButtonBorder - (kGapPx + smallAscent) * px);
    l.readoutY = l.statusY;
    l.readoutRight = l.columnX - (kGapPx + kPanelGapPx) * pxw;
    l.noticeY = std::min(kNoticeY, l.statusY - (smallLine + kGapPx) * px);

    // The controllers panel as wide as its names, but ending before the
    // right column in a window too narrow for both (below the sizes the
    // layout is made for, its longest names then reach past its edge).
    l.controllers = panel(kControllersPanel, t.controllersWidth, l.layers.x + l.layers.width + panelGap);
    l.controllers.width = std::max(std::min(l.controllers.width, l.columnX - panelGap - l.controllers.x),
                                   std::min(kControllersPanel.width, l.controllers.width));

    // The record banner right of the controllers panel's title, or, where
    // the window is too narrow for that, under the titles' row.
    const float bannerX = l.controllers.x + l.controllers.width + panelGap;
    if (bannerX + (static_cast<float>(t.bannerWidth) + kGapPx) * pxw <= l.columnX)
        l.recordBanner = {bannerX, panelY};
    else
        l.recordBanner = {l.workspace.x, panelY - kPanelBelow - (smallAscent + kGapPx) * px - l.rowHeight};

    // Over the timeline: the hovered key's two readouts clear of its top,
    // the segment bar clear of them, the segment's readouts beside its top
    // row (x beside the bar is the editor's to find: it knows their width).
    l.keyValueY = std::max(kKeyValueY, top + (smallDescent + kGapPx) * px);
    l.keyTimeY = std::max(kKeyTimeY, l.keyValueY + (smallLine + 1.0f) * px);
    const float barBottom = kSegmentButtons[3].y - kButtonBorder;  // the lowest picture's bottom
    l.segmentBarY = std::max(kSegmentBarY, l.keyTimeY + (smallAscent + kGapPx) * px - barBottom);
    l.segmentLengthY = l.segmentBarY + segmentBarHeight() - (smallAscent + kGapPx) * px;
    l.segmentRangeY = l.segmentLengthY - (smallLine + 1.0f) * px;
    return l;
}

}  // namespace kelm
