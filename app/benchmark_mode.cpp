#include "app/benchmark_mode.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "render/render_target.h"

namespace kelm {

namespace {

constexpr std::int64_t kCountsPerSecond = 1000000;

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

void SleepMeasuringCounter::sleepMs(unsigned ms) {
    auto t = std::chrono::steady_clock::now();
    systemCounter().sleepMs(ms);
    slept_ += msSince(t);
}

double medianOf(std::vector<double> samples) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
}

std::vector<BenchmarkSection> scheduleSections(const Demo& demo) {
    std::set<std::uint64_t> bounds;
    for (const ScheduleEntry& e : demo.schedule()) {
        bounds.insert(e.startMs);
        bounds.insert(static_cast<std::uint64_t>(e.endMs) + 1);
    }
    std::vector<BenchmarkSection> sections;
    if (bounds.size() < 2) return sections;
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
        if (!s.layers.empty()) sections.push_back(std::move(s));
    }
    return sections;
}

FrameBenchmark::FrameBenchmark(Demo& demo) : demo_(demo), counter_(kCountsPerSecond) {}

void FrameBenchmark::begin() {
    sections_ = scheduleSections(demo_);
    current_ = 0;
    last_ = std::chrono::steady_clock::now();
}

void FrameBenchmark::onBeforePresent() {
    glFinish();
    const double ms = msSince(last_);
    const std::uint32_t nowMs = secondsToMs(demo_.clock().now());
    while (current_ < sections_.size() && nowMs > sections_[current_].endMs) ++current_;
    if (current_ >= sections_.size()) {
        last_ = std::chrono::steady_clock::now();
        counter_.advance(kCountsPerSecond / kStepsPerSecond);
        return;
    }
    BenchmarkSection& s = sections_[current_];
    if (nowMs >= s.startMs) s.frameMs.push_back(ms);
    double stepSeconds = 1.0 / kStepsPerSecond;
    if (s.frameMs.size() >= static_cast<std::size_t>(kFramesPerSection)) {
        // Enough of this section: jump to the start of the next one.
        const double next = (static_cast<double>(s.endMs) + 1.0) / 1000.0 + 0.0005;
        stepSeconds = std::max(stepSeconds, next - demo_.clock().now());
    }
    counter_.advance(static_cast<std::int64_t>(stepSeconds * kCountsPerSecond));
    last_ = std::chrono::steady_clock::now();
}

void FrameBenchmark::printTable(std::FILE* out) const {
    std::fprintf(out, "%-17s %6s %10s %10s  %s\n", "section (ms)", "frames", "median ms", "worst ms", "layers");
    std::vector<double> all;
    for (const BenchmarkSection& s : sections_) {
        char range[32];
        std::snprintf(range, sizeof range, "%u-%u", s.startMs, s.endMs);
        double worst = s.frameMs.empty() ? 0.0 : *std::max_element(s.frameMs.begin(), s.frameMs.end());
        std::fprintf(out, "%-17s %6zu %10.2f %10.2f  %s\n", range, s.frameMs.size(), medianOf(s.frameMs), worst,
                     s.layers.c_str());
        all.insert(all.end(), s.frameMs.begin(), s.frameMs.end());
    }
    double worst = all.empty() ? 0.0 : *std::max_element(all.begin(), all.end());
    std::fprintf(out, "%-17s %6zu %10.2f %10.2f\n", "all", all.size(), medianOf(all), worst);
}

void benchmarkPostProcessing(Demo& demo, std::FILE* out) {
    Layer_Base* pp = demo.findLayer("Postprocessor");
    RenderTarget* screen = RenderTarget::screenTarget();
    if (!pp || !screen || !demo.controllerSet()) {
        std::fprintf(out, "post-processing: no post-processing layer to measure\n");
        return;
    }
    ControllerSet& set = *demo.controllerSet();
    for (unsigned i = 0; i < set.count(); ++i) {
        Controller* c = set.controllerAt(i);
        if (c->name().rfind("Postprocessor: ", 0) == 0) c->clearKeys();
    }
    constexpr int kRuns = 60;
    std::vector<double> closing, copy;
    for (int i = 0; i < kRuns; ++i) {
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
    const double c = medianOf(closing), p = medianOf(copy);
    std::fprintf(out, "post-processing with every controller at 0: %.3f ms per frame; plain copy %.3f ms; ratio %.2f\n",
                 c, p, p > 0 ? c / p : 0.0);
}

}  // namespace kelm
