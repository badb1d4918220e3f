/*
 * Sample-by-sample oscillators, filter, envelope and echoes, each keeping its own state between
 * calls and sharing none. The oscillators take a phase step per call, frequency divided by sample
 * rate, so they must be advanced once per output sample and in order. The reverb is built on the
 * delay line, which is read before it is written; a value therefore comes back exactly one buffer
 * length later.
 */
#pragma once
// Building blocks of the synthesiser: band-limited oscillators, a state
// variable filter, envelopes, a delay line and a small reverb.
#include <cmath>
#include <vector>

namespace kelm::assets::synth {

constexpr double kTwoPi = 6.283185307179586;

// Saw with a polyBLEP correction at the wrap, so high notes do not alias.
struct Saw {
    double phase = 0.0;
    float next(double inc) {
        phase += inc;
        // One subtraction keeps the phase in 0..1 only while inc is below 1; 440 Hz at 44100 gives
        // about 0.01.
        if (phase >= 1.0) phase -= 1.0;
        double t = phase;
        double v = 2.0 * t - 1.0;
        // Within one step of the wrap a parabola rounds off the jump. At t = 0 the correction is
        // -1, lifting v from -1 to 0; at t = inc it is 0 and meets the plain ramp.
        if (t < inc) {
            double x = t / inc;
            v -= x + x - x * x - 1.0;
        } else if (t > 1.0 - inc) {
            double x = (t - 1.0) / inc;
            v -= x * x + x + x + 1.0;
        }
        return float(v);
    }
};

struct Sine {
    double phase = 0.0;
    float next(double inc) {
        phase += inc;
        if (phase >= 1.0) phase -= 1.0;
        return float(std::sin(kTwoPi * phase));
    }
};

// Topology-preserving state variable filter; cutoff in Hz, res 0..1.
struct Svf {
    float ic1 = 0, ic2 = 0, g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0;
    void set(float cutoff, float res, float rate) {
        // The tangent below runs to infinity at half the rate, so the cutoff stops at 0.45 of it,
        // 19845 Hz at 44100.
        float c = std::fmin(cutoff, rate * 0.45f);
        g = float(std::tan(3.14159265 * c / rate));
        // Damping: res 0 gives 2, and res 1 gives 0, where the filter would ring without dying
        // away.
        k = 2.0f - 2.0f * res;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns the low-pass; band and high through the out-arguments.
    float process(float v0, float* band = nullptr, float* high = nullptr) {
        float v3 = v0 - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        if (band) *band = v1;
        if (high) *high = v0 - k * v1 - v2;
        return v2;
    }
};

// Attack, then exponential decay towards a sustain level; release on demand.
struct Envelope {
    float value = 0, attack = 0.01f, decay = 0.2f, sustain = 0.0f, release = 0.2f;
    bool held = false, attacking = false;
    void trigger() {
        // The value is not reset, so a retriggered note climbs from its current level without a
        // click.
        held = true;
        attacking = true;
    }
    void letGo() { held = false; attacking = false; }
    float next(float rate) {
        if (attacking) {
            value += 1.0f / (attack * rate);
            if (value >= 1.0f) value = 1.0f, attacking = false;
        } else if (held) {
            value = sustain + (value - sustain) * std::exp(-1.0f / (decay * rate));
        } else {
            value *= std::exp(-1.0f / (release * rate));
        }
        return value;
    }
};

struct Delay {
    std::vector<float> buffer;
    std::size_t at = 0;
    explicit Delay(std::size_t length) : buffer(length > 0 ? length : 1, 0.0f) {}
    float read() const { return buffer[at]; }
    void write(float v) {
        buffer[at] = v;
        if (++at == buffer.size()) at = 0;
    }
};

// Schroeder-style reverb: parallel damped combs into series all-passes.
struct Reverb {
    struct Comb {
        Delay d;
        float store = 0;
        explicit Comb(std::size_t n) : d(n) {}
        float process(float in, float feedback, float damp) {
            float out = d.read();
            // One-pole low-pass inside the loop, so high frequencies fade faster than low ones
            // with each pass.
            store = out * (1 - damp) + store * damp;
            d.write(in + store * feedback);
            return out;
        }
    };
    struct AllPass {
        Delay d;
        explicit AllPass(std::size_t n) : d(n) {}
        float process(float in) {
            float b = d.read();
            d.write(in + b * 0.5f);
            return b - in;
        }
    };
    std::vector<Comb> combs;
    std::vector<AllPass> passes;
    explicit Reverb(int spread) {
        // Unequal lengths keep the echoes from piling up at one period; a different spread per
        // side decorrelates left and right.
        for (int n : {1116, 1188, 1277, 1356, 1422, 1491}) combs.emplace_back(std::size_t(n + spread));
        for (int n : {556, 441, 341}) passes.emplace_back(std::size_t(n + spread / 2));
    }
    float process(float in) {
        float sum = 0;
        for (Comb& c : combs) sum += c.process(in, 0.84f, 0.3f);
        for (AllPass& a : passes) sum = a.process(sum);
        return sum * 0.12f;
    }
};

}  // namespace kelm::assets::synth
