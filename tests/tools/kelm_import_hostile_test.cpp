// Damaged and hostile sources: numbers that are not finite, containers whose
// lengths lie, hierarchies too deep or not trees, formats the library cannot
// read, and a reader that crashes. Each is refused with status 1, one line
// that says why (naming the mesh or node where there is one), and nothing
// written; none of them takes the importer down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include "tests/tools/import_scene_run.h"
#include "tools/kelm-assets/import/gltf_writer.h"
#include "tools/kelm-assets/import/isolated_import.h"

namespace fs = std::filesystem;
using kelm::assets::GltfWriter;
using namespace kelm::test::import_scene;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::string str(std::size_t i) { return std::to_string(i); }

// A refusal: status 1, one line on standard error that starts with said and
// holds each of also, and an output folder still empty.
void expectRefused(const std::string& source, const std::string& said, const std::vector<std::string>& also = {}) {
    fs::remove_all("out");
    fs::create_directories("out");
    const Outcome r = run("import-scene " + source + " out/scene.kelm");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.rfind("kelm-assets: cannot import " + source + ": " + said, 0), 0u) << r.err;
    for (const std::string& a : also) EXPECT_NE(r.err.find(a), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(fs::is_empty("out"));
}

// A triangle under node "n", mesh "m", with a one-second translation track;
// one float of the binary buffer can be set to anything afterwards, as a
// damaged file would hold it (the writer's JSON could not carry it).
struct AnimatedTriangle {
    GltfWriter w;
    std::size_t positions = 0, normals = 0, texcoords = 0, times = 0, values = 0;  // byte offsets in the buffer
    std::string nodeExtra;                                                       // more of node n's JSON

    std::string document() {
        positions = w.buffer().size();
        const int p = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
        normals = w.buffer().size();
        const int n = w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
        texcoords = w.buffer().size();
        const int uv = w.floats({0, 0, 1, 0, 0, 1}, 2);
        const int mesh = w.mesh("{\"name\":\"m\",\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) +
                                ",\"NORMAL\":" + std::to_string(n) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
                                "},\"indices\":" + std::to_string(w.indices({0, 1, 2})) + "}]}");
        const int node = w.node("{\"name\":\"n\",\"mesh\":" + std::to_string(mesh) + nodeExtra + "}");
        w.roots({node});
        times = w.buffer().size();
        const int input = w.floats({0.0f, 1.0f}, 1);
        values = w.buffer().size();
        const int output = w.floats({0, 0, 0, 1, 2, 3}, 3);
        w.animation("{\"channels\":[{\"sampler\":0,\"target\":{\"node\":" + std::to_string(node) +
                    ",\"path\":\"translation\"}}],\"samplers\":[{\"input\":" + std::to_string(input) +
                    ",\"output\":" + std::to_string(output) + "}]}");
        return w.document("bad.bin");
    }

    // Float index of the accessor that starts at byte this->*at set to value
    // (no change without an accessor).
    void write(std::size_t AnimatedTriangle::*at = nullptr, std::size_t index = 0, float value = 0.0f) {
        std::ofstream("bad.gltf") << document();
        std::vector<std::uint8_t> buffer = w.buffer();
        if (at) std::memcpy(buffer.data() + this->*at + index * 4, &value, 4);
        std::ofstream("bad.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
    }
};

class ImportHostile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kAssets)) GTEST_SKIP() << "not built yet: " << kAssets;
    }
    kelm::test::ScopedWorkDir dir_;
};

