#include "editor/editor_key_split.h"

namespace kelm {

EndpointSide startSide(std::uint32_t endpoints) {
    switch (endpoints) {
    case valval:
    case valzero:
    case valone:
        return EndpointSide::Value;
    case oneval:
    case oneone:
        return EndpointSide::One;
    default:  // zeroval, zerozero, and the codes that evaluate as zerozero
        return EndpointSide::Zero;
    }
}

EndpointSide endSide(std::uint32_t endpoints) {
    switch (endpoints) {
    case valval:
    case zeroval:
    case oneval:
        return EndpointSide::Value;
    case valone:
    case oneone:
        return EndpointSide::One;
    default:
        return EndpointSide::Zero;
    }
}

std::uint32_t endpointsEndingOnValue(EndpointSide start) {
    switch (start) {
    case EndpointSide::Zero:
        return zeroval;
    case EndpointSide::One:
        return oneval;
    case EndpointSide::Value:
        break;
    }
    return valval;
}

std::uint32_t endpointsStartingOnValue(EndpointSide end) {
    switch (end) {
    case EndpointSide::Zero:
        return valzero;
    case EndpointSide::One:
        return valone;
    case EndpointSide::Value:
        break;
    }
    return valval;
}

int addSplittingKey(Controller& c, float time, float value) {
    const unsigned n = c.keyCount();
    // The key lands after every key at or before its time (addKey's order).
    unsigned at = 0;
    while (at < n && c.keyTime(at) <= time) ++at;
    const bool splits = at > 0 && at < n;
    const SegmentMode split = splits ? c.segmentMode(at - 1) : SegmentMode{};

    c.addKey(time, value);
    if (c.keyCount() == n) return -1;
    const int index = static_cast<int>(at);
    if (n == 0) return index;
    if (at == 0) {
        c.setSegmentMode(0, linear, valval);
    } else if (at == n) {
        c.setSegmentMode(at - 1, linear, valval);
    } else {
        c.setSegmentMode(at - 1, split.shape, endpointsEndingOnValue(startSide(split.endpoints)));
        c.setSegmentMode(at, split.shape, endpointsStartingOnValue(endSide(split.endpoints)));
    }
    return index;
}

int insertKeyOnCurve(Controller& c, float time) {
    // The controller's value moves with this; the timeline puts it back at
    // the layers' time when it redraws.
    c.evaluate(time);
    return addSplittingKey(c, time, c.value());
}

}  // namespace kelm
