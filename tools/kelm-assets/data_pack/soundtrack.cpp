#include "tools/kelm-assets/data_pack/soundtrack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "app/schedule_table.h"
#include "tools/kelm-assets/data_pack/noise.h"
#include "tools/kelm-assets/data_pack/synth_voices.h"

namespace kelm::assets {

namespace {

using namespace synth;

constexpr int kRate = 44100;
constexpr int kStepsPerBar = 16;

// One part of the arrangement. It starts where its schedule entry starts, on
// the sixteenth step nearest to it; bars and chords keep the global grid, so a
// section may begin inside a bar (the intro a beat into bar 16, the arena
// three and a half beats into bar 64).
struct Section {
    const char* name;
    int startMs;
    int key;          // semitones above A minor
    int progression;  // index into kProgressions
    int kickPattern;  // 0 none, 1 beats 1 and 3, 2 every beat, 3 half time
    float snare, hats, bass, arp, pad, lead;
    float padCutoffFrom, padCutoffTo;  // Hz, swept across the section
    float arpCutoff;
    bool busyHats;  // sixteenth hats
};

consteval int startOf(std::string_view layer) { return int(scheduleRow(layer).startMs); }

const Section kSections[] = {
    {"opening", int(timelineStartMs()), 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.30f, 1.0f, 0.0f, 250, 2600, 900, false},
    {"intro scene", startOf("intro"), 0, 0, 1, 0.0f, 0.6f, 0.8f, 0.45f, 0.8f, 0.0f, 900, 2400, 1500, false},
    {"logo", startOf("logo_anim"), 0, 0, 2, 1.0f, 1.0f, 1.0f, 0.55f, 0.7f, 0.0f, 1200, 3200, 2400, false},
    {"credits", startOf("credits"), 3, 1, 0, 0.7f, 0.8f, 0.6f, 0.65f, 0.9f, 0.0f, 1400, 2000, 2000, false},
    {"arena", startOf("arena"), 5, 2, 2, 1.0f, 1.0f, 1.0f, 0.50f, 0.7f, 0.40f, 1600, 3600, 3000, true},
    {"under water", startOf("under_water"), 5, 2, 0, 0.0f, 0.0f, 0.35f, 0.40f, 1.0f, 0.0f, 260, 700, 700, false},
    {"statues", startOf("statues"), 7, 0, 3, 0.9f, 0.8f, 0.9f, 0.50f, 0.8f, 0.0f, 900, 2600, 1800, false},
    {"greetings", startOf("greetz"), 0, 0, 2, 1.0f, 1.0f, 1.0f, 0.55f, 0.7f, 0.50f, 1500, 3400, 2800, false},
    {"end time", startOf("endzeit"), 0, 3, 2, 1.0f, 1.0f, 1.0f, 0.60f, 0.7f, 0.70f, 2000, 4200, 3600, true},
    {"outro", startOf("overlay_end"), 0, 4, 0, 0.0f, 0.3f, 0.3f, 0.35f, 1.0f, 0.0f, 2200, 300, 1200, false},
};
constexpr int kSectionCount = int(sizeof(kSections) / sizeof(kSections[0]));

struct Chord {
    int root;  // semitones above the key's tonic
    bool minor;
};
// Four chords of two bars each.
const Chord kProgressions[][4] = {
    {{0, true}, {8, false}, {3, false}, {10, false}},  // i VI III VII
    {{0, true}, {5, true}, {8, false}, {7, false}},    // i iv VI V
    {{0, true}, {10, false}, {8, false}, {7, false}},  // i VII VI V
    {{0, true}, {5, true}, {7, false}, {0, true}},     // i iv V i
    {{8, false}, {0, true}, {8, false}, {0, true}},    // VI i VI i
};

double midiToHz(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

constexpr double kStepSeconds = kBarSeconds / kStepsPerBar;

// The sixteenth step a section starts on, and the step past the last one.
long startStep(int section) {
    if (section >= kSectionCount) return long(std::ceil(kLengthSeconds / kStepSeconds));
    return std::lround(kSections[section].startMs / 1000.0 / kStepSeconds);
}

int sectionAt(long step) {
    int s = 0;
    for (int i = 0; i < kSectionCount; ++i)
        if (step >= startStep(i)) s = i;
    return s;
}

// Pitch classes (semitones above A) of the chord at a step: two bars a
// chord, counted from the first whole bar of the section.
std::array<int, 3> chordTones(long step) {
    const int si = sectionAt(step);
    const Section& s = kSections[si];
    const long firstBar = startStep(si) / kStepsPerBar;
    const Chord& c = kProgressions[s.progression][((step / kStepsPerBar - firstBar) / 2) % 4];
    const int root = s.key + c.root;
    return {root % 12, (root + (c.minor ? 3 : 4)) % 12, (root + 7) % 12};
}

// The lowest MIDI note of pitch class pc (0 = A) at or above `low`.
int noteAtOrAbove(int pc, int low) {
    int m = 57 + pc;  // A3 + pc
    while (m < low) m += 12;
    while (m - 12 >= low) m -= 12;
    return m;
}

float softClip(float x) {
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

struct Drums {
    NoiseSource noise{0x2545F491u};
    double kickPhase = 0;
    float kickT = 10, kickVel = 0, snareT = 10, snareVel = 0, hatT = 10, hatVel = 0, hatDecay = 0.04f;
    float crashT = 100, crashVel = 0;
    Svf snareBand, hatHigh, crashHigh;
    float lastKickEnv = 0;
    Drums() {
        snareBand.set(1900, 0.3f, kRate);
        hatHigh.set(7500, 0.2f, kRate);
        crashHigh.set(5000, 0.1f, kRate);
    }
    void kick(float v) { kickT = 0, kickVel = v, kickPhase = 0; }
    void snare(float v) { snareT = 0, snareVel = v; }
    void hat(float v, bool open) { hatT = 0, hatVel = v, hatDecay = open ? 0.16f : 0.035f; }
    void crash(float v) { crashT = 0, crashVel = v; }

    // Returns the mono drum mix; `snareOut` gets the snare alone for the reverb.
    float next(float& snareOut, float& hatsOut) {
        const float dt = 1.0f / kRate;
        float out = 0;
        lastKickEnv = 0;
        if (kickT < 0.5f) {
            float f = 46.0f + 120.0f * std::exp(-kickT * 28.0f);
            kickPhase += f / kRate;
            float env = std::exp(-kickT * 7.0f);
            float click = std::exp(-kickT * 300.0f) * 0.3f;
            lastKickEnv = env;
            out += kickVel * (env * float(std::sin(kTwoPi * kickPhase)) * 0.95f + click);
            kickT += dt;
        }
        snareOut = 0;
        if (snareT < 0.4f) {
            float band = 0;
            snareBand.process(noise.next(), &band);
            float tone = float(std::sin(kTwoPi * 185.0 * snareT)) * std::exp(-snareT * 30.0f);
            snareOut = snareVel * (band * 1.6f * std::exp(-snareT * 16.0f) + tone * 0.45f);
            snareT += dt;
        }
        hatsOut = 0;
        if (hatT < 0.5f) {
            float high = 0;
            hatHigh.process(noise.next(), nullptr, &high);
            hatsOut = hatVel * high * std::exp(-hatT / hatDecay) * 0.35f;
            hatT += dt;
        }
        if (crashT < 3.0f) {
            float high = 0;
            crashHigh.process(noise.next(), nullptr, &high);
            hatsOut += crashVel * high * std::exp(-crashT * 1.6f) * 0.3f;
            crashT += dt;
        }
        return out + snareOut;
    }
};

constexpr double kSamplesPerStep = kBarSeconds * kRate / kStepsPerBar;

// Every voice of the arrangement and the effects behind them, with what each
// carries from one sample to the next. Steps and samples must come in order:
// playStep at each sixteenth, then that sixteenth's frames.
class Synthesiser {
public:
    Synthesiser() {
        bassEnv_.attack = 0.003f, bassEnv_.decay = 0.16f, bassEnv_.sustain = 0.25f, bassEnv_.release = 0.05f;
        arpEnv_.attack = 0.002f, arpEnv_.decay = 0.09f, arpEnv_.sustain = 0.0f, arpEnv_.release = 0.05f;
        leadEnv_.attack = 0.03f, leadEnv_.decay = 0.5f, leadEnv_.sustain = 0.6f, leadEnv_.release = 0.25f;
    }

    // Starts what the arrangement plays on this sixteenth.
    void playStep(long step) {
        const int si = sectionAt(step);
        section_ = &kSections[si];
        const long sectionStart = startStep(si), sectionEnd = startStep(si + 1);
        const std::array<int, 3> tones = chordTones(step);
        playDrums(step, si, sectionStart, sectionEnd);
        playBass(int(step % kStepsPerBar), tones);
        playArpeggio(int(step % kStepsPerBar), tones);
        holdPadChord(tones);
        playLead(step, sectionStart, tones);
        sectionProgress_ = float(step - sectionStart) / float(std::max(1L, sectionEnd - sectionStart));
    }

    // The stereo frame at sample i, before the fades.
    void renderFrame(std::size_t i, float t, float& left, float& right) {
        // Filters follow slow sweeps; coefficients change every 32 samples.
        if (i % 32 == 0) retuneFilters(t);
        float padL = 0, padR = 0;
        pad(padL, padR);
        float snareDry = 0, hats = 0;
        const float drumMix = drums_.next(snareDry, hats);
        const float duck = 1.0f - 0.55f * drums_.lastKickEnv;
        const float bassOut = bass(duck);
        const float arpOut = arpeggio();
        const float leadOut = lead();
        const float riserOut = riser(i);

        // Echo on the arpeggio (ping-pong), reverb on pad, arpeggio and snare.
        const float eL = echoL_.read(), eR = echoR_.read();
        echoL_.write(arpOut + eR * 0.35f);
        echoR_.write(eL * 0.6f);
        const float send = (padL + padR) * 0.5f + arpOut * 0.6f + snareDry * 0.5f + leadOut * 0.5f;
        const float revL = reverbL_.process(send), revR = reverbR_.process(send);

        left = padL * duck + bassOut + drumMix + hats * 0.8f + arpOut * 0.7f + eL * 0.5f + leadOut * 0.8f + riserOut +
               revL;
        right = padR * duck + bassOut + drumMix + hats * 1.1f + arpOut * 0.7f + eR * 0.5f + leadOut * 0.7f + riserOut +
                revR;
    }

private:
    // Kick, snare and hats by the section's pattern; a crash on a section's
    // first step, and a snare roll into a big entry.
    void playDrums(long step, int si, long sectionStart, long sectionEnd) {
        const int bar = int(step / kStepsPerBar), s = int(step % kStepsPerBar);
        const Section& section = *section_;
        // Steps left before a big entry, counting this one: 16 is the last bar.
        const long toBigEntry = si + 1 < kSectionCount && kSections[si + 1].kickPattern == 2 ? sectionEnd - step : 0;
        const bool lastBarBeforeBigEntry = toBigEntry > 0 && toBigEntry <= kStepsPerBar;
        // Section start: a crash when there are drums around.
        if (step == sectionStart && step > 0) drums_.crash(section.hats > 0 || section.kickPattern ? 1.0f : 0.4f);
        bool kick = false;
        switch (section.kickPattern) {
            case 1: kick = (s == 0 || s == 8); break;
            case 2: kick = (s % 4 == 0) || (bar % 4 == 3 && s == 14); break;
            case 3: kick = (s == 0 || s == 10); break;
            default: break;
        }
        if (kick && !(lastBarBeforeBigEntry && toBigEntry <= 4)) drums_.kick(1.0f);
        if (section.snare > 0) {
            bool hit = section.kickPattern == 3 ? s == 8 : (s == 4 || s == 12);
            if (hit) drums_.snare(section.snare);
        }
        if (lastBarBeforeBigEntry && toBigEntry <= 8 && (toBigEntry % 2 == 0 || toBigEntry <= 4))
            drums_.snare(0.35f + 0.05f * float(s - 8));
        if (section.hats > 0) {
            if (section.busyHats) drums_.hat(section.hats * (s % 2 ? 0.5f : 0.9f), s % 4 == 2);
            else if (s % 2 == 0) drums_.hat(section.hats * (s % 4 == 2 ? 1.0f : 0.55f), s % 4 == 2 && section.kickPattern == 2);
        }
    }

    // Eighths on the root, an octave jump on the off-beat of beat 4.
    void playBass(int s, const std::array<int, 3>& tones) {
        const Section& section = *section_;
        if (section.bass > 0 && s % 2 == 0) {
            int root = tones[0];
            int m = 33 + root;
            if (m > 40) m -= 12;
            if (s == 14 || (section.kickPattern == 2 && s % 4 == 2)) m += 12;
            bassTargetHz_ = midiToHz(m);
            if (section.kickPattern == 0 && s % 8 != 0) {
                // Sparse sections: long notes only.
            } else {
                bassEnv_.trigger();
            }
        }
    }

    // Up and down through two octaves of the chord.
    void playArpeggio(int s, const std::array<int, 3>& tones) {
        if (section_->arp > 0) {
            static const int order[8] = {0, 1, 2, 3, 4, 5, 4, 2};
            int k = order[s % 8];
            int m = noteAtOrAbove(tones[k % 3], 69) + 12 * (k / 3);
            arpHz_ = midiToHz(m);
            arpEnv_.trigger();
        }
    }

    // Close voicing, the chord's root doubled above.
    void holdPadChord(const std::array<int, 3>& tones) {
        for (int v = 0; v < 3; ++v) padTarget_[v] = midiToHz(noteAtOrAbove(tones[v], 55));
        padTarget_[3] = midiToHz(noteAtOrAbove(tones[0], 55) + 12);
    }

    // A phrase over each chord (two bars).
    void playLead(long step, long sectionStart, const std::array<int, 3>& tones) {
        if (section_->lead > 0) {
            const int local = int((step - sectionStart) % 32);
            static const int starts[6] = {0, 6, 8, 16, 20, 24};
            static const int degree[6] = {2, 1, 0, 1, 2, 3};
            for (int n = 0; n < 6; ++n)
                if (local == starts[n]) {
                    int pc = tones[degree[n] % 3];
                    leadTargetHz_ = midiToHz(noteAtOrAbove(pc, 72) + (degree[n] == 3 ? 12 : 0));
                    leadEnv_.trigger();
                }
            if (local == 30) leadEnv_.letGo();
        } else {
            leadEnv_.letGo();
        }
    }

    void retuneFilters(float t) {
        const Section& section = *section_;
        float lfo = 1.0f + 0.25f * float(std::sin(kTwoPi * 0.07 * t));
        padCutoff_ = (section.padCutoffFrom + (section.padCutoffTo - section.padCutoffFrom) * sectionProgress_) * lfo;
        padFilterL_.set(padCutoff_, 0.35f, kRate);
        padFilterR_.set(padCutoff_ * 1.05f, 0.35f, kRate);
        arpCutoff_ = section.arpCutoff * (0.6f + 0.8f * arpEnv_.value) * lfo;
        arpFilter_.set(arpCutoff_, 0.55f, kRate);
        bassFilter_.set(180.0f + 900.0f * bassEnv_.value, 0.4f, kRate);
        leadFilter_.set(2400.0f + 1200.0f * leadEnv_.value, 0.2f, kRate);
    }

    // Four notes, two detuned saws each, through one filter per side.
    void pad(float& left, float& right) {
        for (int v = 0; v < 4; ++v) {
            padHz_[v] = padHz_[v] == 0 ? padTarget_[v] : padHz_[v] + (padTarget_[v] - padHz_[v]) * 0.0015;
            float a = padOsc_[2 * v].next(padHz_[v] * 1.003 / kRate);
            float b = padOsc_[2 * v + 1].next(padHz_[v] * 0.997 / kRate);
            left += a * 0.7f + b * 0.3f;
            right += a * 0.3f + b * 0.7f;
        }
        left = padFilterL_.process(left) * 0.11f * section_->pad;
        right = padFilterR_.process(right) * 0.11f * section_->pad;
    }

    float bass(float duck) {
        bassHz_ += (bassTargetHz_ - bassHz_) * 0.01;
        float out = bassFilter_.process(bassSaw_.next(bassHz_ / kRate) * 0.6f) + bassSub_.next(bassHz_ / kRate) * 0.5f;
        out *= bassEnv_.next(kRate) * 0.42f * section_->bass * duck;
        return out;
    }

    float arpeggio() {
        return arpFilter_.process(arpSaw_.next(arpHz_ / kRate)) * arpEnv_.next(kRate) * 0.2f * section_->arp;
    }

    float lead() {
        leadHz_ += (leadTargetHz_ - leadHz_) * 0.003;
        double vib = 1.0 + 0.004 * vibrato_.next(5.5 / kRate);
        float out = leadA_.next(leadHz_ * vib / kRate) * 0.5f + leadB_.next(leadHz_ * vib * 1.006 / kRate) * 0.5f;
        return leadFilter_.process(out) * leadEnv_.next(kRate) * 0.13f * section_->lead;
    }

    // Noise through a rising band-pass in the two bars before a big entry.
    float riser(std::size_t i) {
        const double stepPos = double(i) / kSamplesPerStep;
        const int si = sectionAt(long(stepPos));
        if (si + 1 >= kSectionCount || kSections[si + 1].kickPattern != 2) return 0;
        const double toEntry = (double(startStep(si + 1)) - stepPos) / kStepsPerBar;  // in bars
        if (!(toEntry > 0 && toEntry < 2.0)) return 0;
        float u = float(1.0 - toEntry / 2.0);
        if (i % 32 == 0) riserFilter_.set(300.0f * std::pow(25.0f, u), 0.6f, kRate);
        float band = 0;
        riserFilter_.process(riserNoise_.next(), &band);
        return band * u * u * 0.3f;
    }

    Drums drums_;
    std::array<Saw, 8> padOsc_;
    std::array<double, 4> padHz_{}, padTarget_{};
    Svf padFilterL_, padFilterR_;
    Saw bassSaw_;
    Sine bassSub_;
    double bassHz_ = 55, bassTargetHz_ = 55;
    Envelope bassEnv_;
    Svf bassFilter_;
    Saw arpSaw_;
    double arpHz_ = 440;
    Envelope arpEnv_;
    Svf arpFilter_;
    Saw leadA_, leadB_;
    Sine vibrato_;
    double leadHz_ = 440, leadTargetHz_ = 440;
    Envelope leadEnv_;
    Svf leadFilter_;
    NoiseSource riserNoise_{0x1234567u};
    Svf riserFilter_;
    Delay echoL_{std::size_t(kSamplesPerStep * 3)}, echoR_{std::size_t(kSamplesPerStep * 6)};
    Reverb reverbL_{0}, reverbR_{23};

    const Section* section_ = &kSections[0];
    float sectionProgress_ = 0;
    float padCutoff_ = 400, arpCutoff_ = 900;
};

// Fades in over the first moment and out over the last ten seconds.
float masterGain(float t) {
    float gain = std::min(1.0f, t / 0.05f);
    if (t > 228.0f) gain *= 0.5f + 0.5f * float(std::cos(3.14159265 * std::min(1.0f, (t - 228.0f) / 12.0f)));
    return gain;
}

// To a fixed peak, so the level does not depend on the mix details.
void normalise(std::vector<float>& samples) {
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    if (peak > 0) {
        const float scale = 0.89f / peak;
        for (float& v : samples) v *= scale;
    }
}

}  // namespace

Soundtrack synthesiseSoundtrack() {
    Soundtrack track;
    track.sampleRate = kRate;
    const std::size_t frames = std::size_t(kLengthSeconds * kRate);
    track.samples.assign(frames * 2, 0.0f);

    Synthesiser synth;
    long nextStep = 0;
    std::size_t nextStepSample = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        if (i >= nextStepSample) {
            const long step = nextStep++;
            nextStepSample = std::size_t(std::ceil(double(nextStep) * kSamplesPerStep));
            synth.playStep(step);
        }
        const float t = float(double(i) / kRate);
        float left = 0, right = 0;
        synth.renderFrame(i, t, left, right);
        const float gain = masterGain(t);
        track.samples[2 * i] = softClip(left * 0.9f) * gain;
        track.samples[2 * i + 1] = softClip(right * 0.9f) * gain;
    }
    normalise(track.samples);
    return track;
}

std::vector<SoundtrackSection> soundtrackSections() {
    std::vector<SoundtrackSection> sections;
    for (int i = 0; i < kSectionCount; ++i) sections.push_back({kSections[i].name, kSections[i].startMs, startStep(i)});
    return sections;
}

}  // namespace kelm::assets
