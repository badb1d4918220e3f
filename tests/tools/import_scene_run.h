#pragma once
// Running the real kelm-assets import-scene from a test, and reading what it
// wrote back as the demo does: the scene file, its objects and materials,
// the pictures beside it.
#include <IL/il.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scene/scene_file.h"
#include "tests/support/work_dir.h"

namespace kelm::test::import_scene {

namespace fs = std::filesystem;

inline const std::string kAssets = binaryPath("bin/kelm-assets");

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

inline Outcome run(const std::string& args) {
    Outcome r;
    const std::string command = kAssets + " " + args + " 2>stderr.txt";
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e("stderr.txt");
    std::ostringstream s;
    s << e.rdbuf();
    r.err = s.str();
    fs::remove("stderr.txt");
    return r;
}

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Imports path into out and reads the scene file back as the demo does.
inline kelm::Scene import(const std::string& path, const std::string& out, Outcome& r, const std::string& extra = "") {
    r = run("import-scene " + path + " " + out + extra);
    const std::string bytes = readFile(out);
    kelm::SceneContent content;
    std::string problem;
    if (r.exitCode != 0 ||
        !kelm::parseScene(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), content, problem)) {
        ADD_FAILURE() << "import of " << path << " failed: " << r.err << problem;
        return {};
    }
    return kelm::linkScene(std::move(content));
}

inline const kelm::SceneObject* object(const kelm::Scene& s, const std::string& name) {
    for (std::uint32_t i = 0; i < s.objectCount; ++i)
        if (s.objects[i].name == name) return &s.objects[i];
    return nullptr;
}

inline const kelm::SceneMaterial* material(const kelm::Scene& s, const std::string& name) {
    for (std::uint32_t i = 0; i < s.materialCount; ++i)
        if (s.materials[i].name == name) return &s.materials[i];
    return nullptr;
}

// A picture as RGBA, top row first; empty when it cannot be decoded.
inline std::vector<std::uint8_t> decodeRgba(const std::string& path, int& width, int& height) {
    ilInit();
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    std::vector<std::uint8_t> px;
    if (ilLoadImage(path.c_str())) {
        width = ilGetInteger(IL_IMAGE_WIDTH);
        height = ilGetInteger(IL_IMAGE_HEIGHT);
        px.resize(std::size_t(width) * std::size_t(height) * 4);
        ilCopyPixels(0, 0, 0, ILuint(width), ILuint(height), 1, IL_RGBA, IL_UNSIGNED_BYTE, px.data());
    }
    ilDeleteImages(1, &id);
    return px;
}

}  // namespace kelm::test::import_scene
