// What watching the data folder costs: a frame's poll when nothing changed
// (the frame loop pays it every frame at the editor), and the hitch of one
// reload: an image decoded again and replaced (in the frame for the archive's
// copy; a loose file's decoding is done away from it, the upload in it), a
// scene read again, uploaded and swapped in. Run in a run folder (cd
// build/run) it also reloads the demo's largest scene from the archive.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/data_file_user.h"
#include "app/reload_listener.h"
#include "bench/bench_gl_context.h"
#include "platform/file_io.h"
#include "platform/png_writer.h"
#include "reload/data_reloader.h"
#include "render/image_decoder.h"
#include "render/texture_manager.h"
#include "scene/scene_file.h"
#include "scene/scene_reload.h"
#include "scene/scene_renderer.h"
#include "watch/inotify_watcher.h"

namespace {

namespace fs = std::filesystem;

// A temporary working directory with data/ for the files made here.
struct WorkFolder {
    // Read before the constructor's body changes the working directory, so the destructor knows
    // where to return.
    fs::path previous = fs::current_path();
    fs::path path;
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "kelm-bench-XXXXXX").string();
        // mkdtemp fills in the six X's in place, which is why it gets the string's own writable
        // buffer. When it fails, path stays empty and the working directory is left as it was.
        if (!mkdtemp(pattern.data())) return;
        path = pattern;
        fs::create_directories(path / "data");
        fs::current_path(path);
    }
    ~WorkFolder() {
        // The working directory moves back before the folder it pointed to is deleted. Both calls
        // take an error code, so a failure here does not throw out of the destructor.
        std::error_code ec;
        fs::current_path(previous, ec);
        fs::remove_all(path, ec);
    }
};

// Writes a square PNG whose pixels are a ramp with noise on top, the same bytes for the same
// arguments in every run, so timings of the decoder can be compared.
bool writeImage(const std::string& path, int size, int channels) {
    // The cast comes first so that the whole product is computed as size_t: 2048 x 2048 x 4 gives
    // 16 777 216 bytes.
    std::vector<std::uint8_t> pixels(std::size_t(size) * size * channels);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // One step of a linear congruential generator; the unsigned arithmetic wraps modulo 2^32
        // by definition.
        state = state * 214013u + 2531011u;
        // i >> 4 rises by one every 16 bytes, and bits 16 to 19 of the state add 0 to 15. The cast
        // keeps the low eight bits, so the ramp starts over after 4096 bytes: at i = 4096 the sum
        // is 256 plus the noise, and the noise alone is stored.
        pixels[i] = static_cast<std::uint8_t>((i >> 4) + ((state >> 16) & 15));
    }
    return kelm::writePng(path, size, size, channels, pixels.data());
}

// Drops what the reloader reports, so printing has no share in the measured times.
class Quiet final : public kelm::ReloadListener {
public:
    void reloadSaid(const std::string&) override {}
    void reloadNotice(const std::string&, bool) override {}
};

// As many files as the demo watches, none of which changes.
class ManyFiles final : public kelm::DataFileUser {
public:
    void dataFiles(std::vector<std::string>& paths) const override {
        // These files are never created: the work folder's data/ stays empty for the whole
        // benchmark.
        for (int i = 0; i < 90; ++i) paths.push_back("data/file" + std::to_string(i) + ".png");
    }
    kelm::ReloadOutcome reloadDataFile(const std::string&, kelm::TextureManager&) override { return {}; }
};

void BM_PollWithNothingChanged(benchmark::State& state) {
    // The folder comes first because the watched paths are relative to the working directory it
    // sets. The description below holds pointers to the other locals, so they are declared before
    // the reloader and outlive it.
    WorkFolder folder;
    kelm::InotifyWatcher watcher;
    kelm::TextureManager textures;
    Quiet quiet;
    ManyFiles files;
    kelm::DataReloaderDesc desc;
    desc.watcher = &watcher;
    desc.textures = &textures;
    desc.listener = &quiet;
    desc.users = {&files};
    kelm::DataReloader reloader(desc);
    reloader.start();
    // start() has already run, so an iteration is one poll() and nothing else.
    for (auto _ : state) benchmark::DoNotOptimize(reloader.poll());
}

