#pragma once
// Where everything of the editor lies in its unit square (0..1 both ways,
// origin bottom left): the timeline's bands, the panels along the top, the
// button bars and the readouts. Drawing, the mouse's hit tests and the tests
// all read this one table; editor_layout_table.h moves and widens parts where
// a window's size asks for it.
#include "editor/editor_ids.h"

namespace kelm::layout {

struct Band {
    float bottom;
    float top;
    bool operator==(const Band&) const = default;
};

struct Point {
    float x;
    float y;
};

struct PanelPlace {
    const char* title;
    float x;  // the title's baseline
    float y;
    float width;
};

struct ButtonPlace {
    const char* file;  // relative to the data folder
    float x;           // inside the bar
    float y;
    int id;
};

// The timeline, from the bottom.
constexpr Band kLowerWaveStrip{0.0f, 0.09f};
constexpr Band kUpperWaveStrip{0.09f, 0.18f};
constexpr Band kWaveform{kLowerWaveStrip.bottom, kUpperWaveStrip.top};
constexpr Band kRuler{0.18f, 0.2f};
constexpr Band kKeyHandles{0.22f, 0.24f};
constexpr Band kCurve{0.25f, 0.4f};
constexpr float kTimelineTop = kCurve.top;
// Where the mouse acts: a left press selects and drags keys, a middle click
// inserts one (both ends open), a left click selects a segment.
constexpr Band kKeyZone{kRuler.bottom, kCurve.bottom};
constexpr Band kInsertZone{kRuler.top, kCurve.bottom};
// A value v lies at kCurve.bottom + kValueHeight * v.
constexpr float kValueHeight = 0.15f;
constexpr float valueY(float v) { return kCurve.bottom + kValueHeight * v; }

// A key's handle reaches this far either side of its x, and so does the hit test.
constexpr float kKeyHalfWidth = 0.005f;
// The lighter frame over a selected key's handle.
constexpr float kSelectedHalfWidth = 0.006f;
constexpr Band kSelectedFrame{0.218f, 0.242f};
// A dragged key snaps to a compare key this close to the mouse.
constexpr float kCompareSnap = 0.008f;

// Ruler ticks reach up from its bottom this far; labels sit left of their tick.
constexpr float kSecondTickTop = 0.19f;
constexpr float kFiveSecondTickTop = 0.195f;
constexpr float kMinuteTickTop = 0.21f;
constexpr float kMinuteLabelY = 0.215f;
constexpr float kFiveSecondLabelY = 0.2f;
constexpr float kLabelLeft = 0.008f;
// Ticks finer than a second, shorter than the seconds'; their labels sit
// where the five-second labels do.
constexpr float kTenthTickTop = 0.187f;
constexpr float kHundredthTickTop = 0.184f;

// A marker's name, right of its line, near the top of the upper waveform strip.
constexpr float kMarkerLabelY = 0.165f;

// The beat grid's lines and the loop's band reach over the whole timeline.
constexpr Band kBeatLines{0.0f, kTimelineTop};
constexpr Band kLoopBand{0.0f, kTimelineTop};

// The panels along the top.
constexpr PanelPlace kWorkspacePanel{"WORKSPACE", 0.025f, 0.95f, 0.1f};
constexpr PanelPlace kLayersPanel{"LAYERS", 0.15f, 0.95f, 0.15f};
constexpr PanelPlace kControllersPanel{"CONTROLLERS", 0.325f, 0.95f, 0.2f};

// Inside a panel: rows 1/50 high, the first a row below the title's baseline.
constexpr float kRowsPerUnit = 50.0f;
constexpr float kPanelMargin = 0.005f;    // the background's left of the title; rows' bands' offset
constexpr float kPanelAbove = 0.025f;     // background above the title's baseline, and its hit zone
constexpr float kPanelBelow = 0.01f;      // background below the last row, and the title's hit zone
constexpr float kRowTextInset = 0.01f;    // a row's text right of the title
constexpr float kHighlightInset = 0.001f; // a highlight stops short of the panel's right edge

// The bars: transport at the top right, the segment's buttons above its first key.
constexpr Point kTransportBar{0.9f, 0.87f};
constexpr float kSegmentBarY = kTimelineTop;
// The shapes in the left column, reading from the top linear, smoothstep,
// exponential, minexponential; the endpoints in two more. Columns and rows lie
// a picture apart (a button's area and its border), so no two pictures overlap.
constexpr float kSegmentColumns[] = {0.0f, 0.038f, 0.076f};
constexpr float kSegmentRows[] = {0.05f, 0.115f, 0.18f, 0.245f};
constexpr ButtonPlace kSegmentButtons[] = {
    {"..//editor//button-linear.png", kSegmentColumns[0], kSegmentRows[3], idOf(SegmentButton::Linear)},
    {"..//editor//button-smoothstep.png", kSegmentColumns[0], kSegmentRows[2], idOf(SegmentButton::Smoothstep)},
    {"..//editor//button-exponential.png", kSegmentColumns[0], kSegmentRows[1], idOf(SegmentButton::Exponential)},
    {"..//editor//button-minexponential.png", kSegmentColumns[0], kSegmentRows[0], idOf(SegmentButton::Minexponential)},
    {"..//editor//button-man-valval.png", kSegmentColumns[1], kSegmentRows[0], idOf(SegmentButton::ValVal)},
    {"..//editor//button-man-valzero.png", kSegmentColumns[1], kSegmentRows[1], idOf(SegmentButton::ValZero)},
    {"..//editor//button-man-valone.png", kSegmentColumns[1], kSegmentRows[2], idOf(SegmentButton::ValOne)},
    {"..//editor//button-man-zeroval.png", kSegmentColumns[1], kSegmentRows[3], idOf(SegmentButton::ZeroVal)},
    {"..//editor//button-man-oneval.png", kSegmentColumns[2], kSegmentRows[3], idOf(SegmentButton::OneVal)},
    {"..//editor//button-man-oneone.png", kSegmentColumns[2], kSegmentRows[2], idOf(SegmentButton::OneOne)},
    {"..//editor//button-man-zerozero.png", kSegmentColumns[2], kSegmentRows[1], idOf(SegmentButton::ZeroZero)},
};
constexpr ButtonPlace kTransportButtons[] = {
    {"..//editor//button-play.png", 0.0f, 0.0f, idOf(TransportButton::Play)},
    {"..//editor//button-pause.png", 0.033f, 0.0f, idOf(TransportButton::Pause)},
    {"..//editor//button-record.png", 0.066f, 0.0f, idOf(TransportButton::Record)},
};
// A button reacts to this area from its position; its picture reaches further.
constexpr float kButtonWidth = 0.025f;
constexpr float kButtonHeight = 0.05f;
constexpr float kButtonBorder = 0.005f;     // left, down and right
constexpr float kButtonBorderTop = 0.01f;   // up

// Readouts: text baselines.
constexpr float kKeyTimeY = 0.43f;  // the hovered key's time and value, left of its x
constexpr float kKeyValueY = 0.41f;
constexpr float kKeyReadoutLeft = 0.025f;
constexpr float kSegmentLengthY = 0.71f;  // the selected segment's length and range, at its x
constexpr float kSegmentRangeY = 0.69f;
constexpr float kCursorTimeY = 0.24f;  // cursor and zoom range times, left of their x
constexpr Point kRuntimeLabel{0.9f, 0.98f};
constexpr Point kRuntimeClock{0.9f, 0.95f};
constexpr Point kStatusLine{0.9f, 0.8f};
constexpr Point kRecordBanner{0.43f, 0.985f};
// The notice line ends this far from the right edge, below the status line,
// and moves left as far as a long text needs.
constexpr float kNoticeY = 0.765f;
constexpr float kNoticeMargin = 0.005f;

// Readouts over the timeline, in pixels so that they read alike at any size.
// The value under the mouse: its text's start right of and above the mouse
// (left of it near the right edge).
constexpr Point kValueReadoutPx{8.0f, 6.0f};
constexpr float kValueReadoutFlipX = 0.9f;
// The controller's name: its text's top left this far inside the curve
// band's top left corner.
constexpr Point kControllerNamePx{4.0f, 3.0f};
// The value grid's numbers: ending this far from the right edge, their
// baseline this far above their line. The strip they lie in is the value
// axis, which a left drag pans.
constexpr Point kGridNumberPx{4.0f, 1.0f};
constexpr float kValueAxisPx = 44.0f;
// The value lines lie this far apart at least, and their numbers a text's
// line and this much more.
constexpr double kValueLinePx = 6.0;
constexpr double kValueNumberGapPx = 2.0;

// The two presses of a double click lie this many pixels apart at most.
constexpr float kDoubleClickPx = 4.0f;

// The entry line: its box's bottom, and the room inside its edge in pixels.
constexpr float kEntryLineY = 0.5f;
constexpr float kEntryPaddingPx = 8.0f;

// The help overlay, centred in the window; pixels.
constexpr float kHelpPaddingPx = 12.0f;    // inside the box's edge
constexpr float kHelpRowGapPx = 3.0f;      // between rows, beyond the font's height
constexpr float kHelpColumnGapPx = 24.0f;  // between the two columns
constexpr float kHelpKeyGapPx = 10.0f;     // between a row's keys and what they do

}  // namespace kelm::layout
