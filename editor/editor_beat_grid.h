#pragma once
// The music's beat grid: a tempo and the time of the first beat, which is also
// the first bar's start. The timeline draws it, and keys snap to it while
// snapping is on: to the nearest beat, or to the nearest quarter beat when
// quarters lie far enough apart on the screen to aim at.
namespace kelm {

struct BeatGrid {
    static constexpr int kBeatsPerBar = 4;
    static constexpr int kQuartersPerBeat = 4;
    // Quarter beats are drawn and snapped to from this spacing on.
    static constexpr double kQuarterPixels = 8.0;
    // Tempos beyond this are taken for a typing error.
    static constexpr double kMaxBpm = 1000.0;

    // No grid (the settings name no tempo, or a tempo out of range).
    BeatGrid() = default;
    static BeatGrid fromTempo(double bpm, double offsetSeconds);

    bool valid() const { return beatSeconds > 0.0; }
    // A quarter beat when quarters lie kQuarterPixels apart or more at this
    // zoom, a beat otherwise.
    double snapStep(double pixelsPerSecond) const;
    // The grid point offset + k * step (k = 0, 1, ...; never before 0 s)
    // nearest to t, a tie going to the later one; t itself when none lies
    // within half a step (before the grid's first point).
    float snap(float t, double step) const;

    double beatSeconds = 0.0;
    double offset = 0.0;
};

// The grid of the settings file: section "EDITOR", keys "BPM" (beats per
// minute) and "OFFSET" (seconds, 0 when missing). Without a tempo there is no
// grid; a tempo or offset that cannot be used is named on standard error.
BeatGrid readBeatGridSettings();

}  // namespace kelm
