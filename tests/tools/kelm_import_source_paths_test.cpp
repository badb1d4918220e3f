// What an imported source may read: the files its own folder (and the folders
// below it) holds, and the --textures folder, by the path rule. Each row names
// a texture as a 3D package might, and the bytes that end up in the output
// folder say which file was read; files outside that hold other bytes must
// never show up there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/import_scene_run.h"
#include "tools/kelm-assets/import/gltf_writer.h"

namespace fs = std::filesystem;
using kelm::assets::GltfWriter;
using namespace kelm::test::import_scene;

namespace {

std::string str(int i) { return std::to_string(i); }

void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A JSON string's inside for text (backslashes and quotes escaped).
std::string jsonText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// One triangle per texture reference, each with a white material of its own.
std::string triangleScene(GltfWriter& w, const std::vector<std::string>& references) {
    std::vector<int> nodes;
    for (std::size_t i = 0; i < references.size(); ++i) {
        const int tex = w.texture(jsonText(references[i]));
        const int material = w.material("{\"name\":\"m" + str(int(i)) + "\",\"pbrMetallicRoughness\":{\"baseColorTexture\":"
                                        "{\"index\":" + str(tex) + "}}}");
        const int p = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3), uv = w.floats({0, 0, 1, 0, 0, 1}, 2);
        const int mesh = w.mesh("{\"primitives\":[{\"attributes\":{\"POSITION\":" + str(p) + ",\"TEXCOORD_0\":" +
                                str(uv) + "},\"indices\":" + str(w.indices({0, 1, 2})) + ",\"material\":" +
                                str(material) + "}]}");
        nodes.push_back(w.node("{\"name\":\"n" + str(int(i)) + "\",\"mesh\":" + str(mesh) + "}"));
    }
    w.roots(nodes);
    return w.document();
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        names.insert(e.path().lexically_relative(folder).string());
    return names;
}

class ImportSourcePaths : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kAssets)) GTEST_SKIP() << "not built yet: " << kAssets;
        root_ = fs::current_path();
        // Inside the source's folder and below it.
        put("src/textures/below.png", "below the source");
        put("src/beside.png", "beside the source");
        put("src/sub/back.png", "in a folder named with a backslash");
        put("src/drive.png", "named by a drive path");
        put("src/my tex.png", "named with a percent escape");
        // Outside: what a hostile file would like to copy out.
        put("outside/secret.png", "a secret outside");
        put("outside/beside.png", "outside, under the name of one beside the source");
        put("outside/link-target.png", "reached through a link");
        fs::create_symlink(root_ / "outside/link-target.png", "src/link.png");
        // The --textures folder.
        put("extra/only-extra.png", "only in the textures folder");
    }

    fs::path root_;
    kelm::test::ScopedWorkDir dir_;
};

TEST_F(ImportSourcePaths, TexturesAreReadOnlyFromTheSourcesFolderAndTheTexturesFolder) {
    const std::string abs = root_.string();
    const struct Row {
        std::string reference;
        std::string bytes;              // the file that must be read; empty: left out
        std::string bytesWithTextures;  // the same with --textures extra
    } rows[] = {
        {"textures/below.png", "below the source", "below the source"},
        {"../outside/secret.png", "", ""},
        {abs + "/outside/secret.png", "", ""},
        {"../../../../../../.." + abs + "/outside/secret.png", "", ""},
        {abs + "/outside/beside.png", "beside the source", "beside the source"},
        {"../outside/beside.png", "beside the source", "beside the source"},
        {"file://" + abs + "/outside/beside.png", "beside the source", "beside the source"},
        {"file:textures/below.png", "below the source", "below the source"},
        {"sub\\back.png", "in a folder named with a backslash", "in a folder named with a backslash"},
        {"C:\\Users\\artist\\maps\\drive.png", "named by a drive path", "named by a drive path"},
        {"my%20tex.png", "named with a percent escape", "named with a percent escape"},
        {"only-extra.png", "", "only in the textures folder"},
        {"/home/artist/maps/only-extra.png", "", "only in the textures folder"},
        {"link.png", "", ""},
        {"not-there.png", "", ""},
    };
    std::vector<std::string> references;
    for (const Row& row : rows) references.push_back(row.reference);
    GltfWriter w;
    std::ofstream("src/model.gltf") << triangleScene(w, references);
    for (const bool withTextures : {false, true}) {
        SCOPED_TRACE(withTextures ? "with --textures" : "without --textures");
        fs::remove_all("out");
        fs::create_directories("out");
        Outcome r;
        const kelm::Scene s = import("src/model.gltf", "out/model.kelm", r, withTextures ? " --textures extra" : "");
        ASSERT_EQ(s.materialCount, std::size(rows)) << r.err;
        std::set<std::string> expected = {"model.kelm", "model"};
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            const Row& row = rows[i];
            const std::string& want = withTextures ? row.bytesWithTextures : row.bytes;
            SCOPED_TRACE(row.reference);
            const kelm::SceneMaterial* m = material(s, "m" + str(int(i)));
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->texture.rfind("model/", 0), 0u) << m->texture;
            const std::string written = readFile("out/" + m->texture);
            expected.insert(m->texture);
            if (!want.empty()) {
                EXPECT_EQ(written, want);
            } else {
                // Left out: the material's plain colour instead, and said.
                EXPECT_EQ(m->texture, "model/m" + str(int(i)) + ".png");
                EXPECT_EQ(written.substr(1, 3), "PNG");
                EXPECT_NE(r.err.find("\"" + row.reference + "\""), std::string::npos) << r.err;
            }
        }
        // Nothing but the scene and its textures, and none of the files outside.
        EXPECT_EQ(filesIn("out"), expected);
        for (const std::string& name : filesIn("out/model")) {
            const std::string bytes = readFile("out/model/" + name);
            EXPECT_EQ(bytes.find("outside"), std::string::npos) << name;
            EXPECT_EQ(bytes.find("link"), std::string::npos) << name;
        }
    }
}

