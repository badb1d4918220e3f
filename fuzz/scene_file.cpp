// Reads arbitrary bytes as a scene file: the reader must reject damage cleanly,
// never touch memory outside its buffers, allocate without bound or hang, and a
// scene it takes must animate and walk without trouble.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "scene/scene_animation.h"
#include "scene/scene_file.h"
#include "scene/scene_walk.h"

namespace {

// Animates an object as drawing does, blending its vertex frames while a morph
// is in progress; whether its children are shown.
bool pose(kelm::SceneObject& o, float t) {
    const kelm::ObjectPose pose = kelm::objectPoseAt(o, t);
    if (pose.morphing && pose.morphInProgress && o.vertexCount != 0) {
        std::vector<float> p(std::size_t(o.vertexCount) * 3), n(p.size()), uv(std::size_t(o.vertexCount) * 2);
        kelm::blendVertexFrames(o, pose, p.data(), n.data(), uv.data());
    }
    return pose.visible;
}

// How many objects lie under the root, by plain reachability.
std::size_t reachable(const kelm::Scene& scene) {
    std::vector<bool> seen(scene.objectCount, false);
    std::vector<const kelm::SceneObject*> open{scene.root()};
    seen[0] = true;
    std::size_t n = 0;
    while (!open.empty()) {
        const kelm::SceneObject* o = open.back();
        open.pop_back();
        ++n;
        for (const kelm::SceneObject* c : o->children)
            if (!seen[std::size_t(c - scene.objects)]) {
                seen[std::size_t(c - scene.objects)] = true;
                open.push_back(c);
            }
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelm::SceneContent content;
    content.objects.resize(1);
    content.objects[0].name = "already there";
    std::string problem;
    if (!kelm::parseScene(data, size, content, problem)) {
        if (content.objects.size() != 1 || content.objects[0].name != "already there" || problem.empty())
            __builtin_trap();  // a rejected file must leave the content as it was, and say why
        return 0;
    }
    kelm::Scene scene = kelm::linkScene(std::move(content));
    std::vector<kelm::SceneWalkLevel> stack;
    for (float t : {-1.0f, 0.0f, 0.3f, 2.5f, 1e9f}) {
        if (scene.cameraKeyCount) kelm::sceneCameraAt(scene, t);
        for (int l = 0; l < 2; ++l)
            if (scene.lightKeyCount[l]) kelm::sceneLightAt(scene.lightKeys[l], scene.lightKeyCount[l], t);
        // Fewer steps than drawing takes, so that each input stays quick.
        if (scene.root())
            kelm::walkSceneObjects(
                *scene.root(), stack, 100000, [t](kelm::SceneObject& o) { return pose(o, t); },
                [](kelm::SceneObject&) {});
    }
    // Uploading meets every object under the root, each once.
    if (scene.root()) {
        std::unordered_set<const kelm::SceneObject*> met;
        kelm::forEachSceneObjectOnce(*scene.root(), [&](kelm::SceneObject& o) {
            if (!met.insert(&o).second) __builtin_trap();
        });
        if (met.size() != reachable(scene)) __builtin_trap();
        for (std::uint32_t i = 0; i < scene.objectCount; ++i)
            if (scene.objects[i].onPath) __builtin_trap();  // every walk leaves its marks cleared
    }
    // The encoder writes back what was read.
    const std::vector<std::uint8_t> again = kelm::encodeScene(*scene.content);
    kelm::SceneContent back;
    if (!kelm::parseScene(again.data(), again.size(), back, problem)) __builtin_trap();
    return 0;
}
