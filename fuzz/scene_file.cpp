// Reads arbitrary bytes as a scene file: the reader must reject damage cleanly,
// never touch memory outside its buffers, allocate without bound or hang, and a
// scene it takes must animate and walk without trouble.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene_animation.h"
#include "scene/scene_file.h"

namespace {

// Depth-first over the hierarchy as drawing goes, never into an object twice on one path.
std::size_t walk(kelm::SceneObject& o, float t, std::size_t& budget) {
    if (o.onPath || budget == 0) return 0;
    --budget;
    o.onPath = true;
    const kelm::ObjectPose pose = kelm::objectPoseAt(o, t);
    if (pose.morphing && pose.morphInProgress && o.vertexCount != 0) {
        std::vector<float> p(std::size_t(o.vertexCount) * 3), n(p.size()), uv(std::size_t(o.vertexCount) * 2);
        kelm::blendVertexFrames(o, pose, p.data(), n.data(), uv.data());
    }
    std::size_t seen = 1;
    for (kelm::SceneObject* child : o.children) seen += walk(*child, t, budget);
    o.onPath = false;
    return seen;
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
    for (float t : {-1.0f, 0.0f, 0.3f, 2.5f, 1e9f}) {
        if (scene.cameraKeyCount) kelm::sceneCameraAt(scene, t);
        for (int l = 0; l < 2; ++l)
            if (scene.lightKeyCount[l]) kelm::sceneLightAt(scene.lightKeys[l], scene.lightKeyCount[l], t);
        std::size_t budget = 100000;
        if (scene.root()) walk(*scene.root(), t, budget);
    }
    // The encoder writes back what was read.
    const std::vector<std::uint8_t> again = kelm::encodeScene(*scene.content);
    kelm::SceneContent back;
    if (!kelm::parseScene(again.data(), again.size(), back, problem)) __builtin_trap();
    return 0;
}
