// An imported scene: the time kelm-assets import-scene takes for a glTF file
// of 100 000 triangles (ten meshes under a turning hierarchy, four seconds of
// animation), and the cost of drawing the imported scene through drawScene
// against the same buffers drawn plainly, one indexed call per mesh.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_gl_context.h"
#include "bench/bench_scene_frames.h"
#include "render/render_target.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "scene/object_buffers.h"
#include "scene/scene_animation_gl.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"
#include "tools/kelm-assets/import/gltf_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kMeshes = 10;
// Cells, not vertices: a sheet has 101 x 51 = 5151 vertices and 100 x 50 x 2 triangles.
constexpr int kColumns = 100, kRows = 50;  // 10 000 triangles per mesh

// Made at the first call and the same for the rest of the process. The path is empty when mkdtemp
// fails, which the import benchmark checks for.
fs::path workFolder() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "kelm-bench-import-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()) ? pattern : "");
    }();
    return dir;
}

fs::path toolPath() {
    std::error_code ec;
    // The link leads to the running executable, so the tool is found beside it whatever the
    // working directory is.
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "kelm-assets";
}

// Ten wavy grids stacked on a hub, each turning on its own.
fs::path sourceFile() {
    fs::path path = workFolder() / "big.gltf";
    // The folder is new for each process, so the scene is built once and later calls return at
    // this point.
    if (fs::exists(path)) return path;
    kelm::assets::GltfWriter w;
    std::vector<std::uint32_t> idx;
    for (std::uint32_t j = 0; j < kRows; ++j)
        for (std::uint32_t i = 0; i < kColumns; ++i) {
            // a is a cell's corner in row j and b the vertex below it in the next row, 101 further
            // on. The first cell gives 0, 101, 102 and 0, 102, 1, counter-clockwise seen from
            // above, where the normals point.
            const std::uint32_t a = j * (kColumns + 1) + i, b = a + kColumns + 1;
            idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    // One index list serves all ten meshes, since their grids have the same layout.
    const int indices = w.indices(idx);
    std::vector<int> meshes;
    for (int m = 0; m < kMeshes; ++m) {
        std::vector<float> p, n, uv;
        // Both loops include the end value, because n cells need n + 1 vertices along a side.
        for (int j = 0; j <= kRows; ++j)
            for (int i = 0; i <= kColumns; ++i) {
                const float x = float(i) / kColumns * 40.0f - 20.0f, z = float(j) / kRows * 20.0f - 10.0f;
                // The mesh number shifts the wave's phase, so no two sheets have the same
                // positions. The height stays within -1 to 1, and the sheets are placed 6 apart,
                // so they do not touch.
                p.insert(p.end(), {x, std::sin(x * 0.5f + float(m)) * std::cos(z * 0.5f), z});
                n.insert(n.end(), {0, 1, 0});
                uv.insert(uv.end(), {float(i) / kColumns, float(j) / kRows});
            }
        // Each call to floats returns the number under which the JSON refers to that data, and it
        // is inserted directly at its attribute, so the order in which the calls run does not
        // matter.
        meshes.push_back(w.mesh("{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(w.floats(p, 3)) +
                                ",\"NORMAL\":" + std::to_string(w.floats(n, 3)) + ",\"TEXCOORD_0\":" +
                                std::to_string(w.floats(uv, 2)) + "},\"indices\":" + std::to_string(indices) + "}]}"));
    }
    std::string children, channels, samplers;
    std::vector<float> times, turns;
    // Nine keys half a second apart, from 0 to 4 s. h is half the angle, as a quaternion needs it,
    // written in the order x, y, z, w. At t = 0 it is (0, 0, 0, 1), no turn; at t = 4 h is a
    // quarter turn and the quaternion (0, 1, 0, 0), a half turn about y.
    for (int k = 0; k <= 8; ++k) {
        const float t = 0.5f * float(k), h = 0.5f * 3.1415926f * t / 4.0f;
        times.push_back(t);
        turns.insert(turns.end(), {0.0f, std::sin(h), 0.0f, std::cos(h)});
    }
    const int in = w.floats(times, 1), out = w.floats(turns, 4);
    // The scene is built from the leaves up: a node's number is known only once it is added, and
    // the hub's child list and the animation's channels both need it. All ten channels use sampler
    // 0, so the sheets turn alike.
    for (int m = 0; m < kMeshes; ++m) {
        const int node = w.node("{\"name\":\"sheet" + std::to_string(m) + "\",\"mesh\":" + std::to_string(meshes[std::size_t(m)]) +
                                ",\"translation\":[0," + std::to_string(m * 6) + ",0]}");
        children += (m ? "," : "") + std::to_string(node);
        // The std::string is needed: without it two character pointers would be added, which does
        // not compile.
        channels += (m ? "," : "") + std::string("{\"sampler\":0,\"target\":{\"node\":") + std::to_string(node) +
                    ",\"path\":\"rotation\"}}";
    }
    const int hub = w.node("{\"name\":\"hub\",\"children\":[" + children + "]}");
    // The camera and the light are the first of their kind, so the nodes below refer to both as
    // number 0.
    w.camera("{\"type\":\"perspective\",\"perspective\":{\"yfov\":1.0,\"znear\":1,\"zfar\":1000}}");
    const int cam = w.node("{\"name\":\"cam\",\"camera\":0,\"translation\":[0,30,90]}");
    w.light("{\"type\":\"point\",\"color\":[1,1,1],\"intensity\":1}");
    const int lamp = w.node("{\"name\":\"lamp\",\"translation\":[0,100,0],\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}");
    w.roots({w.node("{\"name\":\"root\",\"children\":[" + std::to_string(hub) + "," + std::to_string(cam) + "," +
                    std::to_string(lamp) + "]}")});
    w.animation("{\"channels\":[" + channels + "],\"samplers\":[{\"input\":" + std::to_string(in) + ",\"output\":" +
                std::to_string(out) + "}]}");
    // The vertex and key data end up in big.bin beside the JSON, whose size the import benchmark
    // reports.
    w.write(path.string(), false);
    return path;
}

bool runImport(const fs::path& out) {
    // The quotes keep paths with spaces whole for the shell. Calling sourceFile() here writes the
    // source first if it does not exist yet.
    const std::string command =
        "'" + toolPath().string() + "' import-scene '" + sourceFile().string() + "' '" + out.string() + "' >/dev/null 2>&1";
    // The tool's output is discarded, so its exit status is all that tells success from failure.
    return std::system(command.c_str()) == 0;
}

void BM_ImportScene100kTriangles(benchmark::State& state) {
    if (workFolder().empty() || !fs::exists(toolPath())) {
        state.SkipWithError("no kelm-assets beside the benchmark");
        return;
    }
    // Writes the source before the clock starts; the calls inside the loop then find it there.
    // What remains in an iteration is the shell, the start of the tool and the import itself.
    sourceFile();
    const fs::path out = workFolder() / "big.kelm";
    for (auto _ : state)
        if (!runImport(out)) {
            state.SkipWithError("import-scene failed");
            return;
        }
    state.counters["source MiB"] = double(fs::file_size(workFolder() / "big.bin")) / (1 << 20);
    state.counters["scene MiB"] = double(fs::file_size(out)) / (1 << 20);
}

// What both drawing benchmarks share. The context is the first member, so it is destroyed last,
// after the textures, the target and the scene. ok stays false when any step ends the constructor
// early.
struct Fixture {
    kelm::bench::BenchGlContext context{kWidth, kHeight};
    std::unique_ptr<kelm::TextureManager> textures;
    kelm::RenderTarget target;
    kelm::Scene scene;
    bool ok = false;

    Fixture() {
        const fs::path out = workFolder() / "drawn.kelm";
        // Without a context the import is not even started.
        if (!context.ok || !runImport(out)) return;
        textures = std::make_unique<kelm::TextureManager>();
        target.create({.width = kWidth, .height = kHeight, .filter = kelm::Filter::Nearest});
        kelm::initSceneShader();
        scene = kelm::readScene(out.string());
        kelm::uploadSceneObjects(scene.root(), *textures);
        const float ambient[3] = {0.2f, 0.2f, 0.2f}, fog[3] = {0, 0, 0};
        kelm::applySceneSettings(ambient, 1.0f, 1.0f, 0.0f, fog, 10000.0f, 1e6f);
        // Ten meshes alone are not enough: the scene must also hold at least one more object, such
        // as the hub above them. A scene that came back empty fails here as well.
        ok = scene.objectCount > kMeshes;
    }
    ~Fixture() {
        // Emptied by hand, because as a member it would otherwise outlive the shader released on
        // the next line.
        scene = kelm::Scene();
        kelm::releaseSceneShader();
    }
};

Fixture& fixture() {
    // Built by whichever drawing benchmark runs first and kept until the process ends, so the
    // import runs once for both and they draw the very same buffers. If it fails, both are
    // skipped.
    static Fixture f;
    return f;
}

void BM_DrawImportedScene100kTriangles(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no GL context (run under a display) or the import failed");
        return;
    }
    // Mid-animation: every key search and interpolation runs.
    kelm::bench::drawSceneFrames(state, f.target, f.scene, 1.5f);
}

