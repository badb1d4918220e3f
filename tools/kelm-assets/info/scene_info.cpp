// kelm-assets scene-info FILE: what a scene file holds, read as the demo reads
// it: the counts, the object tree from the drawing root, the materials and the
// frame ranges of every track.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "scene/scene_file.h"
#include "scene/scene_walk.h"
#include "tools/kelm-assets/data_pack/scenes.h"

namespace kelm::assets {

namespace {

// Prints a scene file's contents as text for its author. The scene is loaded with stderr muted,
// and a complaint picked out of the debug output decides whether to stop with exit code 1. After
// the counts and tracks, the object graph is walked twice: once path by path to print the tree,
// where a shared object appears again under each parent, and once object by object to count what
// the root cannot reach. The printed walk borrows the onPath mark in the scene's objects, which
// must be clear before it starts and is cleared again as it leaves them.
std::string range(float first, float last) {
    char text[96];
    std::snprintf(text, sizeof text, "frames %g..%g (%.2f..%.2f s)", first, last, first / kSceneFramesPerSecond,
                  last / kSceneFramesPerSecond);
    return text;
}

// Camera and light tracks are shown as one key per frame from 0, so 101 keys give frames 0..100.
// Zero is handled first because keys - 1 would wrap round in unsigned arithmetic.
std::string trackRange(std::uint32_t keys) {
    return keys == 0 ? "none" : std::to_string(keys) + " keys, " + range(0.0f, float(keys - 1));
}

// Deep trees keep a readable width: past a few levels the depth is written out.
std::string indented(const std::string& name, std::size_t depth) {
    constexpr std::size_t kIndentedLevels = 32;
    // The root, at depth 0, gets 2 spaces and depth 32 gets 66; from depth 33 on the indent stays
    // at 66 and the number is written instead.
    std::string line(std::min(depth, kIndentedLevels) * 2 + 2, ' ');
    if (depth > kIndentedLevels) line += "[depth " + std::to_string(depth) + "] ";
    return line + "\"" + name + "\"";
}

std::string describeObject(const SceneObject& o, std::size_t depth) {
    std::string line = indented(o.name, depth);
    if (o.vertexCount != 0)
        line += ", " + std::to_string(o.vertexCount) + " vertices x " + std::to_string(o.frameCount()) +
                " frames, " + std::to_string(o.indexCount() / 3) + " triangles";
    if (o.hasGeometry()) line += o.material ? ", material \"" + o.material->name + "\"" : ", no material";
    // Object keys carry their own frame numbers, so the range comes from the first and last key.
    // The check also keeps front and back off an empty list.
    if (!o.keys.empty()) {
        int hidden = 0;
        for (const ObjectKey& k : o.keys) hidden += k.visible == 0;
        line += ", " + std::to_string(o.keys.size()) + " keys " + range(o.keys.front().frame, o.keys.back().frame);
        if (hidden) line += ", " + std::to_string(hidden) + " hiding";
    }
    if (o.frameCount() > 1) line += ", vertex frames " + range(o.frameNumbers.front(), o.frameNumbers.back());
    return line;
}

// The tree as drawing walks it, with its own stack: a chain of objects may be
// far deeper than the call stack allows. Returns false when lines ran out.
bool printTree(SceneObject& root, std::size_t linesLeft) {
    std::vector<SceneWalkLevel> stack;
    const auto enter = [&](SceneObject& o) {
        std::printf("%s\n", describeObject(o, stack.size()).c_str());
        // The mark means that the object is on the stack now, not that it was seen before. An
        // object shared by two parents is therefore printed under both, while one met below itself
        // is caught as a cycle.
        o.onPath = true;
        stack.push_back({&o, 0});
    };
    --linesLeft;
    enter(root);
    while (!stack.empty()) {
        // This reference points into the vector and dangles once enter pushes a level, so it is
        // taken afresh on each pass and next is advanced before the push.
        SceneWalkLevel& level = stack.back();
        if (level.next == level.object->children.size()) {
            level.object->onPath = false;
            stack.pop_back();
            continue;
        }
        SceneObject& child = *level.object->children[level.next++];
        // Testing only when another child is waiting means that false is returned just when
        // something was really left out. The open levels are unmarked first, as the normal way out
        // would have done.
        if (linesLeft == 0) {
            for (const SceneWalkLevel& open : stack) open.object->onPath = false;
            return false;
        }
        --linesLeft;
        if (child.onPath) {
            std::printf("%s (its own ancestor: parent names form a cycle)\n", indented(child.name, stack.size()).c_str());
            continue;
        }
        enter(child);
    }
    return true;
}

// readScene says what went wrong through the debug output, amid the data
// access lines; only its verdict is wanted here.
std::string readQuietly(const std::string& path, Scene& scene) {
    std::string heard;
    setDebugOutputListener([&](const char* text) { heard += text; });
    // Descriptor 2 is swapped for the whole process. Flushing before the swap lets earlier text
    // reach the real stderr, and flushing before the swap back sends the buffered chatter to
    // /dev/null.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) ::dup2(null, 2);
    scene = readScene(path);
    std::fflush(stderr);
    if (saved >= 0) {
        ::dup2(saved, 2);
        ::close(saved);
    }
    if (null >= 0) ::close(null);
    // The listener holds a reference to the local heard, so it must be gone before this function
    // returns.
    setDebugOutputListener(nullptr);
    // The verdict is recognised by this wording alone: the text from the marker to the end of its
    // line is the problem, and no marker means success. The prefix must stay in step with the
    // message readScene sends.
    const std::string marker = "Scene file ";
    const std::size_t at = heard.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t end = heard.find('\n', at);
    return heard.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

int sceneInfoMain(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelm-assets scene-info FILE\n");
        return 1;
    }
    const std::string path = argv[2];
    Scene scene;
    const std::string problem = readQuietly(path, scene);
    if (!problem.empty()) {
        std::fprintf(stderr, "kelm-assets: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s: %u objects, %u materials, %u camera keys, %u + %u light keys\n", path.c_str(), scene.objectCount,
                scene.materialCount, scene.cameraKeyCount, scene.lightKeyCount[0], scene.lightKeyCount[1]);
    std::printf("camera: %s\n", trackRange(scene.cameraKeyCount).c_str());
    std::printf("light 0: %s\nlight 1: %s\n", trackRange(scene.lightKeyCount[0]).c_str(),
                trackRange(scene.lightKeyCount[1]).c_str());

    std::printf("objects (from the drawing root, object 0):\n");
    // Sharing can multiply the paths far beyond the number of objects, so the lines are capped: 10
    // objects allow 1064. The budget is never 0, which printTree needs because it spends a line on
    // the root unasked.
    if (SceneObject* root = scene.root(); root && !printTree(*root, std::size_t(4) * scene.objectCount + 1024))
        std::printf("  ... (more paths than shown; names shared by many objects)\n");
    std::uint32_t reached = 0;
    // Objects outside the root's tree are never drawn; count them for the author.
    std::vector<bool> seen(scene.objectCount, false);
    std::vector<std::uint32_t> stack;
    if (scene.objectCount) {
        seen[0] = true;
        stack.push_back(0);
    }
    while (!stack.empty()) {
        const SceneObject& o = scene.objects[stack.back()];
        stack.pop_back();
        ++reached;
        for (SceneObject* c : o.children) {
            // Children point into the scene.objects array, so the pointer difference is the
            // object's index.
            const std::uint32_t i = static_cast<std::uint32_t>(c - scene.objects);
            if (!seen[i]) {
                // Marking on push rather than on pop puts each object on the stack at most once,
                // so cycles and shared children end the walk and reached counts distinct objects.
                seen[i] = true;
                stack.push_back(i);
            }
        }
    }
    if (reached < scene.objectCount)
        std::printf("%u objects are not under the root and are never drawn\n", scene.objectCount - reached);

    std::printf("materials:\n");
    for (std::uint32_t i = 0; i < scene.materialCount; ++i) {
        const SceneMaterial& m = scene.materials[i];
        std::printf("  \"%s\": texture \"%s\", diffuse %g %g %g, specular %g %g %g, transparency %g, roughness %g, "
                    "clamp u %d v %d\n",
                    m.name.c_str(), m.texture.c_str(), m.diffuse[0], m.diffuse[1], m.diffuse[2], m.specular[0],
                    m.specular[1], m.specular[2], m.transparency, m.roughness, m.clampU, m.clampV);
    }
    return 0;
}

}  // namespace kelm::assets
