/*
 * Holds the program's one current meter, null until one is set.
 */
#include "render/pass_meter.h"

namespace kelm {

namespace {
PassMeter* gMeter = nullptr;
}  // namespace

void setPassMeter(PassMeter* meter) { gMeter = meter; }
PassMeter* passMeter() { return gMeter; }

}  // namespace kelm
