#pragma once
// The lower 40 % of the editor's unit square: the soundtrack's waveform, the
// time ruler, the keys and curve of the current controller, the keys of a
// compare controller, the play position and the selections. It also maps
// between time and screen x for the whole editor and finds keys under the mouse.
//
// Its bands (waveform strips, ruler, key handles, curve) are `bands`, which
// the editor sets from its layout table for the window's size.
//
// Without graphics (tests) rebuild and drawOverlay do their arithmetic but
// make no OpenGL call.
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap_font/text_batch.h"
#include "editor/editor_beat_grid.h"
#include "editor/editor_layout_table.h"
#include "editor/editor_loop_range.h"
#include "editor/editor_value_view.h"

namespace kelm {

class BitmapFont;
class Controller;
struct MarkerList;

// What the soundtrack falls back to when it cannot be shown, so that the
// time mappings stay finite.
constexpr std::uint32_t kEditorFallbackSampleRate = 44100;
// Files above this are refused rather than read (over an hour and a half of 48 kHz stereo).
constexpr std::size_t kEditorWaveMaxBytes = std::size_t(1) << 30;
// Most vertices of one waveform strip, whatever the zoom.
constexpr std::uint32_t kWaveformVertexTarget = 2000;
// The wheel zooms no deeper than this (the ruler's finest marks are 10 ms).
constexpr double kNarrowestViewSeconds = 0.05;

struct EditorTimeline {
    explicit EditorTimeline(bool graphics = true);
    ~EditorTimeline();
    EditorTimeline(const EditorTimeline&) = delete;
    EditorTimeline& operator=(const EditorTimeline&) = delete;

    bool loadWave(const std::string& path);

    float timeToX(float time) const;
    float xToTime(float x) const;
    int keyAt(float x, float y) const;
    float compareKeyTimeAt(float x) const;

    void zoomToSelection();
    void showAll();
    // The view `factor` times as wide, the time at `x` staying at x (as far
    // as the soundtrack's ends allow); between kNarrowestViewSeconds and the
    // whole soundtrack.
    void zoomAround(float x, double factor);
    // The view moved by `fraction` of its width, inside the soundtrack.
    void pan(double fraction);
    // Screen pixels per second of the view, at `pixelWidth`.
    double pixelsPerSecond() const;
    // The view moved so that `time` lies inside it (in its middle when it
    // did not), its width kept.
    void bringIntoView(float time);
    // y of a value in the curve band through the value view, kept inside the
    // band; and the value at a y.
    float valueToY(float v) const;
    float yToValue(float y) const;
    // The value grid at the viewport's height: numbers (1, 2 or 5 times a
    // power of ten) a label's height apart, and lines on them and between
    // them (a half, fifth or tenth of the numbers' step) kLineMinPx apart.
    struct ValueSteps {
        double numbers = 0.1;
        double lines = 0.1;
    };
    ValueSteps valueSteps() const;
    void toggleCompare(Controller* c);
    void setSelectedKeys(const std::vector<std::uint32_t>& keys) { selectedKeys.assign(keys.begin(), keys.end()); }

    // Builds the waveform and the curve anew and compiles the lists.
    void rebuild();
    // rebuild, only when something that the lists show has changed since the
    // last one: a controller's keys, the view, the sizes, the beat grid.
    void refresh();
    void drawOverlay();
    // Frees the samples and the display lists.
    void release();

    // Frames between vertices of the waveform for the current view.
    std::uint32_t waveformStep() const;
    // The view's width in frames; never 0, so positions stay finite.
    std::uint32_t viewFrames() const;

    std::vector<std::int16_t> samples;  // interleaved left, right
    std::uint32_t frameCount = 0;
    std::uint32_t sampleRate = kEditorFallbackSampleRate;
    float currentTime = 0.0f;
    // Where the controller's value is left after sampling and drawing: the
    // time at which the frame loop last evaluated every controller, so that
    // showing a controller never changes what the layers draw.
    float valueTime = 0.0f;
    float selectionStart = 0.0f;
    float selectionEnd = 0.0f;
    bool selectionVisible = false;
    std::uint32_t viewStart = 0;
    std::uint32_t viewEnd = 0;
    BitmapFont* labelFont = nullptr;
    Controller* controller = nullptr;
    Controller* compareController = nullptr;
    std::vector<std::uint32_t> selectedKeys;
    GLuint displayList = 0;
    // What lies under the play position: the panel's background, the value
    // lines and the beat grid.
    GLuint backgroundList = 0;
    int highlightedSegment = -1;
    // The window's width in pixels, which decides how fine the ruler and the
    // beat grid get; the editor keeps it up to date.
    int pixelWidth = 1280;
    // The viewport in window pixels, where the ruler's labels land.
    TextViewport viewport{0, 0, 1280, 720};
    BeatGrid beatGrid;
    LoopRange loop;
    // Which values the curve band shows, and where the bands lie.
    ValueView values;
    TimelineBands bands;
    // Drawn on the ruler when set.
    const MarkerList* markers = nullptr;

    // What the last rebuild put into the list, kept for checking: the x and
    // the level of each waveform vertex (its height below the top of a strip:
    // y = 0.09 - level and 0.18 - level), the curve's y per vertex.
    std::vector<float> waveX;
    std::vector<float> waveY;
    std::vector<float> curveY;
    // ... and the ruler's and markers' labels.
    std::vector<TextPlace> labelPlaces;

    struct KeyMarkStyle;

private:
    // What the lists were last built from.
    struct Shown {
        const Controller* controller = nullptr;
        std::uint64_t controllerRevision = 0;
        const Controller* compare = nullptr;
        std::uint64_t compareRevision = 0;
        std::uint32_t viewStart = 0, viewEnd = 0, frameCount = 0, sampleRate = 0;
        const std::int16_t* samples = nullptr;
        int pixelWidth = 0;
        TextViewport viewport{};
        const BitmapFont* labelFont = nullptr;
        double beatSeconds = 0.0, beatOffset = 0.0;
        ValueView values{};
        TimelineBands bands{};
        const MarkerList* markers = nullptr;
        std::uint64_t markersRevision = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown shownNow() const;
    bool built_ = false;
    Shown shown_;
    TextBatch labels_;

    void buildWaveform();
    void buildCurve();
    void compile();
    void compileWaveform() const;
    void compileKeyMarks(const Controller& c, const KeyMarkStyle& style) const;
    void compileCurve() const;
    void compileRulerBand() const;
    void compileTicksAndLabels();
    void compileFineRuler();
    void compileMarkers();
    void label(float x, float y, const char* format, int a, int b = 0, int c = 0);
    void flushLabels();
    void drawBackground() const;
    void drawBeatGrid() const;
    void drawLoop() const;
    // x of a time, negative before the view (timeToX wraps there).
    float signedX(double time) const;
    void drawSelections() const;

    bool graphics_;
};

// Seconds times a rate truncated toward zero to 64 bits, low 32 bits kept (the
// Part's frame arithmetic), without undefined conversions for any float.
std::uint32_t truncatedFrame(float frames);

}  // namespace kelm
