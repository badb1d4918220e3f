// The layout table at window sizes from 800 x 600 to 3840 x 2160: what the
// right column, the panels and the timeline's bands need never runs into
// each other or out of the window, and at the size the table was made for
// its places stand as they are.
#include "editor/editor_layout_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kelm {
namespace {

// The 10, 15 and 30 px fonts of this build's face (ascent, line) and their
// 24, 36 and 72 px large ones, with the widths of the demo's texts.
LayoutTexts textsFor(int smallPx) {
    LayoutTexts t;
    const double k = smallPx / 10.0;
    auto scaled = [&](int v) { return static_cast<int>(v * k + 0.5); };
    t.smallAscent = scaled(10);
    t.smallLine = scaled(13);
    t.largeAscent = scaled(23);
    t.largeLine = scaled(29);
    t.workspaceWidth = scaled(67);
    t.layersWidth = scaled(90);
    t.controllersWidth = scaled(172);  // "Postprocessor: pixel distortion anim"
    t.clockWidth = scaled(123);
    t.statusWidth = scaled(67);
    t.bannerWidth = scaled(128);
    return t;
}

struct Size {
    int width, height;  // the viewport: a 16:9 letterbox of the window
};

const Size kSizes[] = {{800, 449}, {1024, 575}, {1280, 719}, {1366, 768}, {1920, 1079}, {2560, 1439}, {3840, 2159}};

TEST(EditorLayoutTable, NothingRunsIntoAnythingElseAtAnySize) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const LayoutTexts t = textsFor(smallFontPixels(size.height));
        const EditorLayout l = layoutFor(size.width, size.height, t);
        const float px = 1.0f / static_cast<float>(size.height);
        const float pxw = 1.0f / static_cast<float>(size.width);
        const float descent = static_cast<float>(t.smallLine - t.smallAscent) * px;
        const float ascent = static_cast<float>(t.smallAscent) * px;

        // The right column, top to bottom: each text clear of the next.
        EXPECT_LE(l.runtimeY + ascent, 1.0f) << "\"runtime\" inside the top";
        EXPECT_LE(l.clockY + static_cast<float>(t.largeAscent) * px, l.runtimeY - descent) << "the clock under it";
        const float barTop = l.transportBar.y + layout::kButtonHeight + layout::kButtonBorderTop;
        EXPECT_LE(barTop, l.clockY - static_cast<float>(t.largeLine - t.largeAscent) * px) << "the buttons under it";
        EXPECT_LE(l.statusY + ascent, l.transportBar.y - layout::kButtonBorder) << "the status line under them";
        EXPECT_EQ(l.readoutY, l.statusY) << "the readout line beside it";
        EXPECT_LT(l.readoutRight, l.columnX) << "ending before it";
        EXPECT_LE(l.noticeY + ascent, l.statusY - descent) << "the notice line under them";
        EXPECT_GT(l.noticeY - descent, l.segmentBarY + segmentBarHeight()) << "above the segment bar and its readouts";
        EXPECT_LE(l.columnX + static_cast<float>(std::max(t.clockWidth, t.statusWidth)) * pxw, 1.0f)
            << "the column inside the right edge";
        EXPECT_LE(l.transportBar.x + 0.096f, 1.0f) << "the buttons too";
        EXPECT_FLOAT_EQ(l.transportBar.x, 0.9f) << "at the table's place";

