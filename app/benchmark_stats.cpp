/*
 * Chooses which milliseconds of a section to draw, reduces measured frame times to summaries, and
 * writes a finished report as a text table or as JSON. summariseFrames rests on medianOf and
 * percentileOf, while the two writers take the summaries as already filled in and derive only a
 * few figures, such as the loading time beyond its frames. A section whose summary counts no
 * frames gets neither a table row nor a JSON entry. Nothing is kept between calls, and the output
 * streams stay open for the caller.
 */
#include "app/benchmark_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelm {

std::vector<std::uint32_t> sectionSampleTimes(std::uint32_t startMs, std::uint32_t endMs, int count) {
    std::vector<std::uint32_t> times;
    // Must come before the subtraction below: the times are unsigned, so a reversed range would
    // wrap to a huge length instead of going negative.
    if (endMs < startMs) return times;
    times.push_back(startMs);
    // The end is inclusive, hence the added 1. It is added in double because a range over all
    // 32-bit values would wrap to 0 in integers.
    const double length = static_cast<double>(endMs - startMs) + 1.0;
    for (int k = 0; k < count; ++k) {
        // The half step lands in the middle of each part. For 0 to 99 and a count of 4 the length
        // is 100 and the times are 12.5, 37.5, 62.5 and 87.5, cut to 12, 37, 62 and 87. With the
        // start that makes five, so the result can hold count + 1 times.
        const double at = static_cast<double>(startMs) + length * (k + 0.5) / count;
        const auto ms = std::min(endMs, static_cast<std::uint32_t>(at));
        // Drops repeats when parts are narrower than a millisecond: 10 to 11 with a count of 4
        // gives 10, 10, 11, 11 and keeps just 10 and 11. back() is valid because the start is
        // already in the list.
        if (ms > times.back()) times.push_back(ms);
    }
    return times;
}

// Takes its own copy, so the sort leaves the caller's list in drawing order; summariseFrames still
// needs that order for the first frame.
double medianOf(std::vector<double> samples) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 ? samples[n / 2] : 0.5 * (samples[n / 2 - 1] + samples[n / 2]);
}

double percentileOf(std::vector<double> samples, double p) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    // Ranks count from 1. Ten samples at 95 % give 9.5, rounded up to rank 10 and index 9, the
    // largest; thirty give 28.5, rank 29 and index 28.
    const double rank = std::ceil(p / 100.0 * static_cast<double>(samples.size()));
    // A rank below 1 takes the smallest sample and one beyond the list the largest, so the
    // subtraction cannot wrap below zero.
    const std::size_t index = rank < 1.0 ? 0 : std::min(samples.size(), static_cast<std::size_t>(rank)) - 1;
    return samples[index];
}

FrameSummary summariseFrames(const std::vector<FrameSample>& frames) {
    FrameSummary s;
    s.frames = frames.size();
    // All figures stay 0 without frames. The early return is needed, as front() and the
    // dereferenced maximum below require at least one element.
    if (frames.empty()) return s;
    std::vector<double> wall, cpu, work;
    double wallSum = 0.0;
    double cpuSum = 0.0;
    for (const FrameSample& f : frames) {
        wall.push_back(f.wallMs);
        cpu.push_back(f.mainCpuMs);
        work.push_back(f.workMs);
        wallSum += f.wallMs;
        cpuSum += f.mainCpuMs;
    }
    s.medianMs = medianOf(wall);
    s.p95Ms = percentileOf(wall, 95.0);
    s.worstMs = *std::max_element(wall.begin(), wall.end());
    s.firstMs = wall.front();
    s.cpuMedianMs = medianOf(cpu);
    s.workMedianMs = medianOf(work);
    // A ratio of sums, so long frames weigh more: CPU times 10 and 10 over wall times 10 and 30
    // give 20 / 40 = 0.5, not the 0.67 that averaging the two ratios would give. The cap holds the
    // share at 1 if the CPU times add up to more than the wall time.
    s.serialShare = wallSum > 0.0 ? std::min(1.0, cpuSum / wallSum) : 0.0;
    return s;
}

