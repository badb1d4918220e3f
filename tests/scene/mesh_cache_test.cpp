// The cache's byte layout and its reader's checks.
#include "scene/mesh_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/mesh_obj.h"

namespace kelm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The shifts work on the value and not on memory, so the low byte comes first whatever the host's
// byte order: 548 is 0x224 and gives 24 02 00 00.
void putU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies the bit pattern, so the float reaches the image exactly and the encoder's output can be
// compared byte for byte.
void putF32(Bytes& b, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(b, v);
}
// Pads to a fixed 256 bytes: "ball" gives 4 letters and 252 zeros. The name must not be longer
// than 256 bytes, as the unsigned subtraction would wrap to a huge count.
void putName(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.insert(b.end(), 256 - s.size(), 0);
}

Mesh sample() {
    Mesh m = parseObjText("v 1 2 3\nv 4 5 6\nvn 0 1 0\nvt 0.5 0.25\ng ball\nusemtl skin\nf 1/1/1 2/1/1 1/1/1 2/1/1\n");
    m.materials = parseMtlText("newmtl skin\nKd 0.1 0.2 0.3\nKa 0.4 0.5 0.6\nKs 0.7 0.8 0.9\nmap_Kd skin.jpg\n");
    return m;
}

// The same mesh laid out by hand, field by field.
Bytes sampleBytes() {
    // The counts run positions, normals, texcoords, and the vectors follow in that order. A
    // texcoord takes three floats like the others, so 0.5 0.25 is followed by a zero.
    Bytes b;
    putU32(b, 2);
    putU32(b, 1);
    putU32(b, 1);
    for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 0.f, 1.f, 0.f, 0.5f, 0.25f, 0.f}) putF32(b, f);
    putU32(b, 1);
    putName(b, "ball");
    putName(b, "skin");
    putU32(b, 1);
    putU32(b, 4);  // corner count, then positions, texcoords, normals
    // Four indices in each of three lists, after the corner count: 4 + 3 * 4 * 4 = 52 bytes.
    for (std::uint32_t v : {0u, 1u, 0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) putU32(b, v);
    putU32(b, 1);
    putName(b, "skin");
    putName(b, "skin.jpg");  // the texture comes before the colours
    // Diffuse, ambient, specular. The nine values all differ, so a swapped pair would show.
    for (float f : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}) putF32(b, f);
    return b;
}

TEST(MeshCache, LayoutHasFiftyTwoByteFacesAndFiveHundredFortyEightByteMaterials) {
    Bytes out;
    std::string problem;
    ASSERT_TRUE(encodeMeshCache(sample(), out, problem)) << problem;
    const Bytes expected = sampleBytes();
    // Three counts, four vectors, the group count, two names with a face count (516) and one face
    // (52), the material count, then two names with nine floats (548): 1184 bytes.
    ASSERT_EQ(out.size(), 12u + 4 * 12 + 4 + (516 + 52) + 4 + 548);
    EXPECT_EQ(out, expected);
}

TEST(MeshCache, ReadsBackWhatItWrote) {
    const Bytes b = sampleBytes();
    Mesh m;
    std::string problem;
    ASSERT_TRUE(decodeMeshCache(b.data(), b.size(), m, problem)) << problem;
    const Mesh s = sample();
    EXPECT_EQ(m.positions, s.positions);
    EXPECT_EQ(m.normals, s.normals);
    EXPECT_EQ(m.texcoords, s.texcoords);
    ASSERT_EQ(m.groups.size(), 1u);
    EXPECT_EQ(m.groups[0].name, "ball");
    EXPECT_EQ(m.groups[0].material, "skin");
    ASSERT_EQ(m.groups[0].faces.size(), 1u);
    EXPECT_EQ(std::memcmp(&m.groups[0].faces[0], &s.groups[0].faces[0], sizeof(MeshFace)), 0);
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].texture, "skin.jpg");
    EXPECT_EQ(m.materials[0].diffuse, s.materials[0].diffuse);
    EXPECT_EQ(m.materials[0].ambient, s.materials[0].ambient);
    EXPECT_EQ(m.materials[0].specular, s.materials[0].specular);
}

