// Decoding and uploading a 1024 x 1024 PNG through the texture manager, as the
// loading phase does for every layer's images.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_gl_context.h"
#include "platform/png_writer.h"
#include "render/texture_manager.h"

namespace {

constexpr int kSize = 1024;


// A temporary working directory with data/ holding the test images.
struct DataFolder {
    std::filesystem::path previous;
    std::filesystem::path path;
    bool ok = false;

    DataFolder() {
        previous = std::filesystem::current_path();
        // mkdtemp fills in the six X characters in place, so the string itself ends up holding the
        // folder's name.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelm-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        path = pattern;
        std::filesystem::create_directories(path / "data");
        // The relative names passed to write below count from the new folder, so the move has to
        // come first.
        std::filesystem::current_path(path);
        ok = write("data/image-rgba.png", 4) && write("data/image-rgb.png", 3);
    }
    ~DataFolder() {
        // Leaves the folder before removing it. The error_code forms report a failure without
        // throwing, which a destructor must not do.
        std::error_code ec;
        std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(path, ec);
    }

    // Smooth gradients with some noise: compresses like a typical texture.
    static bool write(const char* name, int channels) {
        std::vector<std::uint8_t> pixels(std::size_t(kSize) * kSize * channels);
        // The fixed seed gives the same noise, and so the same image, in every run.
        std::uint32_t state = 12345;
        std::size_t i = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                state = state * 214013u + 2531011u;
                const int noise = static_cast<int>((state >> 16) & 15);
                // The gradient reaches 1023 >> 2 = 255 and the noise adds up to 15, so the sum can
                // pass 255 and wraps: 255 + 15 = 270 is stored as 14.
                pixels[i++] = static_cast<std::uint8_t>((x >> 2) + noise);
                pixels[i++] = static_cast<std::uint8_t>((y >> 2) + noise);
                pixels[i++] = static_cast<std::uint8_t>(((x + y) >> 3) + noise);
                // Alpha falls from 255 in the first row to 255 - 127 = 128 in the last.
                if (channels == 4) pixels[i++] = static_cast<std::uint8_t>(255 - (y >> 3));
            }
        }
        return kelm::writePng(name, kSize, kSize, channels, pixels.data());
    }
};

void loadRepeatedly(benchmark::State& state, const char* name, int bytesPerPixel, bool mipmaps) {
    kelm::bench::BenchGlContext context(64, 64);
    if (!context.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    DataFolder folder;
    if (!folder.ok) {
        state.SkipWithError("could not write the test images");
        return;
    }
    {
        kelm::TextureManager manager;
        for (auto _ : state) {
            kelm::Texture* texture = manager.getTexture(name, {.mipmaps = mipmaps});
            // Waits until GL has carried out the upload; without it the clock could stop with work
            // still queued.
            glFinish();
            if (!texture) {
                state.SkipWithError("the image did not load");
                break;
            }
            // Emptying the manager is kept out of the measurement, and the second glFinish keeps
            // its GL work from running into the next timed pass.
            state.PauseTiming();
            manager.clearAll();
            glFinish();
            state.ResumeTiming();
        }
        // Counts decoded pixel bytes, not the PNG's size: 1024 * 1024 * 4 = 4194304 per pass for
        // RGBA. The smaller mipmap levels are not added.
        state.SetBytesProcessed(state.iterations() * std::int64_t(kSize) * kSize * bytesPerPixel);
    }
}

void BM_LoadPng1024Rgba(benchmark::State& state) { loadRepeatedly(state, "image-rgba.png", 4, false); }
void BM_LoadPng1024Rgb(benchmark::State& state) { loadRepeatedly(state, "image-rgb.png", 3, false); }
void BM_LoadPng1024RgbaMipmaps(benchmark::State& state) { loadRepeatedly(state, "image-rgba.png", 4, true); }

}  // namespace

BENCHMARK(BM_LoadPng1024Rgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng1024Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng1024RgbaMipmaps)->Unit(benchmark::kMillisecond);