// A glTF file's buffer follows the same rule: one outside the folder is not
// read (the import fails and writes nothing); one of the same name beside the
// source is taken instead.
TEST_F(ImportSourcePaths, BuffersAreReadOnlyFromTheSourcesFolder) {
    GltfWriter w;
    const int p = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    const int mesh = w.mesh("{\"primitives\":[{\"attributes\":{\"POSITION\":" + str(p) + "},\"indices\":" +
                            str(w.indices({0, 1, 2})) + "}]}");
    w.roots({w.node("{\"name\":\"tri\",\"mesh\":" + str(mesh) + "}")});
    const std::string buffer(w.buffer().begin(), w.buffer().end());
    put("outside/far.bin", buffer);
    const std::string abs = root_.string();
    const struct Row {
        std::string uri;
        bool besideToo;  // a copy of the buffer lies beside the source
        bool imports;
    } rows[] = {
        {"../outside/far.bin", false, false},
        {abs + "/outside/far.bin", false, false},
        {"file://" + abs + "/outside/far.bin", false, false},
        {"../outside/far.bin", true, true},
        {abs + "/outside/far.bin", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.uri + (row.besideToo ? " (a copy beside)" : ""));
        fs::remove_all("out");
        fs::create_directories("out");
        fs::remove("src/far.bin");
        if (row.besideToo) put("src/far.bin", buffer);
        std::ofstream("src/model.gltf") << w.document(row.uri);
        const Outcome r = run("import-scene src/model.gltf out/model.kelm");
        EXPECT_EQ(r.exitCode, row.imports ? 0 : 1) << r.err;
        if (row.imports) {
            EXPECT_TRUE(fs::is_regular_file("out/model.kelm"));
            EXPECT_NE(r.err.find("files by name: 1 "), std::string::npos) << r.err;
        } else {
            EXPECT_TRUE(fs::is_empty("out"));
            EXPECT_EQ(r.err.rfind("kelm-assets: cannot import src/model.gltf: ", 0), 0u) << r.err;
        }
    }
}

// The importer writes the scene file and its texture folder, nothing else:
// a texture folder that is a link somewhere else is refused, and nothing is
// written there or beside it.
TEST_F(ImportSourcePaths, ATextureFolderThatIsALinkIsRefused) {
    GltfWriter w;
    std::ofstream("src/model.gltf") << triangleScene(w, {"textures/below.png"});
    fs::create_directories("out");
    fs::create_directories("elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", "out/model");
    const Outcome r = run("import-scene src/model.gltf out/model.kelm");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "kelm-assets: cannot write the textures into out/model: it is a link\n");
    EXPECT_TRUE(fs::is_empty("elsewhere"));
    EXPECT_EQ(filesIn("out"), (std::set<std::string>{"model"}));
}

}  // namespace
