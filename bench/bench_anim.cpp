// Per-frame evaluation of a full controller set, and loading a large sync file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "anim/controller_set.h"
#include "platform/debug_output.h"

namespace {

using namespace kelm;

// Keys stand 6 s apart with values from 0.0 to 0.9: key 1 of controller 0 gets 7 % 10 / 10 = 0.7.
// A controller of n keys has n - 1 segments, whose two mode arguments cycle through 1 to 4 and 1
// to 7.
void fill(ControllerSet& set, int controllers, int keys) {
    for (int c = 0; c < controllers; ++c) {
        Controller& ctl = set.find("Layer " + std::to_string(c) + ": parameter");
        for (int k = 0; k < keys; ++k) ctl.addKey(float(k) * 6.0f, float((k * 7 + c) % 10) / 10.0f);
        for (int s = 0; s + 1 < keys; ++s) ctl.setSegmentMode(s, 1 + (s + c) % 4, 1 + (s * 3 + c) % 7);
    }
}

// 200 controllers of 40 keys: the demo's frame cost of evaluateAll.
void BM_EvaluateAll(benchmark::State& state) {
    ControllerSet set;
    fill(set, 200, 40);
    float t = 0.0f;
    for (auto _ : state) {
        set.evaluateAll(t);
        benchmark::DoNotOptimize(set.controllerAt(0)->value());
        t += 0.016f;
        // The last of the 40 keys is at 39 * 6 = 234 s, so each pass also evaluates some 6 s
        // beyond it.
        if (t > 240.0f) t = 0.0f;
    }
}
BENCHMARK(BM_EvaluateAll)->Unit(benchmark::kMicrosecond);

// About 2 MB: 200 controllers of 650 keys (16 bytes each).
void BM_ReadSyncFile(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kelm-bench-sync-" + std::to_string(::getpid()) + ".dat")).string();
    {
        ControllerSet set;
        fill(set, 200, 650);
        set.writeSyncFile(path);
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    setDebugOutputListener([](const char*) {});
    // One set takes every read, so iterations after the first load into a set that has been read
    // into before.
    ControllerSet set;
    for (auto _ : state) {
        bool ok = set.readSyncFile(path);
        benchmark::DoNotOptimize(ok);
    }
    setDebugOutputListener(nullptr);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadSyncFile)->Unit(benchmark::kMillisecond);

}  // namespace
