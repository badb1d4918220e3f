/*
 * Turns a controller's key values into a visible range, moves that range, and maps between values
 * and y. The methods share low and high: fit sets them afresh, zoomAround and pan move them, and
 * toY, fromY and gridStep read them.
 */
#include "editor/editor_value_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/controller.h"

namespace kelm {

void ValueView::fit(const Controller& c) {
    const unsigned n = c.keyCount();
    float lo = 0.0f, hi = 1.0f;
    if (n > 0) {
        lo = hi = c.keyValue(0);
        for (unsigned i = 1; i < n; ++i) {
            lo = std::min(lo, c.keyValue(i));
            hi = std::max(hi, c.keyValue(i));
        }
        // A NaN in the first key survives the loop, since comparisons with it are false; one in a
        // later key is passed over.
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            lo = 0.0f;
            hi = 1.0f;
        } else if (hi - lo < kNarrowest) {
            if (lo >= 0.0f && hi <= 1.0f) {
                lo = 0.0f;
                hi = 1.0f;
            } else {
                // Keys all at 3 give 2.5 to 3.5, then 2.4 to 3.6 with the margin.
                lo -= 0.5f;
                hi += 0.5f;
            }
        }
    }
    const float margin = (hi - lo) * kMarginShare;
    low = lo - margin;
    high = hi + margin;
    // Values are 0 to 1: room beyond that shows nothing a key can take.
    if (lo >= 0.0f && hi <= 1.0f) {
        low = std::max(low, 0.0f);
        high = std::min(high, 1.0f);
    }
    if (span() > kWidest) {
        const float mid = (low + high) / 2.0f;
        low = mid - kWidest / 2.0f;
        high = mid + kWidest / 2.0f;
    }
}

void ValueView::zoomAround(float at, float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor) || !std::isfinite(at)) return;
    const float wanted = std::clamp(span() * factor, kNarrowest, kWidest);
    const float share = span() > 0.0f ? (at - low) / span() : 0.5f;
    // With 0 to 1 shown, at 0.25 and factor 0.5, share is 0.25 and the view becomes 0.125 to
    // 0.625.
    low = at - share * wanted;
    high = low + wanted;
}

void ValueView::pan(float by) {
    if (!std::isfinite(by)) return;
    low += by;
    high += by;
}

float ValueView::toY(float v, float bottom, float top) const { return bottom + (v - low) / span() * (top - bottom); }

float ValueView::fromY(float y, float bottom, float top) const { return low + (y - bottom) / (top - bottom) * span(); }

double ValueView::gridStep(double bandPixels, double minPixels) const {
    const double perPixel = static_cast<double>(span()) / std::max(bandPixels, 1.0);
    const double least = perPixel * minPixels;
    // Starts at or below least, so the first match is the smallest. A span of 1 over 200 pixels
    // with 30 between lines needs 0.15: 0.1 fails, 0.2 is returned.
    double power = std::pow(10.0, std::floor(std::log10(std::max(least, 1e-9))));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0})
            if (m * power >= least * (1.0 - 1e-9)) return m * power;
        power *= 10.0;
    }
}

std::string gridNumber(double value, double step) {
    // A step of 0.2 gives one decimal, 0.01 two; the small subtraction keeps rounding in log10
    // from adding another.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
    // -0.000 reads as 0.000.
    if (std::fabs(value) < step / 2.0) value = 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace kelm