// Times reloadTexture up to the finished upload. The image is written and loaded once beforehand,
// because the loop expects the answer Replaced, for a texture the manager already holds. The
// context is declared before the manager and is therefore destroyed after it.
void reloadImage(benchmark::State& state, int size, int channels, bool mipmaps) {
    kelm::bench::BenchGlContext context(64, 64);
    if (!context.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    WorkFolder folder;
    if (!writeImage("data/image.png", size, channels)) {
        state.SkipWithError("could not write the image");
        return;
    }
    kelm::TextureManager textures;
    // The manager is given the bare name, while the image was written under data/.
    if (!textures.getTexture("image.png", {.mipmaps = mipmaps})) {
        state.SkipWithError("the image did not load");
        return;
    }
    std::string why;
    for (auto _ : state) {
        // SkipWithError marks the run as failed but does not leave the loop, so the break is
        // needed.
        if (textures.reloadTexture("image.png", why) != kelm::TextureManager::Reload::Replaced) {
            state.SkipWithError(why.c_str());
            break;
        }
        // Waits until GL has carried out the upload; without it an iteration could end with the
        // work still queued.
        glFinish();
    }
}

// The decoder's share of a reload: the file's bytes to pixels, no GL.
void decodeImage(benchmark::State& state, int size, int channels) {
    WorkFolder folder;
    if (!writeImage("data/image.png", size, channels)) {
        state.SkipWithError("could not write the image");
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (!kelm::readWholeFile("data/image.png", bytes, std::size_t(1) << 28)) {
        state.SkipWithError("could not read the image");
        return;
    }
    for (auto _ : state) {
        // A new image for each iteration, so the memory for its pixels is paid for each time, not
        // reused from the last pass.
        kelm::DecodedImage image;
        if (!kelm::decodeImageBytes("image.png", bytes, image)) {
            state.SkipWithError("the image did not decode");
            break;
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

// What the frame pays for a loose image, decoded away from it: the upload.
void replaceImage(benchmark::State& state, int size, int channels, bool mipmaps) {
    kelm::bench::BenchGlContext context(64, 64);
    if (!context.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    WorkFolder folder;
    kelm::TextureManager textures;
    kelm::DecodedImage image;
    std::string why;
    // Evaluated from left to right and stopped at the first failure: the image must be written
    // before it can be loaded or decoded. The decoding happens once, here, and the loop then
    // uploads the same pixels again and again.
    if (!writeImage("data/image.png", size, channels) || !textures.getTexture("image.png", {.mipmaps = mipmaps}) ||
        !kelm::TextureManager::decodeImageForReload("data/image.png", image, why)) {
        state.SkipWithError("the image did not load");
        return;
    }
    for (auto _ : state) {
        if (textures.replaceTexture("image.png", image, why) != kelm::TextureManager::Reload::Replaced) {
            state.SkipWithError(why.c_str());
            break;
        }
        glFinish();
    }
}

// The same size and channel count appear under Replace, Decode and Reload, so a reload's time can
// be set against its two parts. 1024 RGB is 3 MiB of pixels, 2048 RGBA is 16 MiB.
void BM_ReplaceImage1024Rgb(benchmark::State& state) { replaceImage(state, 1024, 3, false); }
void BM_ReplaceImage2048RgbaMipmaps(benchmark::State& state) { replaceImage(state, 2048, 4, true); }
void BM_DecodeImage1024Rgb(benchmark::State& state) { decodeImage(state, 1024, 3); }
void BM_DecodeImage2048Rgba(benchmark::State& state) { decodeImage(state, 2048, 4); }
void BM_ReloadImage1024Rgb(benchmark::State& state) { reloadImage(state, 1024, 3, false); }
void BM_ReloadImage1024RgbaMipmaps(benchmark::State& state) { reloadImage(state, 1024, 4, true); }
void BM_ReloadImage2048RgbaMipmaps(benchmark::State& state) { reloadImage(state, 2048, 4, true); }

// objects x vertices a side grids, one 256 x 256 texture each: about as much
// as the demo's scenes hold.
bool writeScene(const std::string& path, int objects, int side) {
    kelm::SceneContent c;
    for (int o = 0; o < objects; ++o) {
        kelm::SceneObject obj;
        obj.name = "object" + std::to_string(o);
        // Objects share eight materials in turn: object 8 uses m0 again, as object 0 does.
        obj.materialName = "m" + std::to_string(o % 8);
        obj.vertexCount = static_cast<std::uint32_t>(side * side);
        // One frame number, with one set of positions below, so the object stands still.
        obj.frameNumbers = {0.0f};
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                obj.positions.insert(obj.positions.end(), {float(x), float(y), float(o)});
                obj.texcoords.insert(obj.texcoords.end(), {float(x) / float(side), float(y) / float(side)});
                obj.normals.insert(obj.normals.end(), {0.0f, 0.0f, 1.0f});
            }
        // The loops stop one short of the last row and column, since a cell needs a neighbour on
        // both sides. A side of 40 gives 1600 vertices and 39 x 39 cells, which is 3042 triangles.
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                const auto i = static_cast<std::uint32_t>(y * side + x), s = static_cast<std::uint32_t>(side);
                // Two triangles per cell, both counter-clockwise seen from +z, the way the normals
                // point. With side 40 the first cell gives 0, 1, 40 and 1, 41, 40.
                obj.indices.insert(obj.indices.end(), {i, i + 1, i + s, i + 1, i + s + 1, i + s});
            }
        c.objects.push_back(std::move(obj));
    }
    // All eight materials and their images are written whatever the number of objects.
    for (int m = 0; m < 8; ++m) {
        kelm::SceneMaterial mat;
        mat.name = "m" + std::to_string(m);
        mat.texture = "t" + std::to_string(m) + ".png";
        c.materials.push_back(mat);
        if (!writeImage("data/" + mat.texture, 256, 3)) return false;
    }
    const std::vector<std::uint8_t> bytes = kelm::encodeScene(c);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its own failure
    // counts too, since buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Needs a current GL context and a path that is valid from the working directory. The scene is
// read and uploaded once, then each iteration replaces it in shown, so the next one starts from a
// scene that was itself reloaded.
void reloadScene(benchmark::State& state, const std::string& path) {
    kelm::TextureManager textures;
    kelm::initSceneShader();
    kelm::Scene shown = kelm::readScene(path);
    kelm::uploadSceneObjects(shown.root(), textures);
    if (!shown.root()) {
        state.SkipWithError(("no scene in " + path).c_str());
        return;
    }
    for (auto _ : state) {
        const kelm::ReloadOutcome o = kelm::reloadSceneData("bench", path, path, shown, textures);
        if (o.kind != kelm::ReloadOutcome::Kind::Reloaded) {
            state.SkipWithError(o.line.c_str());
            break;
        }
        glFinish();
    }
    // A scene that comes from the archive may have no loose file at this path; the error code then
    // leaves the counter out and the benchmark still succeeds.
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    if (!ec) state.counters["file bytes"] = static_cast<double>(bytes);
    // Objects go before the shader, the reverse of the order in which they were set up.
    kelm::releaseSceneObjects(shown);
    kelm::releaseSceneShader();
}

void BM_ReloadScene(benchmark::State& state) {
    kelm::bench::BenchGlContext context(64, 64);
    if (!context.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    WorkFolder folder;
    // The argument is the number of objects: 10 gives 16 000 vertices and 30 420 triangles, 40
    // gives 64 000 and 121 680.
    if (!writeScene("data/set.kelm", static_cast<int>(state.range(0)), 40)) {
        state.SkipWithError("could not write the scene");
        return;
    }
    reloadScene(state, "data/set.kelm");
}

// The demo's largest scene, from the archive, in a run folder.
void BM_ReloadDemoScene(benchmark::State& state) {
    // Checked against the directory the benchmark was started in. No WorkFolder is made here,
    // because it would move the working directory away from the archive.
    if (!fs::exists("data/data.rar")) {
        state.SkipWithError("not in a run folder (cd build/run)");
        return;
    }
    kelm::bench::BenchGlContext context(64, 64);
    if (!context.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    reloadScene(state, "data/greetz.kelm");
}

}  // namespace

BENCHMARK(BM_PollWithNothingChanged);
BENCHMARK(BM_ReplaceImage1024Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceImage2048RgbaMipmaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeImage1024Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeImage2048Rgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadImage1024Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadImage1024RgbaMipmaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadImage2048RgbaMipmaps)->Unit(benchmark::kMillisecond);
// The two arguments are object counts, so the pair shows how the hitch grows with the scene.
BENCHMARK(BM_ReloadScene)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadDemoScene)->Unit(benchmark::kMillisecond);
