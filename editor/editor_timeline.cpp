/*
 * Shows a soundtrack and a controller's curve as a zoomable picture in a unit square, where x runs
 * from 0 to 1 over the frames from viewStart to viewEnd. loadWave fills the samples, the zoom and
 * pan methods move the view, and rebuild samples waveform and curve into arrays and compiles two
 * display lists from them. refresh rebuilds only when shownNow differs from the state of the last
 * build. drawOverlay replays the lists and draws the play position, loop and selections directly.
 * Without graphics the arrays are still built and the controller is still evaluated, but nothing
 * is drawn.
 */
#include "editor/editor_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "anim/controller.h"
#include "bitmap_font/bitmap_font.h"
#include "editor/editor_layout.h"
#include "editor/editor_markers.h"
#include "editor/editor_ruler.h"
#include "editor/editor_unit_square.h"
#include "audio/wave_file.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "render/draw_shortcuts.h"

namespace kelm {

namespace {

// Used for capacity only, for steps of 0.001 from 0 to 1; the loop in buildCurve decides how many
// points there are.
constexpr std::uint32_t kCurveVertices = 1001;
// A zoom range narrower than this share of the view changes nothing.
constexpr float kNarrowestZoom = 0.005f;

struct Colour {
    float r, g, b;
};
constexpr Colour kCurveColour{0.8f, 0.8f, 0.7f};
// The beat grid: bars stronger than beats, quarter beats faintest.
constexpr Colour kBarLine{0.45f, 0.45f, 0.6f};
constexpr Colour kBeatLine{0.26f, 0.26f, 0.34f};
constexpr Colour kQuarterLine{0.14f, 0.14f, 0.18f};
// Bars and beats closer than this are left out: they would only grey the view.
constexpr double kBarLinePixels = 12.0;
constexpr double kBeatLinePixels = 6.0;
// The loop: a light band with solid edges.
constexpr Colour kLoopColour{0.25f, 0.8f, 0.35f};
constexpr float kLoopBandAlpha = 0.2f;
// Markers: an orange line over the waveform and the ruler, the name beside it.
constexpr Colour kMarkerColour{1.0f, 0.6f, 0.15f};

void line(float x0, float y0, float x1, float y1) {
    glBegin(GL_LINE_STRIP);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glEnd();
}

// Each caller disables blending again after its quads, so that the lines that follow are drawn
// opaque.
void blendOn() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

// The marks of one controller's keys: a stem from the handles up to the
// timeline's top, the value as a thicker line up from the curve's zero, and
// a stem down through the waveform; the current controller's keys have handles.
struct EditorTimeline::KeyMarkStyle {
    Colour upperStem;
    Colour value;
    Colour lowerStem;  // and the handles
    bool handles;
};

namespace {
constexpr EditorTimeline::KeyMarkStyle kCurrentKeyMarks{
    {0.45f, 0.45f, 0.4f}, kCurveColour, {0.2f, 0.2f, 0.7f}, true};
// The compared keys get no handles, in keeping with keyAt, which looks only at the current
// controller.
constexpr EditorTimeline::KeyMarkStyle kCompareKeyMarks{
    {0.15f, 0.15f, 0.1f}, {0.2f, 0.2f, 0.0f}, {0.15f, 0.15f, 0.1f}, false};
}  // namespace

// Truncates towards zero and keeps the low 32 bits: 2.9 gives 2, while -1.5 gives -1 and so
// 0xFFFFFFFF. Converting a NaN or a float outside the 64-bit range is undefined in C++, so those
// cases are answered before the cast. A time before zero thus comes out as a very large frame
// number, which callers have to expect.
std::uint32_t truncatedFrame(float frames) {
    if (std::isnan(frames)) return 0;
    // Beyond 2^63 the 64-bit value saturates; its low 32 bits are then 0 or all set.
    if (frames >= 9.2e18f) return 0xFFFFFFFFu;
    if (frames <= -9.2e18f) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(frames)));
}

EditorTimeline::EditorTimeline(bool graphics) : graphics_(graphics) {
    waveX.reserve(kWaveformVertexTarget + 2);
    waveY.reserve(kWaveformVertexTarget + 2);
    curveY.reserve(kCurveVertices + 1);
}

EditorTimeline::~EditorTimeline() { release(); }

// Runs from the destructor as well, so the list names go back to 0 and a second call deletes
// nothing. With graphics on, the GL context that holds the lists must still be current.
void EditorTimeline::release() {
    if (graphics_ && displayList != 0) glDeleteLists(displayList, 1);
    if (graphics_ && backgroundList != 0) glDeleteLists(backgroundList, 1);
    displayList = 0;
    backgroundList = 0;
    built_ = false;
    // Swapping with an empty vector gives the memory back; clear would keep the capacity.
    std::vector<std::int16_t>().swap(samples);
}

