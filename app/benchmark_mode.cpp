/*
 * Measures frame times over the demo's schedule and the cost of its post-processing. begin() cuts
 * the schedule into sections and lists the milliseconds to draw; after each presented frame,
 * onAfterPresent() stores the timings, moves the driven clock to the next listed time and restarts
 * the timers. onLayerDraw() adds times per layer on the frames marked for it, and report() sums up
 * what the sections have gathered. begin() must come before the first timed frame.
 */
#include "app/benchmark_mode.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <utility>
#include <vector>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "render/render_target.h"

namespace kelm {

namespace {

// One count is a microsecond.
constexpr std::int64_t kCountsPerSecond = 1000000;

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// This clock stands still while the thread sleeps or waits, so it can fall well below wall time.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Adds up all threads, so it can exceed wall time when several are busy.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void SleepMeasuringCounter::sleepMs(unsigned ms) {
    // The time that really passed is added, not ms, since a sleep can overrun.
    auto t = std::chrono::steady_clock::now();
    systemCounter().sleepMs(ms);
    slept_ += msSince(t);
}

std::vector<BenchmarkSection> scheduleSections(const Demo& demo) {
    std::set<std::uint64_t> bounds;
    for (const ScheduleEntry& e : demo.schedule()) {
        bounds.insert(e.startMs);
        // Widened before adding, so an end at the largest 32-bit value does not wrap to 0.
        bounds.insert(static_cast<std::uint64_t>(e.endMs) + 1);
    }
    std::vector<BenchmarkSection> sections;
    if (bounds.size() < 2) return sections;
    // Entries 0..999 and 500..1999 give the bounds 0, 500, 1000, 2000 and so the sections 0..499,
    // 500..999 and 1000..1999. No entry starts or ends inside a section, so the layers at its
    // first millisecond hold throughout.
    for (auto it = bounds.begin(); std::next(it) != bounds.end(); ++it) {
        BenchmarkSection s;
        s.startMs = static_cast<std::uint32_t>(*it);
        s.endMs = static_cast<std::uint32_t>(*std::next(it) - 1);
        // The later entry of a slot wins, as in the frame loop.
        std::vector<const ScheduleEntry*> slots(kSlotCount, nullptr);
        for (const ScheduleEntry& e : demo.schedule())
            if (e.startMs <= s.startMs && s.startMs <= e.endMs && e.slot < kSlotCount) slots[e.slot] = &e;
        for (const ScheduleEntry* e : slots) {
            if (!e) continue;
            for (const LayerEntry& l : demo.layers()) {
                if (l.layer != e->layer) continue;
                if (!s.layers.empty()) s.layers += ' ';
                s.layers += l.name;
                break;
            }
        }
        // Stretches without a named layer are dropped.
        if (!s.layers.empty()) sections.push_back(std::move(s));
    }
    return sections;
}

FrameBenchmark::FrameBenchmark(Demo& demo) : demo_(demo), counter_(kCountsPerSecond) {}

void FrameBenchmark::begin(std::uint32_t startMs) {
    sections_ = scheduleSections(demo_);
    plan_.clear();
    next_ = 0;
    const std::uint32_t lastMs = demo_.lastEndMs();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const BenchmarkSection& s = sections_[i];
        if (s.endMs < startMs || s.startMs > lastMs) continue;
        const std::vector<std::uint32_t> times =
            sectionSampleTimes(std::max(s.startMs, startMs), std::min(s.endMs, lastMs), kFramesPerSection);
        for (std::size_t k = 0; k < times.size(); ++k) {
            plan_.push_back({i, times[k], false});
            // The frame in the middle once more, layer by layer.
            if (k == times.size() / 2) plan_.push_back({i, times[k], true});
        }
    }
    for (BenchmarkSection& s : sections_) s.frames.reserve(kFramesPerSection + 1);
    layerMs_.reserve(kSlotCount);
    profiling_ = false;
    turns_.waitTurn();
    // The timers start last, so neither the planning nor the wait for a turn counts towards the
    // first frame.
    last_ = std::chrono::steady_clock::now();
    lastCpuMs_ = threadCpuMs();
    lastWorkMs_ = processCpuMs();
}

void FrameBenchmark::aimAt(std::uint32_t ms) {
    // Half a millisecond in, so that float seconds truncate to this millisecond.
    const double target = (static_cast<double>(ms) + 0.5) / 1000.0;
    const double counts = (target - static_cast<double>(demo_.clock().now())) * kCountsPerSecond;
    // The clock must move on by at least one count. A layer-by-layer frame repeats the millisecond
    // just drawn, so its distance is about 0 and it advances by a microsecond; going from 2000.5
    // ms to frame 2033 takes about 33000 counts.
    counter_.advance(std::max<std::int64_t>(1, static_cast<std::int64_t>(counts)));
}

