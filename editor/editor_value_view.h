#pragma once
// Which values the curve band shows: from `low` at its bottom to `high` at its
// top. It fits a controller's keys with a margin, so that a controller that
// moves between 0 and 0.008 fills the band as one between 0 and 1 does, and
// it zooms and pans on its own, apart from the time view.
#include <string>

namespace kelm {

class Controller;

struct ValueView {
    // The margin above and below the keys, as a share of their spread.
    static constexpr float kMarginShare = 0.1f;
    // Narrower than this the grid's numbers could not tell values apart; wider
    // shows nothing an author sets (values are 0 to 1).
    static constexpr float kNarrowest = 0.0005f;
    static constexpr float kWidest = 10.0f;

    // The keys' lowest to highest value with the margin, but no further than
    // 0 and 1 when the keys lie between them; 0 to 1 when the controller has
    // no keys or all its keys share one value in 0..1.
    void fit(const Controller& c);
    // `factor` times as wide, the value `at` staying where it is.
    void zoomAround(float at, float factor);
    void pan(float by);

    float span() const { return high - low; }
    // y in a band from `bottom` to `top` of a value, and back.
    float toY(float v, float bottom, float top) const;
    float fromY(float y, float bottom, float top) const;

    // A grid step of 1, 2 or 5 times a power of ten, the smallest that puts
    // lines `minPixels` apart or more in a band `bandPixels` high.
    double gridStep(double bandPixels, double minPixels) const;

    bool operator==(const ValueView&) const = default;

    float low = 0.0f;
    float high = 1.0f;
};

// A value of the grid as its numbers write it: as many decimals as the step needs.
std::string gridNumber(double value, double step);

}  // namespace kelm