// Reading, parsing and the format check each end in a warning when they fail, which leaves the
// locals at no samples, zero frames and the fallback rate. The members are replaced in either
// case, so a failed load also drops the soundtrack that was there before and returns false.
bool EditorTimeline::loadWave(const std::string& path) {
    bool ok = false;
    std::vector<std::int16_t> loaded;
    std::uint32_t frames = 0;
    std::uint32_t rate = kEditorFallbackSampleRate;

    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes, kEditorWaveMaxBytes)) {
        warningOutput("Editor: cannot read the soundtrack " + path + " (missing, or larger than " +
                    std::to_string(kEditorWaveMaxBytes) + " bytes); no waveform\n");
    } else {
        WaveLayout layout;
        std::string problem;
        if (!parseWaveLayout(bytes.data(), bytes.size(), layout, problem)) {
            warningOutput("Editor: soundtrack " + path + ": " + problem + "; no waveform\n");
        } else if (!isStereo16(layout)) {
            warningOutput("Editor: soundtrack " + path + " is not 16-bit stereo PCM (" +
                        std::to_string(layout.channels) + " channels, " + std::to_string(layout.bitsPerSample) +
                        " bits, format " + std::to_string(layout.format) + "); no waveform\n");
        } else {
            if (layout.dataBytes < layout.declaredDataBytes)
                warningOutput("Editor: soundtrack " + path + " holds " + std::to_string(layout.dataBytes) +
                            " of the " + std::to_string(layout.declaredDataBytes) +
                            " data bytes it declares; showing what is there\n");
            frames = readStereo16Samples(bytes.data(), layout, loaded);
            rate = layout.sampleRate;
            ok = true;
        }
    }

    samples = std::move(loaded);
    frameCount = frames;
    sampleRate = rate;
    // Until a range is dragged the selection covers the whole soundtrack but stays hidden.
    selectionStart = 0.0f;
    selectionEnd = static_cast<float>(frameCount) / static_cast<float>(sampleRate);
    selectionVisible = false;
    viewStart = 0;
    viewEnd = frameCount;
    return ok;
}

// The conversions between time and x divide by this, so an empty view, as after a failed load,
// counts as one frame and not zero.
std::uint32_t EditorTimeline::viewFrames() const {
    const std::uint32_t span = viewEnd - viewStart;
    return span == 0 ? 1 : span;
}

// The subtraction is unsigned, so a time before the view lands far to the right of it and not to
// its left. With viewStart 1000 and 500 frames in view, frame 1250 gives 0.5, but frame 900 wraps
// to 4294967196 and gives about 8.6 million. Tests for 0 to 1 drop such an x either way; where the
// side matters, use signedX.
float EditorTimeline::timeToX(float time) const {
    const std::uint32_t frame = truncatedFrame(static_cast<float>(sampleRate) * time);
    return static_cast<float>(frame - viewStart) / static_cast<float>(viewFrames());
}

// Not clamped, and not rounded to a whole frame. At 44100 frames a second with frames 44100 to
// 88200 in view, x = 0.5 is frame 66150 and so 1.5 s.
float EditorTimeline::xToTime(float x) const {
    return (x * static_cast<float>(viewFrames()) + static_cast<float>(viewStart)) / static_cast<float>(sampleRate);
}

// Only the handles' band counts for y, its edges included; a NaN fails the negated test and gives
// -1. Keys are tried by index, so where handles overlap the lowest index is returned.
int EditorTimeline::keyAt(float x, float y) const {
    if (!controller) return -1;
    if (!(bands.handles.bottom <= y && y <= bands.handles.top)) return -1;
    const unsigned n = controller->keyCount();
    for (unsigned i = 0; i < n; ++i) {
        const float kx = timeToX(controller->keyTime(i));
        if (kx - layout::kKeyHalfWidth <= x && x <= kx + layout::kKeyHalfWidth) return static_cast<int>(i);
    }
    return -1;
}

// Returns the key's own time and not the time at x, so that a caller can snap to it exactly; -1
// means no key is near. The first key within reach by index is taken, even if a later one lies
// closer.
float EditorTimeline::compareKeyTimeAt(float x) const {
    if (!compareController) return -1.0f;
    const unsigned n = compareController->keyCount();
    for (unsigned i = 0; i < n; ++i) {
        const float kx = timeToX(compareController->keyTime(i));
        if (kx - layout::kCompareSnap <= x && x <= kx + layout::kCompareSnap) return compareController->keyTime(i);
    }
    return -1.0f;
}

void EditorTimeline::zoomToSelection() {
    // Measured as a share of the current view, so a click or a tiny drag only hides the selection
    // and keeps the zoom.
    if (std::fabs(timeToX(selectionStart) - timeToX(selectionEnd)) > kNarrowestZoom) {
        const float r = static_cast<float>(sampleRate);
        viewStart = truncatedFrame(r * selectionStart);
        viewEnd = truncatedFrame(r * selectionEnd);
        // The selection may have been dragged from right to left.
        if (viewEnd < viewStart) std::swap(viewStart, viewEnd);
        if (viewEnd > frameCount) viewEnd = frameCount;
        // A range that lies past the end would leave the start beyond it: keep one frame.
        if (viewStart >= viewEnd) {
            // With 1000 frames, a range of 1200 to 1500 has its end cut to 1000 and becomes 999 to
            // 1000. With no frames at all the end is 0, so it moves past the start instead.
            if (viewEnd > 0)
                viewStart = viewEnd - 1;
            else
                viewEnd = viewStart + 1;
        }
        rebuild();
    }
    selectionVisible = false;
}