void FrameBenchmark::onLayerDraw(bool begins) {
    if (!profiling_) return;
    // Waiting here keeps earlier layers' pending GL work out of this layer's time at the start,
    // and gets its own work into it at the end.
    glFinish();
    if (begins)
        layerStart_ = std::chrono::steady_clock::now();
    else
        layerMs_.push_back(msSince(layerStart_));
}

void FrameBenchmark::onAfterPresent() {
    // All three readings come before the bookkeeping below, which would otherwise be charged to
    // the frame.
    const double wallMs = msSince(last_);
    const double cpuMs = threadCpuMs() - lastCpuMs_;
    const double workMs = processCpuMs() - lastWorkMs_;
    const std::uint32_t nowMs = secondsToMs(demo_.clock().now());
    if (next_ < plan_.size() && plan_[next_].ms == nowMs) {
        BenchmarkSection& s = sections_[plan_[next_].section];
        if (plan_[next_].profile) {
            s.layerMs = layerMs_;
            s.profileMs = wallMs;
        } else {
            s.frames.push_back({wallMs, cpuMs, workMs});
        }
        ++next_;
    } else if (!plan_.empty() && nowMs >= plan_.front().ms && nowMs <= demo_.lastEndMs()) {
        // Off the plan by a rounding: kept in whichever section it shows. The
        // frame past the last millisecond only ends the run.
        for (BenchmarkSection& s : sections_) {
            if (s.startMs <= nowMs && nowMs <= s.endMs) {
                s.frames.push_back({wallMs, cpuMs, workMs});
                break;
            }
        }
        while (next_ < plan_.size() && plan_[next_].ms <= nowMs) ++next_;
    }
    aimAt(next_ < plan_.size() ? plan_[next_].ms : demo_.lastEndMs() + 1);
    // Set now for the coming frame, whose layer draws run before the next call here.
    profiling_ = next_ < plan_.size() && plan_[next_].profile;
    layerMs_.clear();
    if (turns_.active()) {
        turns_.endTurn();
        turns_.waitTurn();
    }
    last_ = std::chrono::steady_clock::now();
    lastCpuMs_ = threadCpuMs();
    lastWorkMs_ = processCpuMs();
}

BenchmarkReport FrameBenchmark::report() const {
    BenchmarkReport r;
    std::vector<FrameSample> all;
    for (const BenchmarkSection& s : sections_) {
        r.sections.push_back({s.startMs, s.endMs, s.layers, summariseFrames(s.frames), s.frames, s.layerMs, s.profileMs});
        all.insert(all.end(), s.frames.begin(), s.frames.end());
    }
    // Taken over all samples together, not from the sections' own summaries, so a section with
    // more frames weighs more.
    r.all = summariseFrames(all);
    return r;
}

bool benchmarkPostProcessing(Demo& demo, double& closingMs, double& copyMs) {
    Layer_Base* pp = demo.findLayer("Postprocessor");
    RenderTarget* screen = RenderTarget::screenTarget();
    if (!pp || !screen || !demo.controllerSet()) return false;
    // The closing pass is timed at rest; the curves are given back afterwards,
    // so that an editor run does not end with edits nobody made.
    ControllerSet& set = *demo.controllerSet();
    std::vector<std::pair<Controller*, Controller>> curves;
    for (unsigned i = 0; i < set.count(); ++i) {
        Controller* c = set.controllerAt(i);
        if (c->name().rfind("Postprocessor: ", 0) != 0) continue;
        // Copies the whole controller, since clearKeys() also resets its value and revision.
        curves.emplace_back(c, *c);
        c->clearKeys();
    }
    constexpr int kRuns = 60;
    std::vector<double> closing, copy;
    for (int i = 0; i < kRuns; ++i) {
        // Finishing before the timer starts and again before it is read limits the reading to this
        // draw's own GL work.
        glFinish();
        auto t = std::chrono::steady_clock::now();
        pp->draw();  // opens the frame: binds and clears the screen target
        pp->draw();  // closes it onto the window
        glFinish();
        closing.push_back(msSince(t));

        t = std::chrono::steady_clock::now();
        screen->bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        screen->unbind();
        glDisable(GL_BLEND);
        glColor3f(1, 1, 1);
        screen->bindTexture();
        drawFullscreenQuad(false);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
        copy.push_back(msSince(t));
    }
    // Assigning into the same objects keeps pointers to them valid. The old revision returns
    // together with the old keys, so the two still match.
    for (auto& [c, kept] : curves) *c = kept;
    closingMs = medianOf(closing);
    copyMs = medianOf(copy);
    return true;
}

}  // namespace kelm