// Every mesh's model-view matrix at time t, found once through the renderer's
// own walk, so the plain draw puts the same triangles in the same places.
void worldMatrices(kelm::SceneObject& o, float t, std::vector<std::pair<const kelm::SceneObject*, std::array<float, 16>>>& out) {
    // The push and pop around each object let children inherit its transform while its siblings
    // start from the parent's again. The caller must have the camera on the modelview stack
    // already, as the matrices read here include it.
    glPushMatrix();
    bool visible = true, drawSelf = true, morphing = false;
    kelm::animateObject(o, t, visible, drawSelf, morphing);
    // Objects without buffers, such as the hub, add no entry, but their transform still reaches
    // the children. The flags filled in above are not used.
    if (o.buffers) {
        std::array<float, 16> m;
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        out.push_back({&o, m});
    }
    for (kelm::SceneObject* c : o.children) worldMatrices(*c, t, out);
    glPopMatrix();
}

// The same buffers, program, camera, matrices and depth test, one call per
// mesh: no hierarchy walk, key search or passes.
void BM_PlainDrawOfTheImportedTriangles(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no GL context (run under a display) or the import failed");
        return;
    }
    f.target.bind();
    kelm::applySceneCamera(f.scene, 1.5f);
    // The loop overwrites the top matrix with glLoadMatrixf; this saved copy brings the camera's
    // matrix back afterwards.
    glPushMatrix();
    kelm::applySceneLights(f.scene, 1.5f, 1.0f, 1.0f);
    std::vector<std::pair<const kelm::SceneObject*, std::array<float, 16>>> meshes;
    worldMatrices(*f.scene.root(), 1.5f, meshes);
    kelm::sceneLightingProgram().bind();
    // A uniform belongs to the program and keeps its value while another is bound, so setting it
    // once before the loop is enough. The program has to be bound for the call.
    glUniform1f(kelm::sceneLightingProgram().uniformLocation("state_normalmap"), 1.0f);
    kelm::sceneLightingProgram().unbind();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        kelm::sceneLightingProgram().bind();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (const auto& [o, matrix] : meshes) {
            const kelm::ObjectBuffers& b = *o->buffers;
            // Replaces the whole matrix, so nothing carries over from one mesh to the next.
            glLoadMatrixf(matrix.data());
            glActiveTexture(GL_TEXTURE1);
            b.lightMap->bind();
            // Unit 0 is selected last and is therefore the active one when the loop ends.
            glActiveTexture(GL_TEXTURE0);
            b.colourTexture->bind();
            // A pointer call takes the array buffer bound at that moment, so each bind must come
            // directly before its pointer. The null pointer then means offset 0 in the buffer.
            glBindBuffer(GL_ARRAY_BUFFER, b.positions);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, b.normals);
            glNormalPointer(GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, b.texcoords);
            glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indices);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(o->indexCount()), GL_UNSIGNED_INT, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        kelm::sceneLightingProgram().unbind();
        glDisable(GL_DEPTH_TEST);
        glFinish();
    }
    glPopMatrix();
    f.target.unbind();
    // Shows whether the two draws are comparable: it should be 10, one call per mesh.
    state.counters["meshes"] = double(meshes.size());
}

}  // namespace

// Real time matters here, since the import runs in a child process whose work the benchmark's own
// CPU time does not include.
BENCHMARK(BM_ImportScene100kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_DrawImportedScene100kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainDrawOfTheImportedTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