void EditorTimeline::showAll() {
    viewStart = 0;
    viewEnd = frameCount;
    rebuild();
    selectionVisible = false;
}

// Keeps the frame under x in its place while the view's width is multiplied by `factor`, so less
// than 1 zooms in. Of 10000 frames with 2000 to 6000 in view, x = 0.25 is frame 3000; a factor of
// 0.5 wants 2000 frames and starts at 3000 - 500 = 2500, where frame 3000 is again a quarter of
// the way in. Near either end of the soundtrack the clamp on the start wins and the frame shifts.
void EditorTimeline::zoomAround(float x, double factor) {
    if (frameCount == 0 || !(factor > 0.0) || !std::isfinite(factor)) return;
    const double at = std::clamp(static_cast<double>(x), 0.0, 1.0);
    const double span = static_cast<double>(viewEnd > viewStart ? viewEnd - viewStart : 1u);
    const double frame = static_cast<double>(viewStart) + at * span;
    const double whole = static_cast<double>(frameCount);
    // The min with the whole length matters for a soundtrack shorter than the narrowest view:
    // std::clamp needs its lower bound to be no higher than its upper one.
    const double narrowest = std::min(whole, std::max(1.0, kNarrowestViewSeconds * sampleRate));
    const double wanted = std::round(std::clamp(span * factor, narrowest, whole));
    const double start = std::round(std::clamp(frame - at * wanted, 0.0, whole - wanted));
    viewStart = static_cast<std::uint32_t>(start);
    viewEnd = static_cast<std::uint32_t>(start + wanted);
    rebuild();
}

// Moves by a share of the view's width, later for a positive fraction, and keeps that width at the
// ends. Of 10000 frames with 2000 to 6000 in view, 0.5 gives 4000 to 8000, while 2.0 stops at 6000
// to 10000.
void EditorTimeline::pan(double fraction) {
    if (frameCount == 0 || !std::isfinite(fraction)) return;
    // With the end capped, the span cannot exceed frameCount, and the clamp's upper bound below
    // stays at zero or more.
    const std::uint32_t end = std::min(viewEnd, frameCount);
    const double span = static_cast<double>(end > viewStart ? end - viewStart : 0u);
    const double start =
        std::round(std::clamp(static_cast<double>(viewStart) + fraction * span, 0.0, frameCount - span));
    viewStart = static_cast<std::uint32_t>(start);
    viewEnd = static_cast<std::uint32_t>(start + span);
    rebuild();
}

// For example, 441000 frames in view at 44100 a second are 10 s; over 1000 pixels that makes 100
// pixels per second.
double EditorTimeline::pixelsPerSecond() const {
    return static_cast<double>(pixelWidth) * sampleRate / static_cast<double>(viewFrames());
}

// Does nothing while the time is in view; otherwise it centres the view on it with the zoom
// unchanged. With 1000 of 10000 frames in view, a time at frame 5200 gives 4700 to 5700; close to
// an end the view stops there and the time lies off centre.
void EditorTimeline::bringIntoView(float time) {
    if (frameCount == 0 || !std::isfinite(time)) return;
    const float x = signedX(time);
    if (x >= 0.0f && x <= 1.0f) return;
    const double span = static_cast<double>(viewFrames());
    const double frame = static_cast<double>(time) * sampleRate;
    const double start = std::round(std::clamp(frame - span / 2.0, 0.0, std::max(0.0, frameCount - span)));
    viewStart = static_cast<std::uint32_t>(start);
    viewEnd = static_cast<std::uint32_t>(std::min(start + span, static_cast<double>(frameCount)));
    rebuild();
}

// Held inside the curve's band, so that values out of range do not draw over the waveform or the
// handles. The negated comparison sends a NaN to the bottom edge too.
float EditorTimeline::valueToY(float v) const {
    const float y = values.toY(v, bands.curve.bottom, bands.curve.top);
    if (!(y >= bands.curve.bottom)) return bands.curve.bottom;
    return y > bands.curve.top ? bands.curve.top : y;
}

float EditorTimeline::yToValue(float y) const { return values.fromY(y, bands.curve.bottom, bands.curve.top); }

// The numbers' step comes from the height a label needs, with 13 pixels as line height when there
// is no font. The lines may be finer: a tenth, a fifth or a half of that step is tried, finest
// first, and the first that keeps lines kValueLinePx apart is taken. With a step of 1, a span of 2
// and a band of 200 pixels, tenths would lie 10 pixels apart and fifths 20. If none fits, the
// lines fall on the numbers.
EditorTimeline::ValueSteps EditorTimeline::valueSteps() const {
    const double band = static_cast<double>(bands.curve.top - bands.curve.bottom) * viewport.height;
    const double labelPx = (labelFont ? labelFont->lineHeight() : 13) + layout::kValueNumberGapPx;
    ValueSteps steps;
    steps.numbers = values.gridStep(band, labelPx);
    steps.lines = steps.numbers;
    for (double d : {10.0, 5.0, 2.0}) {
        if (steps.numbers / d / static_cast<double>(values.span()) * band >= layout::kValueLinePx) {
            steps.lines = steps.numbers / d;
            break;
        }
    }
    return steps;
}