TEST_F(ImportHostile, NumbersThatAreNotFiniteAreRefusedNamingWhereAndWhat) {
    const struct Row {
        std::size_t AnimatedTriangle::*field;
        std::size_t index;  // float within the accessor
        float value;
        const char* said;
    } rows[] = {
        {&AnimatedTriangle::positions, 4, kNaN, "mesh \"m\": a position that is not a number (NaN) (vertex 1)"},
        {&AnimatedTriangle::positions, 8, -kInf, "mesh \"m\": a position that is infinite (vertex 2)"},
        {&AnimatedTriangle::normals, 0, kNaN, "mesh \"m\": a normal that is not a number (NaN) (vertex 0)"},
        {&AnimatedTriangle::normals, 5, kInf, "mesh \"m\": a normal that is infinite (vertex 1)"},
        {&AnimatedTriangle::texcoords, 3, kNaN, "mesh \"m\": a texture coordinate that is not a number (NaN) (vertex 1)"},
        {&AnimatedTriangle::texcoords, 4, kInf, "mesh \"m\": a texture coordinate that is infinite (vertex 2)"},
        {&AnimatedTriangle::times, 1, kNaN, "animation of node \"n\": a key time that is not a number (NaN)"},
        {&AnimatedTriangle::times, 1, kInf, "animation of node \"n\": a key time that is infinite"},
        {&AnimatedTriangle::values, 4, kNaN, "animation of node \"n\": a key value that is not a number (NaN)"},
        {&AnimatedTriangle::values, 3, -kInf, "animation of node \"n\": a key value that is infinite"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.said);
        AnimatedTriangle t;
        t.write(row.field, row.index, row.value);
        expectRefused("bad.gltf", row.said);
    }
    // The same file with its numbers intact imports.
    AnimatedTriangle good;
    good.write();
    EXPECT_EQ(run("import-scene bad.gltf good.kelm").exitCode, 0);

    // Transforms: a translation beyond the float range in glTF (Assimp's
    // matrix of it holds infinity times 0 as well), NaN and infinity in a
    // Collada node's matrix.
    AnimatedTriangle far;
    far.nodeExtra = ",\"translation\":[0,1e39,0]";
    far.write();
    expectRefused("bad.gltf", "node \"n\": a transform that is ");
    for (const char* number : {"nan", "-inf"}) {
        std::ofstream("bad.dae") << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries><geometry id="tri" name="tri"><mesh>
    <source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene">
    <node id="held" name="held"><matrix>1 0 0 )" << number << R"( 0 1 0 0 0 0 1 0 0 0 0 1</matrix><instance_geometry url="#tri"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
        SCOPED_TRACE(number);
        expectRefused("bad.dae", std::string("node \"held\": a transform that is ") +
                                     (number[0] == 'n' ? "not a number (NaN)" : "infinite"));
    }
}

// A chain of n nodes, each the only child of the one before.
std::string chain(std::size_t n) {
    std::string nodes;
    for (std::size_t i = 0; i < n; ++i)
        nodes += std::string(i ? "," : "") + "{\"name\":\"c" + str(i) + "\"" +
                 (i + 1 < n ? ",\"children\":[" + str(i + 1) + "]" : ",\"mesh\":0") + "}";
    GltfWriter w;
    const int p = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    w.mesh("{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) + "}}]}");
    std::string doc = w.document();
    const std::string roots = "\"scenes\":[{\"nodes\":[]}]";
    doc.replace(doc.find(roots), roots.size(), "\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" + nodes + "]");
    return doc;
}

// The levels a scene file can take in; one more is refused before Assimp
// walks them, and so is a chain ten times as deep, or a Collada document
// nested that deep. Shapes that are not trees are refused too.
TEST_F(ImportHostile, HierarchiesTooDeepOrNotTreesAreRefusedBeforeTheyAreRead) {
    std::ofstream("deep.gltf") << chain(10000);
    Outcome r;
    const kelm::Scene s = import("deep.gltf", "deep.kelm", r);
    ASSERT_EQ(s.objectCount, 10000u) << r.err;
    EXPECT_EQ(s.objects[9999].parent, "c9998");

    std::ofstream("deeper.gltf") << chain(10001);
    expectRefused("deeper.gltf", "its node hierarchy is deeper than 10000 levels");
    std::ofstream("deepest.gltf") << chain(100000);
    expectRefused("deepest.gltf", "its node hierarchy is deeper than 10000 levels");

    std::string dae = "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\"><library_visual_scenes><visual_scene id=\"s\">";
    for (int i = 0; i < 100000; ++i) dae += "<node id=\"n" + std::to_string(i) + "\">";
    std::ofstream("deep.dae") << dae;
    expectRefused("deep.dae", "its XML elements nest deeper than 10064 levels");

    const struct Shape {
        const char* nodes;
        const char* said;
    } shapes[] = {
        {"{\"children\":[1]},{\"children\":[0]}", "its nodes form a cycle"},
        {"{\"children\":[0]}", "node 0 is its own child"},
        {"{\"children\":[2]},{\"children\":[2]},{}", "node 2 is the child of two nodes (0 and 1)"},
        {"{\"children\":[7]}", "node 0 names child 7, and there are 1 nodes"},
        {"{\"children\":[-1]}", "node 0 names a child that is not a node index"},
        {"{\"children\":[0.5]}", "node 0 names a child that is not a node index"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.said);
        std::ofstream("shape.gltf") << "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[" << shape.nodes << "]}";
        expectRefused("shape.gltf", shape.said);
    }
    // JSON nested beyond any glTF's needs, and JSON that is not JSON.
    std::ofstream("nested.gltf") << "{\"asset\":{\"version\":\"2.0\"},\"extras\":" << std::string(100000, '[')
                                 << std::string(100000, ']') << "}";
    expectRefused("nested.gltf", "its glTF document nests deeper than 256 levels");
    std::ofstream("cut.gltf") << "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"name\":\"a\"}";
    expectRefused("cut.gltf", "its glTF document is not valid JSON: the document ends early");
}

