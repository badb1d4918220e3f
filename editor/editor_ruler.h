#pragma once
// The time ruler's marks finer than whole seconds, as a deep zoom makes room
// for them: tenths and hundredths of a second as ticks once they lie a few
// pixels apart, and labels on whole seconds, tenths and hundredths once the
// labels fit between their marks. Every whole second has its tick and every
// fifth second and minute its label whatever the zoom.
namespace kelm {

struct FineRuler {
    // Marks this far apart or more get ticks.
    static constexpr double kTickPixels = 5.0;
    // Labels need their text's width and this much room between them.
    static constexpr double kLabelGapPixels = 10.0;

    bool secondLabels = false;
    bool tenthTicks = false;
    bool tenthLabels = false;
    bool hundredthTicks = false;
    bool hundredthLabels = false;
};

// The fine marks at a zoom of `pixelsPerSecond`, with the widest label of
// each kind ("3:59", "3:59.9", "3:59.99") that many pixels wide.
FineRuler fineRulerAt(double pixelsPerSecond, double secondLabelPixels, double tenthLabelPixels,
                      double hundredthLabelPixels);

}  // namespace kelm