int slowestSectionChange(const BenchmarkReport& report) {
    int slowest = -1;
    for (std::size_t i = 0; i < report.sections.size(); ++i) {
        const FrameSummary& f = report.sections[i].frames;
        if (f.frames == 0) continue;
        // The strict comparison keeps the earliest section on a tie. The test for a negative index
        // has to stand first, because -1 would otherwise be used as an index.
        if (slowest < 0 || f.firstMs > report.sections[static_cast<std::size_t>(slowest)].frames.firstMs)
            slowest = static_cast<int>(i);
    }
    return slowest;
}

namespace {

// The column widths match the heading in printBenchmarkTable: six digits and the percent sign fill
// the seven columns of "serial". Change both together.
void printRow(std::FILE* out, const char* range, const FrameSummary& f, const char* layers) {
    std::fprintf(out, "%-15s %6zu %8.2f %8.2f %8.2f %8.2f %8.2f %6.0f%% %8.2f  %s\n", range, f.frames, f.medianMs,
                 f.p95Ms, f.worstMs, f.firstMs, f.cpuMedianMs, 100.0 * f.serialShare, f.workMedianMs, layers);
}

void jsonString(std::FILE* out, const std::string& text) {
    std::fputc('"', out);
    // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative, fall below
    // 0x20 and be escaped. As it is, UTF-8 text passes through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            std::fprintf(out, "\\%c", c);
        else if (c < 0x20)
            std::fprintf(out, "\\u%04x", c);
        else
            std::fputc(c, out);
    }
    std::fputc('"', out);
}

// Writes members without the enclosing braces, so that a section can place them among its own
// members while "all" wraps them alone.
void jsonFrames(std::FILE* out, const FrameSummary& f) {
    std::fprintf(out,
                 "\"frames\": %zu, \"medianMs\": %.3f, \"p95Ms\": %.3f, \"worstMs\": %.3f, \"firstMs\": %.3f, "
                 "\"cpuMedianMs\": %.3f, \"serialShare\": %.4f, \"workMedianMs\": %.3f",
                 f.frames, f.medianMs, f.p95Ms, f.worstMs, f.firstMs, f.cpuMedianMs, f.serialShare, f.workMedianMs);
}

}  // namespace

void printBenchmarkTable(const BenchmarkReport& r, std::FILE* out) {
    std::fprintf(out, "Benchmark at %d x %d, %dx multisampled window, raster threads: %s\n", r.width, r.height,
                 r.samples, r.rasterThreads.c_str());
    std::fprintf(out, "%-15s %6s %8s %8s %8s %8s %8s %7s %8s  %s\n", "section (ms)", "frames", "median", "p95",
                 "worst", "first", "cpu", "serial", "work", "layers");
    for (const BenchmarkSectionReport& s : r.sections) {
        if (s.frames.frames == 0) continue;
        // Two 32-bit numbers of at most ten digits, the dash and the terminator take 22 bytes.
        char range[32];
        std::snprintf(range, sizeof range, "%u-%u", s.startMs, s.endMs);
        printRow(out, range, s.frames, s.layers.c_str());
    }
    printRow(out, "all", r.all, "");
    const int change = slowestSectionChange(r);
    if (change >= 0) {
        const BenchmarkSectionReport& s = r.sections[static_cast<std::size_t>(change)];
        std::fprintf(out, "longest frame at a section change: %.2f ms, the first of %u-%u\n", s.frames.firstMs,
                     s.startMs, s.endMs);
    }
    std::fprintf(out, "(milliseconds per frame; each section drawn at its first millisecond and across its whole range; "
                 "first: the frame at the change of layers; cpu: main thread's CPU time; serial: its share; work: CPU time "
                 "of all threads)\n");
    std::fprintf(out, "layer by layer, the GL work finished around each (one more frame in the middle of each section):\n");
    for (const BenchmarkSectionReport& s : r.sections) {
        if (s.layerMs.empty()) continue;
        std::fprintf(out, "  %u-%u:", s.startMs, s.endMs);
        double drawn = 0.0;
        std::size_t from = 0;
        for (double ms : s.layerMs) {
            // Pairs each time with the next space-separated name. For "sky text" the first pass
            // takes 0 to 3 and moves on to 4; the second finds no space, so min turns npos into
            // the length 8. Once names run out, from stays at the length, where substr yields an
            // empty string instead of throwing.
            const std::size_t end = std::min(s.layers.find(' ', from), s.layers.size());
            std::fprintf(out, " %s %.2f", s.layers.substr(from, end - from).c_str(), ms);
            from = std::min(end + 1, s.layers.size());
            drawn += ms;
        }
        std::fprintf(out, "; the rest of the frame %.2f\n", s.profileMs - drawn);
    }
    // Each loading frame stands for 10 ms: 120 frames make 1200 ms, so a phase of 1500 ms is
    // reported as 300 ms beyond them. A phase shorter than its frames shows a negative figure.
    const double framesMs = 10.0 * static_cast<double>(r.loadingFrames);
    std::fprintf(out,
                 "loading phase: %.0f ms for %llu frames of 10 ms (%.0f ms; %.0f ms slept), %.0f ms beyond them; "
                 "%zu textures decoded ahead\n",
                 r.loadingMs, static_cast<unsigned long long>(r.loadingFrames), framesMs, r.loadingSleptMs,
                 r.loadingMs - framesMs, r.loadingPrefetched);
    std::fprintf(out,
                 "post-processing with every controller at 0: %.3f ms per frame; plain copy %.3f ms; ratio %.2f\n",
                 r.postProcessingMs, r.plainCopyMs, r.plainCopyMs > 0 ? r.postProcessingMs / r.plainCopyMs : 0.0);
    std::fprintf(out, "peak memory: %.0f MB resident\n", r.peakMemoryMb);
}

