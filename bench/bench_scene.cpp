// A static scene of 200 000 triangles through drawScene (camera, lights, both
// passes, the hierarchy), against one plain indexed draw of the same buffers
// with the same program: what the renderer's bookkeeping costs per frame.
// Then scenes whose objects share names: loading and drawing 13 objects that
// are all children of each other (a hostile file: its paths never end, so
// drawing stops at the walk's steps), and 40 objects under each of 40 objects
// of one name (1641 objects drawn per pass).
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_gl_context.h"
#include "bench/bench_scene_frames.h"
#include "render/render_target.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "scene/object_buffers.h"
#include "scene/scene_animation_gl.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"

namespace {

// The content functions build scenes in memory, and one shared fixture links them, uploads them
// and keeps them with the context, target and shader they need. The drawing benchmarks borrow
// those scenes and time frames at time 0, each ended by glFinish. The plain draw takes the
// terrain's buffers from the same linked scene, so its figure can be set against the drawScene
// one. The load benchmark instead links and uploads a new scene in each iteration, using only the
// fixture's context, shader and textures.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kColumns = 400;
constexpr int kRows = 250;  // 400 x 250 quads: 200 000 triangles

// Puts the root at index 0 and the terrain at index 1; the fixture and both 200 000-triangle
// benchmarks reach the terrain as objects[1], so this order must hold.
kelm::SceneContent bigScene() {
    kelm::SceneContent c;
    kelm::SceneObject root;
    root.name = "root";
    c.objects.push_back(root);
    kelm::SceneObject o;
    o.name = "terrain";
    o.parent = "root";
    o.materialName = "ground";
    o.frameNumbers = {0.0f};
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kColumns; ++i) {
            // Maps the grid onto a square from -100 to 100 in x and z: column 100 of 400 gives
            // 0.25 * 200 - 100 = -50.
            const float x = float(i) / kColumns * 200.0f - 100.0f, z = float(j) / kRows * 200.0f - 100.0f;
            o.positions.insert(o.positions.end(), {x, 0.0f, z});
            o.normals.insert(o.normals.end(), {0.0f, 1.0f, 0.0f});
            o.texcoords.insert(o.texcoords.end(), {float(i) / kColumns, float(j) / kRows});
        }
    o.vertexCount = static_cast<std::uint32_t>(o.positions.size() / 3);
    for (std::uint32_t j = 0; j < kRows; ++j)
        for (std::uint32_t i = 0; i < kColumns; ++i) {
            // A row has 401 vertices, so b lies one row after a. The first quad gives 0, 401, 402
            // and 0, 402, 1, both counter-clockwise from above to agree with the upward normals.
            const std::uint32_t a = j * (kColumns + 1) + i, b = a + kColumns + 1;
            o.indices.insert(o.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    c.objects.push_back(o);
    kelm::SceneMaterial m;
    m.name = "ground";
    c.materials.push_back(m);
    kelm::CameraKey cam;
    cam.position[1] = 120.0f;
    cam.position[2] = 150.0f;
    // The direction is the position negated in y and z, so the camera at (0, 120, 150) looks at
    // the origin. With 90 degrees across, a 16:9 picture needs about 58.7 degrees of height, close
    // to the 58 given.
    cam.direction[1] = -120.0f;
    cam.direction[2] = -150.0f;
    cam.horizontalFov = 90.0f;
    cam.verticalFov = 58.0f;
    c.cameraKeys.push_back(cam);
    kelm::LightKey light;
    light.position[1] = 200.0f;
    // Both light lists get a key, at the same place above the middle of the terrain.
    c.lightKeys[0].push_back(light);
    c.lightKeys[1].push_back(light);
    return c;
}

// A small triangle per object, on the plane that the camera of bigScene sees.
kelm::SceneObject triangle(const char* name, const char* parent) {
    kelm::SceneObject o;
    o.name = name;
    o.parent = parent;
    o.materialName = "ground";
    o.frameNumbers = {0.0f};
    o.vertexCount = 3;
    o.positions = {-1, 0, 0, 1, 0, 0, 0, 0, -1};
    o.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    o.texcoords = {0, 0, 1, 0, 0, 1};
    o.indices = {0, 1, 2};
    return o;
}

// Scenes that share bigScene's material, camera and lights.
kelm::SceneContent sharedNameScene(bool cyclic) {
    kelm::SceneContent c = bigScene();
    // bigScene is called for its material, camera and lights; its root and terrain are dropped
    // here.
    c.objects.clear();
    if (cyclic) {
        // Parents are given by name, so every A names all thirteen as its parent, itself among
        // them.
        for (int i = 0; i < 13; ++i) c.objects.push_back(triangle("A", "A"));
        return c;
    }
    c.objects.push_back(triangle("root", ""));
    for (int i = 0; i < 40; ++i) {
        c.objects.push_back(triangle("G", "root"));
        // One key moves each G along x, from -80 for the first to 76 for the last.
        c.objects.back().keys = {kelm::ObjectKey()};
        c.objects.back().keys[0].translation[0] = float(i) * 4.0f - 80.0f;
    }
    for (int j = 0; j < 40; ++j) {
        // Each H names G as its parent and so hangs under all forty of them. The 81 stored objects
        // are drawn as 1 + 40 + 40 * 40 = 1641.
        c.objects.push_back(triangle("H", "G"));
        c.objects.back().keys = {kelm::ObjectKey()};
        c.objects.back().keys[0].translation[2] = float(j) * 4.0f - 80.0f;
    }
    return c;
}

// Owns all that the benchmarks share. The context is declared first so that it is destroyed last,
// after the target and textures that belong to it. The textures are held by pointer because they
// are to be made only once a context is known to exist.
struct Fixture {
    kelm::bench::BenchGlContext context{kWidth, kHeight};
    std::unique_ptr<kelm::TextureManager> textures;
    kelm::RenderTarget target;
    kelm::Scene scene;
    kelm::Scene cyclic;
    kelm::Scene grid;
    bool ok = false;

    Fixture() {
        if (!context.ok) return;
        textures = std::make_unique<kelm::TextureManager>();
        target.create({.width = kWidth, .height = kHeight, .filter = kelm::Filter::Nearest});
        kelm::initSceneShader();
        scene = kelm::linkScene(bigScene());
        kelm::uploadSceneObjects(scene.root(), *textures);
        cyclic = kelm::linkScene(sharedNameScene(true));
        kelm::uploadSceneObjects(cyclic.root(), *textures);
        grid = kelm::linkScene(sharedNameScene(false));
        kelm::uploadSceneObjects(grid.root(), *textures);
        const float ambient[3] = {0.2f, 0.2f, 0.2f}, fog[3] = {0, 0, 0};
        kelm::applySceneSettings(ambient, 1.0f, 1.0f, 0.0f, fog, 10000.0f, 1e6f);
        // Without buffers on the terrain the plain draw would have nothing to dereference, so this
        // is what ok stands for.
        ok = scene.objects[1].buffers != nullptr;
    }
    ~Fixture() {
        // The scenes are emptied in the body, ahead of the shader's release and while the context
        // is still current.
        scene = kelm::Scene();
        cyclic = kelm::Scene();
        grid = kelm::Scene();
        kelm::releaseSceneShader();
    }
};

// Built once on first use and kept until exit, since the library may call a benchmark function
// several times to settle its iteration count.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_DrawScene200kTriangles(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    kelm::bench::drawSceneFrames(state, f.target, f.scene, 0.0f);
    state.counters["triangles"] = double(f.scene.objects[1].indexCount() / 3);
}

// The same buffers, program, camera and depth test, drawn with one call.
void BM_PlainIndexedDraw200kTriangles(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    const kelm::SceneObject& o = f.scene.objects[1];
    const kelm::ObjectBuffers& b = *o.buffers;
    f.target.bind();
    // Camera and lights are set once, as nothing in the loop below changes them.
    kelm::applySceneCamera(f.scene, 0.0f);
    kelm::applySceneLights(f.scene, 0.0f, 1.0f, 1.0f);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        kelm::sceneLightingProgram().bind();
        glActiveTexture(GL_TEXTURE0);
        b.colourTexture->bind();
        glActiveTexture(GL_TEXTURE1);
        b.lightMap->bind();
        // Leaves unit 0 active, so later binds that assume it do not land on the light map's unit.
        glActiveTexture(GL_TEXTURE0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, b.positions);
        // With a buffer bound, the null pointer means offset 0 in it. Each pointer call records
        // the buffer bound at that moment, so every bind must come right before its own call.
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, b.normals);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, b.texcoords);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indices);
        // The grid has 401 * 251 = 100 651 vertices, more than 16-bit indices can reach.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(o.indexCount()), GL_UNSIGNED_INT, nullptr);
        // Unbound again so that later pointer and draw calls with client memory are not taken as
        // offsets into these buffers.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        kelm::sceneLightingProgram().unbind();
        glDisable(GL_DEPTH_TEST);
        glFinish();
    }
    f.target.unbind();
}

