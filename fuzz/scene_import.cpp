// Feeds arbitrary bytes to the scene importer as a glTF document (or a glb
// file, when they begin like one), as import-scene reads a source: its own
// checks of the container and the document, Assimp's reader, the checks of
// every number, the building of the scene file. Nothing but the bytes is
// read. A refused source must say why and give nothing else; a taken one
// must give a scene file that reads back.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "scene/scene_file.h"
#include "tools/kelm-assets/import/import_scene.h"

// Assimp's readers and the image library leak on some of the damaged files they refuse; the
// project's own allocations are still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\nleak:libIL.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelm::assets::import;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(data, data + size);
    ImportDesc desc;
    desc.sourcePath = size >= 4 && std::memcmp(data, "glTF", 4) == 0 ? "fuzz.glb" : "fuzz.gltf";
    desc.textureFolder = "fuzz";
    desc.readNamedFiles = false;
    // Few keys a second, so that a long animation in a small file stays quick.
    desc.fps = 1.0;
    const ImportResult r = importScene(bytes, desc);
    if (!r.ok) {
        if (r.error.empty() || !r.scene.empty() || !r.textures.empty()) __builtin_trap();
        return 0;
    }
    kelm::SceneContent content;
    std::string problem;
    if (!kelm::parseScene(r.scene.data(), r.scene.size(), content, problem)) __builtin_trap();
    for (const OutputFile& f : r.textures)
        if (f.name.empty() || f.name.find('/') != std::string::npos || f.name[0] == '.') __builtin_trap();
    return 0;
}