        // The panels side by side, each as wide as its widest name, the
        // banner after them and before the column.
        const PanelLayout panels[] = {l.workspace, l.layers, l.controllers};
        const int widths[] = {t.workspaceWidth, t.layersWidth, t.controllersWidth};
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(panels[i].width, layout::kRowTextInset + static_cast<float>(widths[i]) * pxw) << i;
            EXPECT_LE(panels[i].y + l.panelAbove, 1.0f);
            EXPECT_GE(l.panelAbove, ascent) << "the title's background over its text";
            if (i > 0) {
                EXPECT_GE(panels[i].x - layout::kPanelMargin, panels[i - 1].x + panels[i - 1].width) << i;
            }
        }
        EXPECT_GE(l.rowHeight, ascent - 1e-6f) << "rows an ascent high";
        if (l.recordBanner.y == l.controllers.y) {
            EXPECT_GE(l.recordBanner.x, l.controllers.x + l.controllers.width);
            EXPECT_LE(l.recordBanner.x + static_cast<float>(t.bannerWidth) * pxw, l.columnX);
        }

        // The timeline's bands from the bottom, each at least its minimum.
        const TimelineBands& b = l.bands;
        EXPECT_FLOAT_EQ(b.lowerWave.bottom, 0.0f);
        EXPECT_FLOAT_EQ(b.lowerWave.top, b.upperWave.bottom);
        EXPECT_FLOAT_EQ(b.upperWave.top, b.ruler.bottom);
        EXPECT_GE((b.ruler.top - b.ruler.bottom) / px, layout::kMinRulerPx - 1e-3f);
        EXPECT_GE(b.handles.bottom - b.ruler.top, ascent - 1e-6f) << "the ruler's labels between ruler and handles";
        EXPECT_GE((b.handles.top - b.handles.bottom) / px, layout::kMinHandlesPx - 1e-3f);
        EXPECT_LT(b.handles.top, b.curve.bottom);
        EXPECT_GE((b.curve.top - b.curve.bottom) / px, layout::kMinCurvePx - 1e-3f);
        EXPECT_FLOAT_EQ(b.curve.top, layout::kTimelineTop);
        // The hovered key's readouts over the timeline, the segment bar's
        // lowest picture over them.
        EXPECT_GE(l.keyValueY - descent, b.top());
        EXPECT_GE(l.keyTimeY - descent, l.keyValueY + ascent);
        EXPECT_GE(l.segmentBarY + layout::kSegmentRows[0] - layout::kButtonBorder, l.keyTimeY + ascent);
        EXPECT_LE(l.segmentLengthY + ascent, l.segmentBarY + segmentBarHeight()) << "beside the bar's top";
        EXPECT_GE(l.segmentLengthY - descent, l.segmentRangeY + ascent);
    }
}

TEST(EditorLayoutTable, WithoutTextsThePlacesAreTheTablesOwn) {
    for (const Size& size : {Size{1000, 500}, Size{1280, 720}}) {
        SCOPED_TRACE(size.height);
        const EditorLayout l = layoutFor(size.width, size.height, LayoutTexts{});
        EXPECT_EQ(l.bands.curve, layout::kCurve);
        EXPECT_EQ(l.bands.handles, layout::kKeyHandles);
        EXPECT_NEAR(l.bands.ruler.top, layout::kRuler.top, 1e-6f);
        EXPECT_FLOAT_EQ(l.rowHeight, 1.0f / 50.0f);
        EXPECT_FLOAT_EQ(l.workspace.x, 0.025f);
        EXPECT_FLOAT_EQ(l.layers.x, 0.15f);
        EXPECT_FLOAT_EQ(l.controllers.x, 0.325f);
        EXPECT_FLOAT_EQ(l.controllers.width, 0.2f);
        EXPECT_FLOAT_EQ(l.columnX, 0.9f);
        EXPECT_FLOAT_EQ(l.transportBar.x, 0.9f);
        EXPECT_FLOAT_EQ(l.runtimeY, 0.98f);
        EXPECT_FLOAT_EQ(l.clockY, 0.95f);
        EXPECT_FLOAT_EQ(l.transportBar.y, 0.87f);
        EXPECT_FLOAT_EQ(l.statusY, 0.8f);
        EXPECT_FLOAT_EQ(l.segmentBarY, 0.4f);
    }
}

TEST(EditorLayoutTable, TheFontsGrowWithTheHeight) {
    EXPECT_EQ(smallFontPixels(449), 10);
    EXPECT_EQ(smallFontPixels(720), 10);
    EXPECT_EQ(smallFontPixels(1080), 15);
    EXPECT_EQ(smallFontPixels(2160), 30);
    EXPECT_EQ(smallFontPixels(100000), 40);
    EXPECT_EQ(largeFontPixels(720), 24);
    EXPECT_EQ(largeFontPixels(2160), 72);
}

}  // namespace
}  // namespace kelm
