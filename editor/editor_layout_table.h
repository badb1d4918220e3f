#pragma once
// Where the editor's parts lie for a viewport of a given size. The places of
// editor_layout.h hold at the sizes they were made for; where a part would be
// smaller than its minimum in pixels (a band too thin for its text, a panel
// too narrow for its names) or would run into another part, the table moves
// or widens it, so that from 800 x 600 to 3840 x 2160 every text is inside
// the window and none lies over another. The fonts grow with the height.
#include <string>
#include <vector>

#include "editor/editor_layout.h"

namespace kelm {

// The timeline's bands from the bottom, and the marks placed by them.
struct TimelineBands {
    layout::Band lowerWave = layout::kLowerWaveStrip;
    layout::Band upperWave = layout::kUpperWaveStrip;
    layout::Band ruler = layout::kRuler;
    layout::Band handles = layout::kKeyHandles;
    layout::Band curve = layout::kCurve;
    // The ruler's labels' baseline (between the ruler and the handles).
    float labelY = layout::kFiveSecondLabelY;

    float top() const { return curve.top; }
    layout::Band waveform() const { return {lowerWave.bottom, upperWave.top}; }
    // A left press selects and drags keys here; a middle click inserts here.
    layout::Band keyZone() const { return {ruler.bottom, curve.bottom}; }
    layout::Band insertZone() const { return {ruler.top, curve.bottom}; }
    // Ticks reach up from the ruler's bottom: seconds half way, five seconds
    // three quarters, minutes to its top; tenths and hundredths less.
    float tickTop(float share) const { return ruler.bottom + share * (ruler.top - ruler.bottom); }
    // The lighter frame over a selected key's handle.
    layout::Band selectedFrame() const { return {handles.bottom - 0.002f, handles.top + 0.002f}; }
    // A marker's name, near the top of the upper waveform strip.
    float markerLabelY() const { return upperWave.top - 0.15f * (upperWave.top - upperWave.bottom); }
    bool operator==(const TimelineBands&) const = default;
};

// What the table needs to know of the fonts and texts: the small and large
// fonts' ascent and line height, and the widths of the texts that decide
// how wide things are. All 0 without fonts (no picture): then nothing needs
// room and the places are the table's own.
struct LayoutTexts {
    int smallAscent = 0, smallLine = 0;
    int largeAscent = 0, largeLine = 0;
    int workspaceWidth = 0;    // the widest of "WORKSPACE" and its rows
    int layersWidth = 0;       // ... of "LAYERS" and the layer names
    int controllersWidth = 0;  // ... of "CONTROLLERS" and the controller names
    int clockWidth = 0;        // "9999.999s" in the large font
    int statusWidth = 0;       // "0.00 0.00 - 99"
    int bannerWidth = 0;       // ">>>RECORD MODE<<<"
    bool operator==(const LayoutTexts&) const = default;
};

// A text as it was placed: its baseline's start in the unit square and the
// font it was drawn with, for checking the layout against the picture.
struct TextPlace {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    const class BitmapFont* font = nullptr;
    float r = 1.0f, g = 1.0f, b = 1.0f;
};

struct PanelLayout {
    const char* title = "";
    float x = 0.0f;  // the title's baseline
    float y = 0.0f;
    float width = 0.0f;
};

struct EditorLayout {
    int width = 1;
    int height = 1;
    TimelineBands bands;
    // The panels: a row's height, the background above the title's baseline
    // and below the last row.
    float rowHeight = 1.0f / layout::kRowsPerUnit;
    float panelAbove = layout::kPanelAbove;
    PanelLayout workspace, layers, controllers;
    layout::Point recordBanner = layout::kRecordBanner;
    // The right column: "runtime", the clock, the transport buttons, the
    // status line and the notice line, top to bottom; the readout line on
    // the status line's baseline, ending left of it.
    float columnX = layout::kRuntimeLabel.x;
    float runtimeY = layout::kRuntimeLabel.y;
    float clockY = layout::kRuntimeClock.y;
    layout::Point transportBar = layout::kTransportBar;
    float statusY = layout::kStatusLine.y;
    float readoutY = layout::kStatusLine.y;
    float readoutRight = layout::kStatusLine.x;  // where the readout line ends
    float noticeY = layout::kNoticeY;
    // Over the timeline: the hovered key's readouts, the segment bar's base,
    // and the selected segment's readouts beside the bar's top.
    float keyValueY = layout::kKeyValueY;
    float keyTimeY = layout::kKeyTimeY;
    float segmentBarY = layout::kSegmentBarY;
    float segmentRangeY = layout::kSegmentRangeY;
    float segmentLengthY = layout::kSegmentLengthY;
};

// Minimum sizes, in pixels.
namespace layout {
// The curve band keeps its share of the height down to 320 px (0.15 of 360 px is 54).
constexpr float kMinCurvePx = 48.0f;
constexpr float kMinHandlesPx = 10.0f;
constexpr float kMinRulerPx = 6.0f;
constexpr float kEdgePx = 3.0f;   // between a text and the window's edge
constexpr float kGapPx = 3.0f;    // between two texts or parts
constexpr float kPanelGapPx = 8.0f;  // between two panels
}  // namespace layout

EditorLayout layoutFor(int width, int height, const LayoutTexts& texts);

// The small font's pixel height for a viewport this high: 10 up to 720
// pixels, growing with the height beyond (30 at 2160); the large one's.
int smallFontPixels(int viewportHeight);
int largeFontPixels(int viewportHeight);

// How far the segment bar's pictures reach above its base and right of its x.
float segmentBarHeight();
float segmentBarWidth();

}  // namespace kelm
