/*
 * Decides from the zoom which fine ticks and labels of the ruler have enough room.
 */
#include "editor/editor_ruler.h"

namespace kelm {

FineRuler fineRulerAt(double pixelsPerSecond, double secondLabelPixels, double tenthLabelPixels,
                      double hundredthLabelPixels) {
    FineRuler r;
    // At 400 pixels per second a tenth gets 40 pixels and a hundredth 4; a label needs its own
    // width plus a gap.
    const double tenth = pixelsPerSecond / 10.0;
    const double hundredth = pixelsPerSecond / 100.0;
    r.secondLabels = pixelsPerSecond >= secondLabelPixels + FineRuler::kLabelGapPixels;
    r.tenthTicks = tenth >= FineRuler::kTickPixels;
    r.tenthLabels = tenth >= tenthLabelPixels + FineRuler::kLabelGapPixels;
    r.hundredthTicks = hundredth >= FineRuler::kTickPixels;
    r.hundredthLabels = hundredth >= hundredthLabelPixels + FineRuler::kLabelGapPixels;
    return r;
}

}  // namespace kelm