// Unlike timeToX this keeps the sign: with viewStart 1000 and 500 frames in view, frame 900 gives
// -0.2. The clamp to -1 and 2 leaves what is out of view outside, on its own side, with
// coordinates of modest size.
float EditorTimeline::signedX(double time) const {
    const double x = (time * sampleRate - static_cast<double>(viewStart)) / static_cast<double>(viewFrames());
    return static_cast<float>(std::clamp(x, -1.0, 2.0));
}

// Naming the controller that is already compared turns the comparison off.
void EditorTimeline::toggleCompare(Controller* c) {
    compareController = compareController == c ? nullptr : c;
    rebuild();
}

// Frames from one waveform vertex to the next. The division rounds down, so a view just short of
// twice the target still has step 1 and gets nearly twice as many vertices as the target; the
// vectors then grow past what the constructor reserved.
std::uint32_t EditorTimeline::waveformStep() const {
    const std::uint32_t step = (viewEnd - viewStart) / kWaveformVertexTarget;
    return step < 1 ? 1 : step;
}

void EditorTimeline::buildWaveform() {
    waveX.clear();
    waveY.clear();
    const std::uint32_t step = waveformStep();
    const float span = static_cast<float>(viewFrames());
    // 64-bit so that the last step cannot wrap past the view's end.
    for (std::uint64_t i = viewStart; i < viewEnd && i < frameCount; i += step) {
        const std::uint32_t frame = static_cast<std::uint32_t>(i);
        // Samples are interleaved with two to a frame, and the + 1 picks the second channel.
        const float s = static_cast<float>(samples[std::size_t(frame) * 2 + 1]);
        waveX.push_back(static_cast<float>(frame - viewStart) / span);
        // Maps -32768 to 0 and 32767 to just under the band's height, so silence lies in the
        // middle. compileWaveform subtracts this from the top of each band, which puts larger
        // samples lower.
        waveY.push_back((s + 32768.0f) / 65536.0f * (bands.lowerWave.top - bands.lowerWave.bottom));
    }
}

void EditorTimeline::buildCurve() {
    curveY.clear();
    if (!controller) return;
    const float span = static_cast<float>(viewFrames());
    const float start = static_cast<float>(viewStart);
    const float rate = static_cast<float>(sampleRate);
    // compileCurve finds each point's x by the same repeated additions of 0.001, so the start and
    // the step must stay alike in both.
    for (float s = 0.0f; s <= 1.0f; s += 0.001f) {
        controller->evaluate((s * span + start) / rate);
        curveY.push_back(valueToY(controller->value()));
    }
    // The sampling leaves the value at the view's end; the layers want it at the frame's time.
    controller->evaluate(valueTime);
}

// compile draws from the arrays, so they are filled first. The state is recorded in the same call,
// which gives refresh the very inputs of this picture to compare with.
void EditorTimeline::rebuild() {
    buildWaveform();
    buildCurve();
    if (graphics_) compile();
    shown_ = shownNow();
    built_ = true;
}

// Collects what the arrays and lists are made from. Anything new that compile comes to depend on
// has to be added here, or refresh keeps replaying the old picture. Controllers and markers are
// held by address and revision, so an edit in place counts as a change; the samples are held by
// address only, beside their count and rate.
EditorTimeline::Shown EditorTimeline::shownNow() const {
    Shown s;
    s.controller = controller;
    s.controllerRevision = controller ? controller->revision() : 0;
    s.compare = compareController;
    s.compareRevision = compareController ? compareController->revision() : 0;
    s.viewStart = viewStart;
    s.viewEnd = viewEnd;
    s.frameCount = frameCount;
    s.sampleRate = sampleRate;
    s.samples = samples.data();
    s.pixelWidth = pixelWidth;
    s.viewport = viewport;
    s.labelFont = labelFont;
    s.beatSeconds = beatGrid.beatSeconds;
    s.beatOffset = beatGrid.offset;
    s.values = values;
    s.bands = bands;
    s.markers = markers;
    s.markersRevision = markers ? markers->revision : 0;
    return s;
}

void EditorTimeline::refresh() {
    // The longer way (draw_shortcuts.h) compiles the lists anew every frame.
    if (!built_ || !(shownNow() == shown_) || !takeShortcut(Shortcut::SamePixels)) rebuild();
}

// Lists are made once and compiled anew in place: no names handed out per edit.
void EditorTimeline::compile() {
    if (backgroundList == 0) backgroundList = glGenLists(1);
    if (displayList == 0) displayList = glGenLists(1);
    // glGenLists gives 0 when it cannot provide a name; that list is then left out here and in
    // drawOverlay.
    if (backgroundList != 0) {
        glNewList(backgroundList, GL_COMPILE);
        drawBackground();
        drawBeatGrid();
        glEndList();
    }
    if (displayList == 0) return;
    glNewList(displayList, GL_COMPILE);
    compileWaveform();
    if (controller) {
        compileKeyMarks(*controller, kCurrentKeyMarks);
        compileCurve();
    }
    // A controller compared with itself would only have its own marks drawn over in the darker
    // colours.
    if (compareController && compareController != controller) compileKeyMarks(*compareController, kCompareKeyMarks);
    compileRulerBand();
    compileTicksAndLabels();
    glEndList();
}

