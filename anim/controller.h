#pragma once
// A named keyframed curve of one float parameter over demo time in seconds.
// Segment i runs from key i to key i+1 and has a shape and endpoints of its own.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

enum SegmentShape : std::uint32_t {
    linear = 1,
    smoothstep = 2,
    exponential = 3,
    minexponential = 4,
};

enum SegmentEndpoints : std::uint32_t {
    valval = 1,
    valzero = 2,
    valone = 3,
    zeroval = 4,
    oneval = 5,
    oneone = 6,
    zerozero = 7,
};

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
};

struct SegmentMode {
    std::uint32_t shape = linear;
    std::uint32_t endpoints = valval;
};

float clampValue(float x, float lo, float hi);
float smoothStep(float e0, float e1, float x);

class Controller {
public:
    explicit Controller(std::string name);

    const std::string& name() const { return name_; }
    float value() const { return value_; }

    void evaluate(float time);

    unsigned keyCount() const { return static_cast<unsigned>(keys_.size()); }
    float keyTime(unsigned i) const;
    float keyValue(unsigned i) const;
    float segmentEndTime(unsigned i) const;
    unsigned segmentCount() const { return static_cast<unsigned>(segments_.size()); }
    // {0, 0} for a segment that is not there.
    SegmentMode segmentMode(unsigned i) const;
    void setSegmentMode(unsigned i, std::uint32_t shape, std::uint32_t endpoints);

    void addKey(float time, float value);
    void removeKey(unsigned i);
    void clearKeys();
    // All keys and segments at once, as clearKeys and a run of addKey and
    // setSegmentMode would leave them (the sync file's reader).
    void replaceCurve(std::vector<Keyframe> keys, std::vector<SegmentMode> segments);
    void setKeyTime(unsigned i, float time);
    void setKeyValue(unsigned i, float value);
    int segmentAt(float time) const;

    // A new number, from one count for all controllers, at every call that
    // may change the keys or segments: a drawing of the curve kept with
    // (controller, revision) is current while both still match.
    std::uint64_t revision() const { return revision_; }

private:
    void changed();

    std::string name_;
    std::uint64_t revision_ = 0;
    float value_ = 0.0f;
    std::vector<Keyframe> keys_;
    std::vector<SegmentMode> segments_;
};

}  // namespace kelm