// What Assimp's glTF reader takes on trust: a document whose indices name
// nothing, whose views run past their buffers, or whose required parts are
// missing is refused before the reader sees it, each naming what is wrong.
TEST_F(ImportHostile, GltfDocumentsWhoseReferencesLeadNowhereAreRefused) {
    const std::string buffer = "\"buffers\":[{\"byteLength\":12,\"uri\":\"data:application/octet-stream;base64,"
                               "AAAAAAAAAAAAAAAA\"}]";
    const std::string view = "\"bufferViews\":[{\"buffer\":0,\"byteLength\":12}]";
    const struct Row {
        std::string members;  // of the document besides its asset
        const char* said;
    } rows[] = {
        {buffer + ",\"bufferViews\":[{\"buffer\":1,\"byteLength\":12}]", "bufferView 0 names buffer 1, and there are 1 buffers"},
        {buffer + ",\"bufferViews\":[{\"buffer\":0,\"byteOffset\":8,\"byteLength\":8}]",
         "bufferView 0 runs past the end of its buffer (8 + 8 bytes of 12)"},
        {buffer + "," + view + ",\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":2,\"type\":\"VEC3\"}]",
         "accessor 0 runs past the end of its bufferView"},
        {buffer + "," + view + ",\"accessors\":[{\"bufferView\":0,\"count\":1,\"type\":\"VEC3\"}]",
         "accessor 0 has no \"componentType\""},
        {buffer + "," + view + ",\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":1,\"type\":\"VEC5\"}]",
         "accessor 0's \"type\" is none of glTF's"},
        {"\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":3}}]}]",
         "mesh 0, primitive 0's attributes's \"POSITION\" names no accessor"},
        {"\"accessors\":[{\"componentType\":5126,\"count\":1,\"type\":\"SCALAR\",\"max\":[1]}],"
         "\"animations\":[{\"channels\":[],\"samplers\":[{\"input\":0,\"output\":0}]}]",
         "animation 0, sampler 0 uses accessor 0, which has neither a bufferView nor sparse values"},
        {buffer + "," + view + ",\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":1,\"type\":\"SCALAR\"}],"
         "\"animations\":[{\"channels\":[{\"sampler\":0,\"target\":{\"path\":\"rotation\"}}],"
         "\"samplers\":[{\"input\":0,\"output\":0}]}]",
         "animation 0, channel 0's target has no \"node\""},
        {"\"images\":[{\"uri\":\"data:image-png;base64,AAAA\"}]", "image 0 has a data URI that is not well formed"},
        {"\"textures\":[{\"source\":0}]", "texture 0 names source 0, and there are 0 images"},
        {"\"nodes\":[{\"mesh\":0}]", "node 0 names mesh 0, and there are 0 meshes"},
        {"\"nodes\":[{\"translation\":[1,2]}]", "node 0's \"translation\" is not a list of 3 numbers"},
        {"\"scene\":2,\"scenes\":[{}]", "the document names scene 2, and there are 1 scenes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.said);
        std::ofstream("refs.gltf") << "{\"asset\":{\"version\":\"2.0\"}," << row.members << "}";
        expectRefused("refs.gltf", row.said);
    }
    std::ofstream("old.gltf") << "{\"asset\":{\"version\":\"1.0\"},\"nodes\":{\"a\":{}}}";
    expectRefused("old.gltf", "it is a glTF 1.0 document; glTF 2.0 is read");
}