// Reading's second half: links and the upload of every object, each once.
void BM_LoadAllChildrenOfEachOther(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    for (auto _ : state) {
        kelm::Scene s = kelm::linkScene(sharedNameScene(true));
        kelm::uploadSceneObjects(s.root(), *f.textures);
        // Deleting the buffers is kept out of the figure: four for each of 13 objects, 52 per
        // iteration, which would otherwise pile up in the shared context. Timing resumes before s
        // goes out of scope, so its destruction is counted.
        state.PauseTiming();
        for (std::uint32_t i = 0; i < s.objectCount; ++i) {
            const kelm::ObjectBuffers& b = *s.objects[i].buffers;
            const GLuint names[4] = {b.positions, b.normals, b.texcoords, b.indices};
            glDeleteBuffers(4, names);
        }
        state.ResumeTiming();
    }
}

// The scene must be one of the fixture's own, as its buffers exist in that context. If setup
// failed, the caller passes an empty scene and the check below returns before it is used.
void drawFrames(benchmark::State& state, const kelm::Scene& scene) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no GL context (run under a display)");
        return;
    }
    kelm::bench::drawSceneFrames(state, f.target, scene, 0.0f);
}

void BM_DrawAllChildrenOfEachOther(benchmark::State& state) { drawFrames(state, fixture().cyclic); }
void BM_DrawSharedNames40x40(benchmark::State& state) { drawFrames(state, fixture().grid); }

}  // namespace

BENCHMARK(BM_LoadAllChildrenOfEachOther)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawAllChildrenOfEachOther)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawSharedNames40x40)->Unit(benchmark::kMillisecond)->UseRealTime();
// The two draws that are compared run for at least two seconds each, which averages their figures
// over more frames.
BENCHMARK(BM_DrawScene200kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainIndexedDraw200kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