void EditorTimeline::compileWaveform() const {
    glColor3f(0.5f, 0.5f, 0.5f);
    for (float base : {bands.lowerWave.top, bands.upperWave.top}) {
        glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i < waveX.size(); ++i) glVertex2f(waveX[i], base - waveY[i]);
        glEnd();
    }
}

// Each kind of mark goes in one batch: the same picture as a strip per line,
// with far fewer draw calls to replay every frame.
void EditorTimeline::compileKeyMarks(const Controller& c, const KeyMarkStyle& style) const {
    const unsigned n = c.keyCount();
    auto stems = [&](const Colour& colour, float from, float to) {
        glColor3f(colour.r, colour.g, colour.b);
        glBegin(GL_LINES);
        for (unsigned i = 0; i < n; ++i) {
            const float x = timeToX(c.keyTime(i));
            glVertex2f(x, from);
            glVertex2f(x, to);
        }
        glEnd();
    };
    stems(style.upperStem, bands.handles.top, bands.top());
    // The line width cannot change between glBegin and glEnd, so the value lines need a batch of
    // their own. It goes back to 1 afterwards because the setting would carry over to everything
    // drawn later.
    glLineWidth(2.0f);
    glColor3f(style.value.r, style.value.g, style.value.b);
    glBegin(GL_LINES);
    for (unsigned i = 0; i < n; ++i) {
        const float x = timeToX(c.keyTime(i));
        // valueToY clamps, so when zero is out of the shown range the line starts at the nearer
        // edge of the band.
        glVertex2f(x, valueToY(0.0f));
        glVertex2f(x, valueToY(c.keyValue(i)));
    }
    glEnd();
    glLineWidth(1.0f);
    if (style.handles) {
        glColor3f(style.lowerStem.r, style.lowerStem.g, style.lowerStem.b);
        glBegin(GL_QUADS);
        for (unsigned i = 0; i < n; ++i) {
            const float x = timeToX(c.keyTime(i));
            glVertex2f(x - layout::kKeyHalfWidth, bands.handles.bottom);
            glVertex2f(x + layout::kKeyHalfWidth, bands.handles.bottom);
            glVertex2f(x + layout::kKeyHalfWidth, bands.handles.top);
            glVertex2f(x - layout::kKeyHalfWidth, bands.handles.top);
        }
        glEnd();
    }
    stems(style.lowerStem, bands.handles.bottom, bands.waveform().bottom);
}

void EditorTimeline::compileCurve() const {
    glColor3f(kCurveColour.r, kCurveColour.g, kCurveColour.b);
    glBegin(GL_LINE_STRIP);
    float s = 0.0f;
    for (float y : curveY) {
        glVertex2f(s, y);
        s += 0.001f;
    }
    glEnd();
}

void EditorTimeline::compileRulerBand() const {
    blendOn();
    glBegin(GL_QUADS);
    glColor4f(0.5f, 0.5f, 0.5f, 0.4f);
    glVertex2f(0.0f, bands.ruler.bottom);
    glVertex2f(1.0f, bands.ruler.bottom);
    glColor4f(0.0f, 0.0f, 0.0f, 0.2f);
    glVertex2f(1.0f, bands.ruler.top);
    glVertex2f(0.0f, bands.ruler.top);
    glEnd();
    glDisable(GL_BLEND);
}

// The seconds' and minutes' ticks are red, the five seconds' white (as the
// labels leave the colour).
void EditorTimeline::label(float x, float y, const char* format, int a, int b, int c) {
    char text[32];
    // Formats may use fewer than three numbers; snprintf ignores the arguments left over.
    std::snprintf(text, sizeof text, format, a, b, c);
    // A label at the view's right end moves left to end inside the window,
    // unless it would then run into one drawn already.
    const float w = static_cast<float>(std::max(viewport.width, 1));
    const float width = static_cast<float>(labelFont->textWidth(text)) / w;
    // The furthest right a label can start and still end kEdgePx before the window's edge.
    const float end = 1.0f - width - layout::kEdgePx / w;
    if (x > end) {
        x = end;
        const float gap = static_cast<float>(FineRuler::kLabelGapPixels) / w;
        // Only a label that was moved is checked, since the others keep the spacing their step was
        // chosen for. The exact comparison of y works because labels of one row are all given the
        // same bands.labelY.
        for (const TextPlace& p : labelPlaces)
            if (p.y == y && p.x < x + width + gap &&
                x < p.x + static_cast<float>(labelFont->textWidth(p.text.c_str())) / w + gap)
                return;
    }
    labels_.add(*labelFont, viewport, x, y, 1, 1, 1, 1, text);
    labelPlaces.push_back(TextPlace{text, x, y, labelFont});
}

// Runs while the display list is being compiled, so the collected labels become part of it.
// Without the clear, the next flush would draw them a second time.
void EditorTimeline::flushLabels() {
    labels_.draw();
    labels_.clear();
}