// A glb file of the triangle, its header's length given as said.
std::vector<std::uint8_t> glb(std::int64_t lengthChange, std::uint32_t binChunkChange = 0) {
    GltfWriter w;
    const int p = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    const int mesh = w.mesh("{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(p) + "},\"indices\":" +
                            std::to_string(w.indices({0, 1, 2})) + "}]}");
    w.roots({w.node("{\"name\":\"tri\",\"mesh\":" + std::to_string(mesh) + "}")});
    std::string json = w.document("X");
    json.replace(json.find(",\"uri\":\"X\""), 10, "");
    while (json.size() % 4) json += ' ';
    std::vector<std::uint8_t> bin = w.buffer();
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    const std::uint32_t total = std::uint32_t(12 + 8 + json.size() + 8 + bin.size());
    u32(0x46546C67);  // "glTF"
    u32(2);
    u32(std::uint32_t(std::int64_t(total) + lengthChange));
    u32(std::uint32_t(json.size()));
    u32(0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    u32(std::uint32_t(bin.size()) + binChunkChange);
    u32(0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(ImportHostile, GlbFilesWhoseLengthsDisagreeWithTheFileAreRefused) {
    const std::vector<std::uint8_t> good = glb(0);
    writeBytes("good.glb", good);
    Outcome r;
    EXPECT_EQ(import("good.glb", "good.kelm", r).objectCount, 1u) << r.err;

    writeBytes("long.glb", glb(std::int64_t(good.size()) * 99));
    expectRefused("long.glb", "its glb header gives a length of " + str(good.size() * 100) + " bytes, and the file has " +
                                  str(good.size()));
    writeBytes("short.glb", glb(-4));
    expectRefused("short.glb", "its glb header gives a length of " + str(good.size() - 4) + " bytes");
    writeBytes("chunk.glb", glb(0, 1000));
    expectRefused("chunk.glb", "a glb chunk of ", {"runs past the file's end"});
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + 10);
    writeBytes("cut.glb", cut);
    expectRefused("cut.glb", "it is not a glb file (no glTF header)");
}

// Assimp 5.2 cannot read binary FBX files of version 7.5 (its own exporter's
// among them): one line says what the file is and what to export instead.
TEST_F(ImportHostile, BinaryFbxTheLibraryCannotReadIsNamedAsSuch) {
    aiScene scene;
    scene.mRootNode = new aiNode("root");
    auto* mesh = new aiMesh();
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh*[1]{mesh};
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(&scene, "fbx", "binary.fbx"), AI_SUCCESS) << exporter.GetErrorString();
    expectRefused("binary.fbx", "it is a binary FBX file (version 7.5), which this build's Assimp library cannot read; "
                                "export it as ASCII FBX or as glTF");
}

// The child process the reader runs in: whatever the job does to it, the
// caller gets a result that says why, and a result the job gives comes back
// whole.
TEST_F(ImportHostile, AReaderThatCrashesEndsItsImportWithAReason) {
    using kelm::assets::import::ImportResult;
    using kelm::assets::import::runIsolated;
    const ImportResult crashed = runIsolated(
        []() -> ImportResult {
            __builtin_trap();
        },
        "x.glb");
    EXPECT_FALSE(crashed.ok);
    EXPECT_EQ(crashed.error.rfind("cannot import x.glb: Assimp's reader crashed on it (", 0), 0u) << crashed.error;

    const ImportResult full = runIsolated(
        [] {
            ImportResult r;
            r.ok = true;
            r.summary = "summary";
            r.notes = {"one", "two"};
            r.scene = {1, 2, 3};
            r.textures = {{"a.png", {4, 5}}, {"b.png", {}}};
            return r;
        },
        "x.glb");
    EXPECT_TRUE(full.ok);
    EXPECT_EQ(full.summary, "summary");
    EXPECT_EQ(full.notes, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(full.scene, (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_EQ(full.textures.size(), 2u);
    EXPECT_EQ(full.textures[0].name, "a.png");
    EXPECT_EQ(full.textures[0].bytes, (std::vector<std::uint8_t>{4, 5}));
    EXPECT_EQ(full.textures[1].name, "b.png");

    const ImportResult hungry = runIsolated([]() -> ImportResult { throw std::bad_alloc(); }, "x.glb");
    EXPECT_EQ(hungry.error, "cannot import x.glb: it needs more memory than there is");
}

}  // namespace