TEST(MeshCache, EmptyMeshIsFiveZeroCounts) {
    Bytes out;
    std::string problem;
    ASSERT_TRUE(encodeMeshCache(Mesh{}, out, problem));
    // Positions, normals, texcoords, groups and materials: five 32-bit counts and nothing after
    // them.
    EXPECT_EQ(out, Bytes(20, 0));
}

TEST(MeshCache, DamagedImagesAreRefusedAndLeaveTheMeshAlone) {
    const Bytes good = sampleBytes();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // The cuts fall inside the three counts (0, 11), inside the vectors (30), right after the
    // group count (64), inside the face (600), right after the material count (636) and one byte
    // before the end.
    for (std::size_t cut : {std::size_t(0), std::size_t(11), std::size_t(30), std::size_t(64), std::size_t(600),
                            good.size() - 548, good.size() - 1})
        cases.push_back({"short", Bytes(good.begin(), good.begin() + cut)});
    Bytes longer = good;
    longer.push_back(0);
    cases.push_back({"trailing byte", longer});
    Bytes hugeCount = good;
    hugeCount[0] = hugeCount[1] = hugeCount[2] = hugeCount[3] = 0xff;
    cases.push_back({"position count past the end", hugeCount});
    Bytes hugeGroups = good;
    // The group count starts at 12 + 4 * 12 = 60, after the counts and the vectors.
    std::memset(hugeGroups.data() + 60, 0xff, 4);
    cases.push_back({"group count past the end", hugeGroups});
    Bytes hugeFaces = good;
    // The first group starts at 64, and its face count follows two 256-byte names, at 576.
    std::memset(hugeFaces.data() + 64 + 512, 0xff, 4);
    cases.push_back({"face count past the end", hugeFaces});
    Bytes unterminated = good;
    std::memset(unterminated.data() + 64, 'x', 256);
    cases.push_back({"name without zero byte", unterminated});

    for (const Case& c : cases) {
        Mesh m;
        // A recognisable vector put in beforehand shows whether a refused image touched the
        // caller's mesh.
        m.positions = {{9, 9, 9}};
        std::string problem;
        EXPECT_FALSE(decodeMeshCache(c.bytes.data(), c.bytes.size(), m, problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
        EXPECT_EQ(m.positions, (std::vector<MeshVector>{{9, 9, 9}})) << c.what;
        EXPECT_TRUE(m.groups.empty()) << c.what;
    }
}

TEST(MeshCache, NamesThatCannotBeStoredAreRefused) {
    // 256 letters leave no room for the closing zero byte, and a zero inside a name would cut it
    // short on reading. The explicit length 3 keeps that inner zero in the string.
    for (const std::string& bad : {std::string(256, 'n'), std::string("a\0b", 3)}) {
        for (int where = 0; where < 4; ++where) {
            Mesh m = sample();
            if (where == 0) m.groups[0].name = bad;
            if (where == 1) m.groups[0].material = bad;
            if (where == 2) m.materials[0].name = bad;
            if (where == 3) m.materials[0].texture = bad;
            Bytes out;
            std::string problem;
            EXPECT_FALSE(encodeMeshCache(m, out, problem)) << where;
            EXPECT_NE(problem.find("256-byte"), std::string::npos) << problem;
        }
    }
    Mesh fits = sample();
    // 255 letters plus the zero byte fill the field exactly, the longest name that fits.
    fits.groups[0].name = std::string(255, 'n');
    Bytes out;
    std::string problem;
    ASSERT_TRUE(encodeMeshCache(fits, out, problem));
    Mesh back;
    ASSERT_TRUE(decodeMeshCache(out.data(), out.size(), back, problem)) << problem;
    EXPECT_EQ(back.groups[0].name, std::string(255, 'n'));
}

}  // namespace
}  // namespace kelm
