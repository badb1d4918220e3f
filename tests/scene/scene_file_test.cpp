/*
 * Checks how scene files are parsed, linked by name and reported when damaged. Tests that need a
 * file build its image with SceneBytes and pass it to readBytes, which saves it in the test's work
 * directory and loads it through readScene. Two others call parseScene on memory, one of them on
 * encodeScene's output. The damage table pairs broken images with part of the expected message,
 * which a ScopedListener collects from the debug output.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "scene/scene_file.h"
#include "tests/scene/scene_bytes.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::SceneBytes;

// Collects debug output while it lives. The callback holds this object's address, so the
// destructor has to remove it before heard is gone. It sets no listener rather than the earlier
// one, so two of these should not overlap.
class ScopedListener {
public:
    ScopedListener() {
        setDebugOutputListener([this](const char* text) { heard += text; });
    }
    ~ScopedListener() { setDebugOutputListener(nullptr); }
    std::string heard;
};

Scene readBytes(const test::ScopedWorkDir& dir, const SceneBytes& bytes) {
    dir.write("data/test.kelm", bytes.str());
    return readScene("data/test.kelm");
}

TEST(SceneFile, ReadsKeysAndMaterialsFieldByField) {
    test::ScopedWorkDir dir;
    SceneBytes s;
    s.u32(2);
    // Object 0 with two 41-byte keys, two vertex frames of one vertex and a triangle.
    s.name("root").name("").name("stone").u32(2).key(0.0f, 1.0f, 1).key(12.0f, 2.0f, 0);
    // The vertex count holds for each frame, not for both together: 1 vertex in 2 frames gives 2 x
    // 32 bytes of vertex data.
    s.u32(2).f32s({0.0f, 5.0f}).u32(1);
    // Each array covers both frames before the next begins: positions, then texture coordinates,
    // then normals.
    s.f32s({1, 2, 3, 4, 5, 6}).f32s({0.1f, 0.2f, 0.3f, 0.4f}).f32s({0, 1, 0, 0, 0, 1});
    s.u32(3).u32(0).u32(0).u32(0);
    s.emptyObject("child", "root", "none");
    s.u32(2).material("stone", 0.9f, 0.0f, "stone.png").material("metal", 0.3f, 0.5f, "metal.png");
    s.u32(1).f32(7.0f).f32s({1, 2, 3}).f32s({0, 0, -1}).f32s({0, 1, 0}).f32s({70, 40, 0.5f, 900});
    // Both light counts stand before the first light key, so light 0 takes the first record and
    // light 1 the other two.
    s.u32(1).u32(2);
    s.f32(0).f32s({10, 20, 30}).f32s({1, 0.5f, 0.25f}).f32(2.0f);
    s.f32(0).f32s({-1, -2, -3}).f32s({0, 1, 0}).f32(0.5f);
    s.f32(0).f32s({-4, -5, -6}).f32s({0, 0, 1}).f32(0.25f);

    const Scene scene = readBytes(dir, s);
    ASSERT_EQ(scene.objectCount, 2u);
    const SceneObject& root = scene.objects[0];
    ASSERT_EQ(root.keys.size(), 2u);
    EXPECT_EQ(root.keys[1].frame, 12.0f);
    EXPECT_EQ(root.keys[1].translation[0], 2.0f);
    EXPECT_EQ(root.keys[1].visible, 0);
    EXPECT_EQ(root.frameNumbers, (std::vector<float>{0.0f, 5.0f}));
    EXPECT_EQ(root.vertexCount, 1u);
    EXPECT_EQ(root.positions, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(root.texcoords[3], 0.4f);
    EXPECT_EQ(root.normals[5], 1.0f);
    EXPECT_EQ(root.indices.size(), 3u);
    EXPECT_EQ(scene.objects[1].name, "child");

    ASSERT_EQ(scene.materialCount, 2u);
    const SceneMaterial& metal = scene.materials[1];
    EXPECT_EQ(metal.name, "metal");
    EXPECT_EQ(metal.diffuse[0], 0.3f);
    EXPECT_EQ(metal.specular[2], 0.3f);
    EXPECT_EQ(metal.transparency, 0.5f);
    EXPECT_EQ(metal.roughness, 0.75f);
    EXPECT_EQ(metal.clampU, 1);
    EXPECT_EQ(metal.clampV, 0);
    EXPECT_EQ(metal.texture, "metal.png");
    EXPECT_EQ(root.material, &scene.materials[0]);
    EXPECT_EQ(scene.objects[1].material, nullptr);

    ASSERT_EQ(scene.cameraKeyCount, 1u);
    EXPECT_EQ(scene.cameraKeys[0].unused, 7.0f);
    EXPECT_EQ(scene.cameraKeys[0].position[2], 3.0f);
    EXPECT_EQ(scene.cameraKeys[0].horizontalFov, 70.0f);
    EXPECT_EQ(scene.cameraKeys[0].farPlane, 900.0f);
    ASSERT_EQ(scene.lightKeyCount[0], 1u);
    ASSERT_EQ(scene.lightKeyCount[1], 2u);
    EXPECT_EQ(scene.lightKeys[0][0].position[1], 20.0f);
    EXPECT_EQ(scene.lightKeys[0][0].intensity, 2.0f);
    EXPECT_EQ(scene.lightKeys[1][1].position[0], -4.0f);
    EXPECT_EQ(scene.lightKeys[1][1].intensity, 0.25f);
    // A loose file that was there before reading stays.
    EXPECT_TRUE(std::filesystem::exists("data/test.kelm"));
}

TEST(SceneFile, LinksChildrenAndMaterialsByName) {
    test::ScopedWorkDir dir;
    SceneBytes s;
    s.u32(5);
    s.emptyObject("root", "", "twice");
    s.emptyObject("self", "self", "twice");  // names itself: not its own child
    s.emptyObject("a", "root", "");
    s.emptyObject("b", "root", "missing");
    s.emptyObject("root", "a", "");  // a second "root": a's child, and parent of a and b too
    // Of two materials with one name the later wins, so objects asking for "twice" get second.png.
    s.u32(2).material("twice", 0.1f, 0, "first.png").material("twice", 0.2f, 0, "second.png");
    s.u32(0).u32(0).u32(0);

    const Scene scene = readBytes(dir, s);
    ASSERT_EQ(scene.objectCount, 5u);
    const SceneObject* o = scene.objects;
    EXPECT_EQ(o[0].childCount, 2u);
    EXPECT_EQ(o[0].children, (std::vector<SceneObject*>{const_cast<SceneObject*>(&o[2]), const_cast<SceneObject*>(&o[3])}));
    EXPECT_EQ(o[1].childCount, 0u);
    EXPECT_EQ(o[2].children, (std::vector<SceneObject*>{const_cast<SceneObject*>(&o[4])}));
    // Parents are matched by name alone, so both objects called "root" list a and b. With object 4
    // under a this makes a loop.
    EXPECT_EQ(o[4].childCount, 2u);
    EXPECT_EQ(o[0].material, &scene.materials[1]);
    EXPECT_EQ(o[0].material->texture, "second.png");
    EXPECT_EQ(o[3].material, nullptr);
    EXPECT_EQ(scene.lightKeys[0], nullptr);
    EXPECT_EQ(scene.lightKeys[1], nullptr);
}

TEST(SceneFile, EncoderWritesWhatTheReaderReads) {
    SceneContent c;
    c.objects.resize(2);
    c.objects[0].name = "root";
    c.objects[1].name = "leaf";
    c.objects[1].parent = "root";
    c.objects[1].keys.resize(3);
    c.objects[1].keys[2].rotation[1] = 45.0f;
    c.objects[1].keys[2].visible = 0;
    c.objects[1].frameNumbers = {0.0f};
    c.objects[1].vertexCount = 3;
    c.objects[1].positions.assign(9, 0.5f);
    c.objects[1].texcoords.assign(6, 0.25f);
    c.objects[1].normals.assign(9, 1.0f);
    c.objects[1].indices = {0, 1, 2};
    c.materials.resize(1);
    c.materials[0].texture = "x.png";
    c.cameraKeys.resize(4);
    c.lightKeys[1].resize(2);
    const std::vector<std::uint8_t> bytes = encodeScene(c);
    // The object count, then three names and four counts per object; the second object adds 3
    // keys, 1 frame number, 3 vertices and 3 indices. After that come 1 material, 4 camera keys
    // and, behind two counts, 2 light keys: 2657 bytes in all.
    EXPECT_EQ(bytes.size(), 4 + 2 * (768 + 16) + 3 * 41 + 4 + 3 * 32 + 12 + 4 + 546 + 4 + 4 * 56 + 8 + 2 * 32);
    SceneContent back;
    std::string problem;
    ASSERT_TRUE(parseScene(bytes.data(), bytes.size(), back, problem)) << problem;
    EXPECT_EQ(back.objects[1].keys[2].rotation[1], 45.0f);
    EXPECT_EQ(back.objects[1].keys[2].visible, 0);
    EXPECT_EQ(back.objects[1].positions, c.objects[1].positions);
    EXPECT_EQ(back.materials[0].texture, "x.png");
    EXPECT_EQ(back.cameraKeys.size(), 4u);
    EXPECT_EQ(back.lightKeys[1].size(), 2u);
}

struct Damage {
    const char* label;
    SceneBytes bytes;
    // Part of the message, matched anywhere in the output.
    const char* problem;
};

// Stops right after the names of its single object, 772 bytes in. Callers append the key, frame,
// vertex and index counts with their data, then the material, camera and two light counts.
SceneBytes objectHead() {
    SceneBytes s;
    s.u32(1).name("o").name("").name("");
    return s;
}

std::vector<Damage> damages() {
    std::vector<Damage> d;
    d.push_back({"empty file", SceneBytes(), "file ends early at byte 0 (object count)"});
    d.push_back({"huge object count", SceneBytes().u32(0xFFFFFFFFu), "object count 4294967295 is more than"});
    {
        SceneBytes s;
        s.u32(1).name("o");
        // The field starts at byte 260: 4 for the object count and 256 for the object's name. The
        // search for a zero must end with the field, not run on into the next one, where name("")
        // would supply it.
        s.b.resize(s.b.size() + 256, 'x');  // parent field without a zero byte
        s.name("").u32(0).u32(0).u32(0).u32(0).noMaterialsCameraLights();
        d.push_back({"name without zero", s, "parent name of object 0 at byte 260 has no zero byte"});
    }
    {
        SceneBytes s = objectHead();
        s.u32(0x10000000u).u32(0).u32(0).u32(0).noMaterialsCameraLights();
        d.push_back({"key count past the end", s, "transform key count of object 0 268435456 is more than"});
    }
    {
        // 2 frames x 2^31 vertices x 32 bytes wraps 32 and 64 bits alike.
        SceneBytes s = objectHead();
        s.u32(0).u32(2).f32s({0, 1}).u32(0x80000000u).u32(0).noMaterialsCameraLights();
        d.push_back({"vertex count that wraps", s, "vertex count 2147483648 in 2 frames of object 0"});
    }
    {
        SceneBytes s = objectHead();
        // Zero frames make the vertex data 0 bytes long whatever the count, so a size check alone
        // would let this pass.
        s.u32(0).u32(0).u32(3).u32(0).noMaterialsCameraLights();
        d.push_back({"vertices without frames", s, "vertex count 3 of object 0 without vertex frames"});
    }
    {
        SceneBytes s = objectHead();
        s.u32(0).u32(1).f32(0).u32(1).f32s({0, 0, 0, 0, 0, 0, 0, 0});
        s.u32(3).u32(0).u32(1).u32(0).noMaterialsCameraLights();
        d.push_back({"index of V", s, "index 1 of object 0 is 1, not below the vertex count 1"});
    }
    {
        SceneBytes s = objectHead();
        // The six zeros are the object's four counts, the material count and the camera count.
        // Each light count times 32 bytes is 2^35, which is 0 in 32 bits, so a size worked out
        // that narrowly would seem to fit.
        s.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0x40000000u).u32(0x40000000u);
        d.push_back({"light counts", s, "light key counts 1073741824 and 1073741824 are more than"});
    }
    {
        SceneBytes s = objectHead();
        // Light 0 claims one key, yet the message names the second count, since both counts come
        // before the keys.
        s.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(1);
        d.push_back({"ends before the second light count", s, "(light 1 key count)"});
    }
    {
        SceneBytes s = objectHead();
        // One material needs 546 bytes, and only 256 + 8 are left.
        s.u32(0).u32(0).u32(0).u32(0).u32(1).name("m").f32s({1, 1});
        d.push_back({"material cut short", s, "material count 1 is more than the remaining 264 bytes"});
    }
    {
        // Objects all named "n" under "n": each is a child of every other, so
        // 2100 of them ask for 4.4 million links.
        SceneBytes s;
        s.u32(2100);
        // 2100 x 2099 is 4407900 links, over the limit of 4194304, from a file of about 1.6 MB.
        for (int i = 0; i < 2100; ++i) s.emptyObject("n", "n", "");
        s.noMaterialsCameraLights();
        d.push_back({"child links without bound", s, "child links, more than 4194304"});
    }
    return d;
}

TEST(SceneFile, DamagedFilesGiveAnEmptySceneAndSayWhy) {
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.label);
        test::ScopedWorkDir dir;
        // A fresh listener for each case keeps an earlier message from passing for this one's.
        ScopedListener listener;
        const Scene scene = readBytes(dir, damage.bytes);
        EXPECT_EQ(scene.objectCount, 0u);
        EXPECT_EQ(scene.root(), nullptr);
        EXPECT_EQ(scene.cameraKeyCount, 0u);
        EXPECT_NE(listener.heard.find("Scene file data/test.kelm: "), std::string::npos) << listener.heard;
        EXPECT_NE(listener.heard.find(damage.problem), std::string::npos) << listener.heard;
    }
}

TEST(SceneFile, MissingFileIsReported) {
    test::ScopedWorkDir dir;
    ScopedListener listener;
    const Scene scene = readScene("data/none.kelm");
    EXPECT_EQ(scene.objectCount, 0u);
    EXPECT_NE(listener.heard.find("Scene file data/none.kelm: cannot be opened"), std::string::npos) << listener.heard;
}

// The target starts with 3 objects while the image declares 1, so a parser that filled it before
// finding the damage would show.
TEST(SceneFile, RejectedImageLeavesContentUntouched) {
    SceneContent content;
    content.objects.resize(3);
    const SceneBytes damaged = objectHead();  // ends inside the first object
    std::string problem;
    EXPECT_FALSE(parseScene(damaged.b.data(), damaged.b.size(), content, problem));
    EXPECT_EQ(content.objects.size(), 3u);
}

// A loop of parents is accepted, so code that follows children must guard against going round for
// ever.
TEST(SceneFile, CyclicParentNamesLinkBothWays) {
    test::ScopedWorkDir dir;
    SceneBytes s;
    s.u32(2).emptyObject("A", "B", "").emptyObject("B", "A", "").noMaterialsCameraLights();
    const Scene scene = readBytes(dir, s);
    ASSERT_EQ(scene.objectCount, 2u);
    EXPECT_EQ(scene.objects[0].children[0], &scene.objects[1]);
    EXPECT_EQ(scene.objects[1].children[0], &scene.objects[0]);
}

}  // namespace
}  // namespace kelm
