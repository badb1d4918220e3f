// Loading a 100 000-face OBJ mesh: parsing the text, reading the binary cache
// that the parse leaves beside it, and tinyobjloader parsing the same file, in
// one run so the figures compare.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "scene/mesh_cache.h"
#include "scene/mesh_load.h"
#include "scene/mesh_obj.h"

#ifdef KELM_HAVE_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif

namespace {

namespace fs = std::filesystem;

// One fixture writes a generated OBJ file and its encoded cache into a temporary folder, and the
// benchmarks read those same two files. It is built on the first call to fixture(), ahead of any
// timed loop, so generating the grid is not measured. Each benchmark checks ok first and skips
// when any step of the setup failed. File reading is inside the timed loops, so the figures are
// for whole loads and not for decoding alone.
constexpr int kColumns = 320;
constexpr int kRows = 313;  // 100 160 quads

// A rippled grid of quads with positions, texture coordinates and normals,
// written as an exporter would (six decimals), and its cache beside it.
struct Fixture {
    fs::path dir;
    std::string obj, cache;
    std::size_t faces = 0;
    bool ok = false;

    // Returns early on the first failure and leaves ok false; only the last write, that of the
    // cache, can set it. mkdtemp replaces the X characters in pattern itself, so dir is taken from
    // pattern afterwards.
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "kelm-bench-mesh-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        dir = pattern;
        obj = (dir / "grid.obj").string();
        cache = (dir / "grid.mesh").string();
        std::string text = "# benchmark grid\nmtllib grid.mtl\ng grid\nusemtl stone\ns 1\n";
        char line[160];
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kColumns; ++c) {
                // Heights step through eleven levels from 0 to 0.5, so neighbours differ: column
                // 2, row 1 gives 17 % 11 = 6, a height of 0.3.
                const double x = c * 0.1, z = r * 0.1, y = 0.05 * ((c * 7 + r * 3) % 11);
                std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\nvt %.6f %.6f\nvn %.6f %.6f %.6f\n", x, y, z,
                              double(c) / kColumns, double(r) / kRows, 0.0, 1.0, 0.0);
                text += line;
            }
        // OBJ indices count from 1, and a row holds kColumns + 1 = 321 vertices. The first quad is
        // thus 1, 2, 323, 322, walked around its edge.
        auto at = [](int r, int c) { return r * (kColumns + 1) + c + 1; };
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const int a = at(r, c), b = at(r, c + 1), d = at(r + 1, c + 1), e = at(r + 1, c);
                std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d,
                              e, e, e);
                text += line;
                ++faces;
            }
        if (!kelm::writeFileAtomically(obj, text.data(), text.size())) return;
        std::vector<std::uint8_t> bytes;
        std::string problem;
        if (!kelm::encodeMeshCache(kelm::parseObjText(text), bytes, problem)) return;
        ok = kelm::writeFileAtomically(cache, bytes.data(), bytes.size());
    }
    ~Fixture() {
        // The error_code overload keeps a failed removal from throwing out of a destructor. An
        // empty dir means mkdtemp failed and there is nothing to remove.
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ObjParse(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture");
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        kelm::readWholeFile(f.obj, bytes);
        // The text is passed as pointer and length, so the bytes need no terminating zero. The
        // mesh is built and destroyed in each iteration, and both are timed.
        kelm::Mesh mesh = kelm::parseObjText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        benchmark::DoNotOptimize(mesh.groups.data());
    }
    state.counters["faces"] = static_cast<double>(f.faces);
}

void BM_CacheRead(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture");
    for (auto _ : state) {
        kelm::Mesh mesh;
        std::string problem;
        if (!kelm::readMeshCache(f.cache, mesh, problem)) state.SkipWithError(problem.c_str());
        benchmark::DoNotOptimize(mesh.groups.data());
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(f.cache));
}

#ifdef KELM_HAVE_TINYOBJLOADER
// Reads the fixture's OBJ file by path, so its file access is timed as in BM_ObjParse. The last
// argument turns off the filling in of default vertex colours.
void BM_TinyObjLoader(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture");
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        // No triangulation: the parse above keeps quads as they are too.
        const bool loaded = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, f.obj.c_str(),
                                             f.dir.string().c_str(), false, false);
        benchmark::DoNotOptimize(loaded);
        benchmark::DoNotOptimize(shapes.data());
    }
}
BENCHMARK(BM_TinyObjLoader)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_ObjParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheRead)->Unit(benchmark::kMillisecond);

}  // namespace