void writeBenchmarkJson(const BenchmarkReport& r, std::FILE* out) {
    std::fprintf(out, "{\n  \"width\": %d, \"height\": %d, \"samples\": %d, \"rasterThreads\": ", r.width, r.height,
                 r.samples);
    jsonString(out, r.rasterThreads);
    std::fprintf(out, ",\n  \"sections\": [\n");
    // Tracks the separator by entries written, not by index: if the first section is skipped for
    // having no frames, an index test would put a comma before the first entry.
    bool first = true;
    for (const BenchmarkSectionReport& s : r.sections) {
        if (s.frames.frames == 0) continue;
        std::fprintf(out, "%s    {\"startMs\": %u, \"endMs\": %u, \"layers\": ", first ? "" : ",\n", s.startMs,
                     s.endMs);
        jsonString(out, s.layers);
        std::fprintf(out, ", ");
        jsonFrames(out, s.frames);
        std::fprintf(out, ", \"frameMs\": [");
        // frameMs and workMs run over the same samples, so equal positions in the two arrays
        // belong to the same frame.
        for (std::size_t i = 0; i < s.samples.size(); ++i)
            std::fprintf(out, "%s%.3f", i ? ", " : "", s.samples[i].wallMs);
        std::fprintf(out, "], \"workMs\": [");
        for (std::size_t i = 0; i < s.samples.size(); ++i)
            std::fprintf(out, "%s%.3f", i ? ", " : "", s.samples[i].workMs);
        std::fprintf(out, "], \"layerMs\": [");
        for (std::size_t i = 0; i < s.layerMs.size(); ++i) std::fprintf(out, "%s%.3f", i ? ", " : "", s.layerMs[i]);
        std::fprintf(out, "], \"profileMs\": %.3f}", s.profileMs);
        first = false;
    }
    std::fprintf(out, "\n  ],\n  \"all\": {");
    jsonFrames(out, r.all);
    std::fprintf(out,
                 "},\n  \"loading\": {\"ms\": %.1f, \"frames\": %llu, \"sleptMs\": %.1f, \"beyondFramesMs\": %.1f, "
                 "\"texturesDecodedAhead\": %zu},\n",
                 r.loadingMs, static_cast<unsigned long long>(r.loadingFrames), r.loadingSleptMs,
                 r.loadingMs - 10.0 * static_cast<double>(r.loadingFrames), r.loadingPrefetched);
    std::fprintf(out, "  \"postProcessing\": {\"closingMs\": %.3f, \"plainCopyMs\": %.3f},\n", r.postProcessingMs,
                 r.plainCopyMs);
    std::fprintf(out, "  \"peakMemoryMb\": %.1f\n}\n", r.peakMemoryMb);
}

}  // namespace kelm
