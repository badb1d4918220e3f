#pragma once
// Where a layer's passes begin, so that a benchmark can tell what each one
// costs (bench/bench_under_water.cpp counts their fragments). Nothing is
// measured, and a pass mark costs one test, unless a meter is set.
namespace kelm {

class PassMeter {
public:
    virtual ~PassMeter() = default;
    // The drawing from here on belongs to the pass of this name, until the next
    // mark; null ends the last pass. Names are string constants.
    virtual void pass(const char* name) = 0;
};

void setPassMeter(PassMeter* meter);
PassMeter* passMeter();

inline void markPass(const char* name) {
    if (PassMeter* m = passMeter()) m->pass(name);
}

}  // namespace kelm