void EditorTimeline::compileTicksAndLabels() {
    // Starts afresh with each compile; label and compileMarkers then record in it what they place.
    // The coarse labels come first, so that a finer one moved in from the right edge gives way to
    // them.
    labelPlaces.clear();
    const float length = static_cast<float>(frameCount) / static_cast<float>(sampleRate);
    auto ticks = [&](float every, float top) {
        glBegin(GL_LINES);
        for (float s = 0.0f; s <= length; s += every) {
            const float x = timeToX(s);
            // This also drops times before the view, which timeToX puts far beyond 1.
            if (0.0f < x && x < 1.0f) {
                glVertex2f(x, bands.ruler.bottom);
                glVertex2f(x, top);
            }
        }
        glEnd();
    };
    glColor3f(0.5f, 0.0f, 0.0f);
    ticks(1.0f, bands.tickTop(0.5f));
    ticks(60.0f, bands.tickTop(1.0f));
    if (labelFont) {
        // A label every five seconds, or every 10, 15, 30 s... where five
        // would run into each other; minutes as "1m", the rest as "1:05".
        const double room = labelFont->textWidth("3:59") + FineRuler::kLabelGapPixels;
        int every = 5;
        // Takes the first step whose labels have room. If a label and its gap need 40 pixels at 3
        // pixels per second, 5 s gives 15 and 10 s gives 30, so 15 s with its 45 pixels is chosen.
        // If none is wide enough, 1800 s stays.
        for (int e : {5, 10, 15, 30, 60, 120, 300, 600, 1800}) {
            every = e;
            if (e * pixelsPerSecond() >= room) break;
        }
        for (float s = 0.0f; s <= length; s += static_cast<float>(every)) {
            const int n = static_cast<int>(s);
            // A label whose raster position lies left of or above the viewport draws nothing.
            const float lx = timeToX(s) - layout::kLabelLeft;
            if (lx < 0.0f || lx > 1.0f) continue;
            if (n % 60 == 0)
                label(lx, bands.labelY, "%dm", n / 60);
            else
                label(lx, bands.labelY, "%d:%02d", n / 60, n % 60);
        }
        flushLabels();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    ticks(5.0f, bands.tickTop(0.75f));
    compileFineRuler();
    compileMarkers();
}

void EditorTimeline::compileMarkers() {
    if (!markers || markers->markers.empty()) return;
    glColor3f(kMarkerColour.r, kMarkerColour.g, kMarkerColour.b);
    glBegin(GL_LINES);
    for (const Marker& m : markers->markers) {
        const float x = signedX(m.time);
        if (0.0f <= x && x <= 1.0f) {
            glVertex2f(x, bands.waveform().bottom);
            glVertex2f(x, bands.ruler.top);
        }
    }
    glEnd();
    if (!labelFont) return;
    const float px = 1.0f / static_cast<float>(std::max(viewport.width, 1));
    for (const Marker& m : markers->markers) {
        const float x = signedX(m.time);
        if (!(0.0f <= x && x <= 1.0f)) continue;
        // Names do not go through label, so one near the right edge stays beside its line and is
        // not moved in. The place is recorded with the markers' colour, the same as is drawn.
        labelPlaces.push_back(TextPlace{m.name, x + 3.0f * px, bands.markerLabelY(), labelFont, kMarkerColour.r,
                                        kMarkerColour.g, kMarkerColour.b});
        labels_.add(*labelFont, viewport, x + 3.0f * px, bands.markerLabelY(), kMarkerColour.r, kMarkerColour.g,
                    kMarkerColour.b, 1.0f, m.name.c_str());
    }
    flushLabels();
}

// Tenths and hundredths as the zoom makes room, and labels between the
// five-second ones; none where a coarser mark has its label already.
void EditorTimeline::compileFineRuler() {
    const double pps = pixelsPerSecond();
    const double wide = 1.0e9;  // no font, no labels
    const FineRuler r = fineRulerAt(pps, labelFont ? labelFont->textWidth("3:59") : wide,
                                    labelFont ? labelFont->textWidth("3:59.9") : wide,
                                    labelFont ? labelFont->textWidth("3:59.99") : wide);
    const double rate = static_cast<double>(sampleRate);
    const double from = static_cast<double>(viewStart) / rate;
    const double to = static_cast<double>(std::min(viewEnd, frameCount)) / rate;
    // Marks i * step for the i that lie in the view.
    auto marks = [&](double step, auto&& each) {
        // Each time is worked out from a whole index and not by adding up steps, so no error
        // builds up over a long view, and the index tells which marks fall on a coarser one. With
        // the view starting at 12.34 s and a step of 0.1, the first index is 124, at 12.4 s.
        for (long long i = static_cast<long long>(std::ceil(from / step)); static_cast<double>(i) * step <= to; ++i)
            each(i, timeToX(static_cast<float>(static_cast<double>(i) * step)));
    };
    auto ticks = [&](double step, float top) {
        glBegin(GL_LINES);
        marks(step, [&](long long, float x) {
            if (0.0f < x && x < 1.0f) {
                glVertex2f(x, bands.ruler.bottom);
                glVertex2f(x, top);
            }
        });
        glEnd();
    };
    glColor3f(0.5f, 0.0f, 0.0f);
    if (r.tenthTicks) ticks(0.1, bands.tickTop(0.35f));
    if (r.hundredthTicks) ticks(0.01, bands.tickTop(0.2f));
    if (!labelFont) return;
    auto fine = [&](float x, const char* format, long long m, long long s, long long part) {
        const float lx = x - layout::kLabelLeft;
        if (0.0f <= lx && lx <= 1.0f)
            label(lx, bands.labelY, format, static_cast<int>(m), static_cast<int>(s),
                  static_cast<int>(part));
    };
    // From coarse to fine, so that the labels which matter more are already in labelPlaces when a
    // finer one has to be moved.
    if (r.secondLabels)
        marks(1.0, [&](long long i, float x) {
            if (i % 5 != 0) fine(x, "%d:%02d", i / 60, i % 60, 0);
        });
    if (r.tenthLabels)
        marks(0.1, [&](long long i, float x) {
            // The index counts tenths of a second: 754 is minute 1, second 75 % 60 = 15 and tenth
            // 4, so "1:15.4". Multiples of 10 are whole seconds and are left out.
            if (i % 10 != 0) fine(x, "%d:%02d.%d", i / 600, (i / 10) % 60, i % 10);
        });
    if (r.hundredthLabels)
        marks(0.01, [&](long long i, float x) {
            // Here the index counts hundredths: 7543 gives "1:15.43". Multiples of 10 fall on a
            // tenth and are left to the labels above.
            if (i % 10 != 0) fine(x, "%d:%02d.%02d", i / 6000, (i / 100) % 60, i % 100);
        });
    flushLabels();
}

void EditorTimeline::drawOverlay() {
    if (!graphics_) {
        // The evaluation is what keeps layers live while paused; it needs no picture.
        if (controller) controller->evaluate(valueTime);
        return;
    }
    pushUnitSquare();
    std::uint32_t cur = truncatedFrame(static_cast<float>(sampleRate) * currentTime);
    // Past the soundtrack's end the line stays at its last position.
    if (cur > frameCount) cur = frameCount;
    const float xcur = static_cast<float>(cur - viewStart) / static_cast<float>(viewFrames());
    // The order of the calls is the layering: the background first, then the value's dot, the
    // compiled picture, the translucent loop and selections, and the play position last.
    if (backgroundList != 0) glCallList(backgroundList);
    if (controller) {
        glColor3f(1.0f, 0.0f, 0.0f);
        line(xcur, bands.top(), xcur, 0.0f);
        // The dot's height is the value at valueTime, while its x is currentTime. The controller
        // keeps this evaluation when the overlay is done.
        controller->evaluate(valueTime);
        glPointSize(3.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_POINTS);
        glVertex2f(timeToX(currentTime), valueToY(controller->value()));
        glEnd();
        glPointSize(1.0f);
    }
    if (displayList != 0) glCallList(displayList);
    drawLoop();
    drawSelections();
    glColor3f(0.2f, 0.4f, 0.7f);
    line(xcur, bands.top(), xcur, 0.0f);
    // The current colour outlasts this call, so it goes back to white for whatever is drawn next.
    glColor3f(1.0f, 1.0f, 1.0f);
    popUnitSquare();
}

void EditorTimeline::drawBackground() const {
    blendOn();
    glBegin(GL_QUADS);
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glColor4f(0.2f, 0.1f, 0.025f, 0.5f);
    glVertex2f(1.0f, bands.top());
    glVertex2f(0.0f, bands.top());
    glEnd();
    glDisable(GL_BLEND);

    // Lines on the grid's values in view, brighter towards 1; the zero line
    // stands out.
    const double step = valueSteps().lines;
    glBegin(GL_LINES);
    // Starts at the first multiple of the step inside the range: from -1 to 1 with a step of 0.25,
    // k runs from -4 to 4.
    for (double k = std::ceil(values.low / step); k * step <= values.high; k += 1.0) {
        const float v = static_cast<float>(k * step);
        const float c = std::clamp(v, 0.0f, 1.0f);
        // Half a step is enough to single out k = 0 without comparing floats for equality.
        if (std::fabs(v) < step / 2.0)
            glColor3f(0.25f, 0.25f, 0.2f);
        else
            glColor3f(0.1f * c + 0.05f, 0.1f * c + 0.05f, 0.1f * c + 0.025f);
        glVertex2f(0.0f, valueToY(v));
        glVertex2f(1.0f, valueToY(v));
    }
    glEnd();
}

// Lines on the bars, beats and (when they lie far enough apart) quarter
// beats in view, from the grid's first beat on.
void EditorTimeline::drawBeatGrid() const {
    if (!beatGrid.valid()) return;
    const double pps = pixelsPerSecond();
    const double beat = beatGrid.beatSeconds;
    const int quartersPerBar = BeatGrid::kBeatsPerBar * BeatGrid::kQuartersPerBeat;
    // When even the bars would be too dense nothing is drawn; otherwise the finest spacing with
    // enough room wins. With 0.5 s to a beat, 20 pixels per second put beats 10 pixels apart and
    // they get lines; at 10 pixels per second they are 5 apart, and only the bars can remain.
    if (beat * BeatGrid::kBeatsPerBar * pps < kBarLinePixels) return;
    int every = quartersPerBar;  // quarters from one line to the next
    if (beat * pps >= kBeatLinePixels) every = BeatGrid::kQuartersPerBeat;
    if (beat / BeatGrid::kQuartersPerBeat * pps >= BeatGrid::kQuarterPixels) every = 1;
    const double step = beat / BeatGrid::kQuartersPerBeat * every;
    const double rate = static_cast<double>(sampleRate);
    const double from = std::max(static_cast<double>(viewStart) / rate, 0.0);
    const double to = static_cast<double>(viewEnd) / rate;
    const double offset = beatGrid.offset;
    // The first line at or after the view's start, but none before the grid's first beat. With
    // offset 2 and step 0.5, a view from 5 s starts at k = 6, which is 5 s; a view from 0 would
    // give -4 and is raised to 0, which is 2 s.
    const double first = std::max(std::ceil((from - offset) / step), offset < 0.0 ? std::ceil(-offset / step) : 0.0);
    glBegin(GL_LINES);
    for (double k = first; offset + k * step <= to; k += 1.0) {
        // Counted in quarter beats from the first beat, so bars and beats get their own colours
        // whichever spacing was chosen.
        const long long quarter = static_cast<long long>(k) * every;
        const Colour& c = quarter % quartersPerBar == 0                 ? kBarLine
                          : quarter % BeatGrid::kQuartersPerBeat == 0 ? kBeatLine
                                                                      : kQuarterLine;
        const float x = timeToX(static_cast<float>(offset + k * step));
        glColor3f(c.r, c.g, c.b);
        glVertex2f(x, 0.0f);
        glVertex2f(x, bands.top());
    }
    glEnd();
}

// The loop's band between its ends, or the one end that is set.
void EditorTimeline::drawLoop() const {
    if (!loop.hasStart && !loop.hasEnd) return;
    // signedX and not timeToX: a loop that begins before the view must start left of it for the
    // band to cover the visible part.
    const float xs = loop.hasStart ? signedX(loop.start) : 0.0f;
    const float xe = loop.hasEnd ? signedX(loop.end) : 0.0f;
    if (loop.active()) {
        blendOn();
        glColor4f(kLoopColour.r, kLoopColour.g, kLoopColour.b, kLoopBandAlpha);
        glBegin(GL_QUADS);
        glVertex2f(xs, 0.0f);
        glVertex2f(xe, 0.0f);
        glVertex2f(xe, bands.top());
        glVertex2f(xs, bands.top());
        glEnd();
        glDisable(GL_BLEND);
    }
    glColor3f(kLoopColour.r, kLoopColour.g, kLoopColour.b);
    glBegin(GL_LINES);
    // An end that is not set goes to x = -1, outside the picture, so the loop needs no case for
    // it.
    for (float x : {loop.hasStart ? xs : -1.0f, loop.hasEnd ? xe : -1.0f}) {
        glVertex2f(x, 0.0f);
        glVertex2f(x, bands.top());
    }
    glEnd();
}

// The selected segment, the zoom range being dragged and the selected keys.
void EditorTimeline::drawSelections() const {
    // -1 means that no segment is selected. Any other value, like the entries of selectedKeys, is
    // used directly as an index into the current controller's keys and has to be valid for it.
    if (highlightedSegment != -1 && controller) {
        const unsigned h = static_cast<unsigned>(highlightedSegment);
        const float x0 = timeToX(controller->keyTime(h));
        const float x1 = timeToX(controller->segmentEndTime(h));
        blendOn();
        glBegin(GL_QUADS);
        glColor4f(0.4f, 0.3f, 0.1f, 0.6f);
        glVertex2f(x0, bands.curve.bottom);
        glVertex2f(x1, bands.curve.bottom);
        glColor4f(0.2f, 0.1f, 0.025f, 0.2f);
        glVertex2f(x1, bands.curve.top);
        glVertex2f(x0, bands.curve.top);
        glEnd();
        glDisable(GL_BLEND);
    }

    if (selectionVisible) {
        const float xs = timeToX(selectionStart);
        const float xe = timeToX(selectionEnd);
        blendOn();
        glBegin(GL_QUADS);
        glColor4f(0.1f, 0.3f, 0.4f, 0.6f);
        glVertex2f(xs, bands.waveform().top);
        glVertex2f(xe, bands.waveform().top);
        glColor4f(0.025f, 0.1f, 0.2f, 0.4f);
        glVertex2f(xe, bands.waveform().bottom);
        glVertex2f(xs, bands.waveform().bottom);
        glEnd();
        glDisable(GL_BLEND);
    }

    blendOn();
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    // One batch, in the order of the selection: a key selected twice is lighter still.
    if (controller && !selectedKeys.empty()) {
        glBegin(GL_QUADS);
        for (std::uint32_t k : selectedKeys) {
            const float x = timeToX(controller->keyTime(k));
            // Keys before the view fail this test as well, since timeToX gives them an x far above
            // 1.
            if (0.0f <= x && x <= 1.0f) {
                glVertex2f(x - layout::kSelectedHalfWidth, bands.selectedFrame().bottom);
                glVertex2f(x + layout::kSelectedHalfWidth, bands.selectedFrame().bottom);
                glVertex2f(x + layout::kSelectedHalfWidth, bands.selectedFrame().top);
                glVertex2f(x - layout::kSelectedHalfWidth, bands.selectedFrame().top);
            }
        }
        glEnd();
    }
    glDisable(GL_BLEND);
}

}  // namespace kelm
