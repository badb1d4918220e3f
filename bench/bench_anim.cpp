// Per-frame evaluation of a full controller set, and loading a large sync file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "platform/debug_output.h"

namespace {

using namespace kelm;

// Deterministic content, so that runs compare. Keys lie 6 apart with values from 0.0 to 0.9, and n
// keys have n - 1 segments. The modes cycle through 1 to 4 and 1 to 7: segment 3 of controller 2
// gets 2 and 5.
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
        // The last of 40 keys is at 39 * 6 = 234, so each sweep crosses every segment and runs a
        // little past the end before wrapping.
        if (t > 240.0f) t = 0.0f;
    }
}
BENCHMARK(BM_EvaluateAll)->Unit(benchmark::kMicrosecond);

// About 2 MB: 200 controllers of 650 keys (16 bytes each).
void BM_ReadSyncFile(benchmark::State& state) {
    // The process id keeps benchmark runs going on at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kelm-bench-sync-" + std::to_string(::getpid()) + ".dat")).string();
    {
        ControllerSet set;
        fill(set, 200, 650);
        set.writeSyncFile(path);
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    setDebugOutputListener([](const char*) {});
    // One set serves all iterations: from the second on, the read goes into a set that was already
    // read into.
    ControllerSet set;
    for (auto _ : state) {
        bool ok = set.readSyncFile(path);
        benchmark::DoNotOptimize(ok);
    }
    setDebugOutputListener(nullptr);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadSyncFile)->Unit(benchmark::kMillisecond);

// The largest file a reader takes, 16 MB: one controller of 1,048,575 keys
// stored in falling time order, the order that inserting key by key pays for
// with the square of the keys.
void BM_ReadSyncFileOfOneLongFallingController(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kelm-bench-falling-" + std::to_string(::getpid()) + ".dat"))
            .string();
    {
        // Chosen to fill 16 MB exactly: 24 bytes of header, 8 for each key and 8 for each of the
        // 1,048,574 segments make 16,777,216.
        const std::uint32_t keys = 1048575;
        std::vector<std::uint8_t> bytes;
        // Shifting writes the low byte first whatever the host's byte order; f32 sends its bit
        // pattern the same way.
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto f32 = [&](float f) {
            std::uint32_t v = 0;
            std::memcpy(&v, &f, 4);
            u32(v);
        };
        u32(1);
        // The name's length counts its terminator: eleven letters and the zero byte pushed after
        // them.
        u32(12);
        for (char c : std::string("abcdefghijk")) bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
        u32(keys);
        for (std::uint32_t j = 0; j < keys; ++j) {
            // Times fall from 1,048,575 to 1. A float holds integers of this size exactly, so no
            // two keys share a time.
            f32(static_cast<float>(keys - j));
            f32(0.5f);
            // The first key has no segment before it, so mode pairs start with the second; j = 5
            // writes 2 and 6.
            if (j > 0) {
                u32(1 + j % 4);
                u32(1 + j % 7);
            }
        }
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    setDebugOutputListener([](const char*) {});
    ControllerSet set;
    for (auto _ : state) {
        bool ok = set.readSyncFile(path);
        benchmark::DoNotOptimize(ok);
    }
    setDebugOutputListener(nullptr);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadSyncFileOfOneLongFallingController)->Unit(benchmark::kMillisecond);

}  // namespace
