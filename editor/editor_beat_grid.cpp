/*
 * Turns a tempo and an offset into evenly spaced grid points and moves times onto them. A rejected
 * tempo or offset leaves beatSeconds at 0, which valid() reports and snap() answers by returning
 * the time unchanged. snapStep() supplies the step for the current zoom, which the caller passes
 * on to snap().
 */
#include "editor/editor_beat_grid.h"

#include <cmath>
#include <string>

#include "settings/settings.h"
#include "platform/debug_output.h"

namespace kelm {

namespace {
// An offset this large puts the whole grid past any soundtrack.
constexpr double kMaxOffsetSeconds = 1.0e6;
}  // namespace

BeatGrid BeatGrid::fromTempo(double bpm, double offsetSeconds) {
    BeatGrid grid;
    // The range test is negated so that a NaN tempo, which fails both comparisons, is rejected
    // too.
    if (!(bpm > 0.0 && bpm <= kMaxBpm) || !std::isfinite(offsetSeconds) ||
        std::fabs(offsetSeconds) > kMaxOffsetSeconds)
        return grid;
    grid.beatSeconds = 60.0 / bpm;
    grid.offset = offsetSeconds;
    return grid;
}

double BeatGrid::snapStep(double pixelsPerSecond) const {
    const double quarter = beatSeconds / kQuartersPerBeat;
    return quarter * pixelsPerSecond >= kQuarterPixels ? quarter : beatSeconds;
}

float BeatGrid::snap(float t, double step) const {
    if (!valid() || !(step > 0.0) || !std::isfinite(t)) return t;
    // The first point at or after 0 s.
    const double first = offset >= 0.0 ? 0.0 : std::ceil(-offset / step);
    // Rounds to the nearest index: offset 0.5, step 0.5 and t 1.3 give floor(1.6 + 0.5) = 2, the
    // point 1.5.
    double k = std::floor((static_cast<double>(t) - offset) / step + 0.5);
    if (k < first) k = first;
    const double point = offset + k * step;
    if (std::fabs(static_cast<double>(t) - point) > step / 2.0) return t;
    return static_cast<float>(point);
}

BeatGrid readBeatGridSettings() {
    const std::string bpmText = readSettingString("EDITOR", "BPM", "");
    // A missing tempo is a normal setup, so it returns before the warning.
    if (bpmText.empty()) return BeatGrid{};
    const std::string offsetText = readSettingString("EDITOR", "OFFSET", "");
    const double bpm = textToDouble(bpmText.c_str());
    const double offset = offsetText.empty() ? 0.0 : textToDouble(offsetText.c_str());
    const BeatGrid grid = BeatGrid::fromTempo(bpm, offset);
    if (!grid.valid())
        warningOutput("Editor: settings [EDITOR] BPM=" + bpmText + " OFFSET=" + offsetText +
                      ": no beat grid (BPM must be above 0 and at most 1000, OFFSET a number of seconds)\n");
    return grid;
}

}  // namespace kelm
