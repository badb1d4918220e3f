// OBJ and MTL text: line classes, face tokens, groups and materials.
#include "scene/mesh_obj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/mesh_triangles.h"
#include "tests/support/case_name.h"

namespace kelm {
namespace {

// A face text and what each corner should hold. The three lists need one entry per corner, because
// the test indexes them up to corners.
struct FaceCase {
    const char* text;
    std::uint32_t corners;
    std::vector<std::int32_t> positions, texcoords, normals;
};

class FaceTokens : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceTokens, StoreZeroBasedIndices) {
    const FaceCase& c = GetParam();
    // Lists of ten elements, so relative indices have something to count back from.
    const MeshFace f = readMeshFace(c.text, 10, 10, 10);
    // Fatal, because the loop below would index past the expected lists if the counts differed.
    ASSERT_EQ(f.cornerCount, c.corners);
    for (std::uint32_t k = 0; k < c.corners; ++k) {
        EXPECT_EQ(f.position[k], c.positions[k]) << c.text << " corner " << k;
        EXPECT_EQ(f.texcoord[k], c.texcoords[k]) << c.text << " corner " << k;
        EXPECT_EQ(f.normal[k], c.normals[k]) << c.text << " corner " << k;
    }
}

// A part left empty between slashes counts as 1, so "7//5" stores texcoord 0. A part with no slash
// before it takes the position's index, so "7/3" stores normal 6. With ten elements -2 becomes 10
// - 2 = 8, while 0 and -11 name nothing and become -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaceTokens,
    ::testing::Values(FaceCase{"7/3/5", 1, {6}, {2}, {4}}, FaceCase{"7//5", 1, {6}, {0}, {4}},
                      FaceCase{"7/3", 1, {6}, {2}, {6}}, FaceCase{"7", 1, {6}, {6}, {6}},
                      FaceCase{"1/2/3 4/5/6\t7/8/9  ", 3, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}},
                      // Unreadable or empty parts count as 1.
                      FaceCase{"x/y/z", 1, {0}, {0}, {0}}, FaceCase{"/", 1, {0}, {0}, {0}},
                      // Relative indices count back from the lists read so far.
                      FaceCase{"-1/-2/-10", 1, {9}, {8}, {0}},
                      // Zero, beyond the start, and numbers past 32 bits name nothing or count as 1.
                      FaceCase{"0/-11/99999999999", 1, {-1}, {-1}, {0}},
                      // A face keeps four corners; the rest are dropped.
                      FaceCase{"1 2 3 4 5 6", 4, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
                      FaceCase{"", 0, {}, {}, {}}),
    [](const auto& i) {
        std::string text = i.param.text;
        for (char& c : text)
            if (c == ' ' || c == '\t') c = '/';
        // GoogleTest accepts only letters, digits and underscores in these names and needs each to
        // be unique.
        return test::caseName(text);
    });

TEST(MeshLine, ClassifiesByExactKeywordBeforeTheFirstBlank) {
    // Slot 0 is the result for no match, so the real keywords start at 1.
    const std::string_view table[] = {"", "v", "g"};
    struct Case {
        const char* line;
        int index;
        const char* rest;
    } cases[] = {
        {"v 1 2 3", 1, "1 2 3"}, {"v\t1 2 3", 0, ""},  {"g", 0, ""},        {"g a", 2, "a"},
        {"g  a b", 2, " a b"},  {"# v 1 2", 0, ""},   {" v 1 2", 0, ""},    {"V 1 2 3", 0, ""},
        {"gg", 0, ""},           {"ggg", 0, ""},       {"", 0, ""},          {"v  ", 1, " "},
    };
    // Only a space ends a keyword: "v" followed by a tab is not recognised, and neither is a lone
    // "g" with no space after it. Exactly one space is removed, so "g  a b" leaves " a b".
    for (const Case& c : cases) {
        const MeshLine l = classifyMeshLine(c.line, table, 3);
        EXPECT_EQ(l.index, c.index) << c.line;
        if (c.index != 0) {
            EXPECT_EQ(l.rest, c.rest) << c.line;
        }
    }
}

TEST(MeshVectorText, ReadsUpToTheFirstFailure) {
    struct Case {
        const char* text;
        MeshVector v;
    } cases[] = {
        {"0.5 0.25", {0.5f, 0.25f, 0.0f}},  {"1 2 3 4", {1, 2, 3}},        {" \t-1.5e1 +2 .5", {-15, 2, 0.5f}},
        {"1 x 3", {1, 0, 0}},              {"abc", {0, 0, 0}},           {"1e999 2 3", {0, 0, 0}},
        {"1,2,3", {1, 0, 0}},              {"nan inf 1", {0, 0, 0}},     {"1 -inf", {1, 0, 0}},
        {"-.5 +-1", {-0.5f, 0, 0}},
    };
    // Numbers read before the failure stay and the rest are 0: "1 x 3" gives 1 0 0 and never
    // reaches the 3. Infinity, nan and overflow count as failures, and so does the comma after the
    // first number of "1,2,3".
    for (const Case& c : cases) {
        const MeshVector v = readMeshVector(c.text);
        EXPECT_EQ(v, c.v) << c.text;
    }
}

TEST(ObjText, VectorListsInFileOrderWithCarriageReturnsDropped) {
    // The line with a tab after "v" is skipped, which is why no 9 9 9 appears, and the last line
    // is read although no newline ends it.
    const Mesh m = parseObjText("v 1 2 3\r\nvn 0 1 0\r\nvt 0.5 0.25\r\nv\t9 9 9\nv 4 5 6");
    EXPECT_EQ(m.positions, (std::vector<MeshVector>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(m.normals, (std::vector<MeshVector>{{0, 1, 0}}));
    EXPECT_EQ(m.texcoords, (std::vector<MeshVector>{{0.5f, 0.25f, 0.0f}}));
    EXPECT_TRUE(m.groups.empty());
}

// Name and material of each group in the order they are stored, so a comparison checks the order
// too.
std::vector<std::pair<std::string, std::string>> groupsOf(const Mesh& m) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const MeshGroup& g : m.groups) out.emplace_back(g.name, g.material);
    return out;
}

std::vector<std::size_t> faceCounts(const Mesh& m) {
    std::vector<std::size_t> out;
    for (const MeshGroup& g : m.groups) out.push_back(g.faces.size());
    return out;
}

TEST(ObjText, GroupsSplitPerMaterialAndSwitchBack) {
    const Mesh m = parseObjText(
        "f 1 1 1\n"             // the initial group
        "g a\nusemtl m1\nf 2 2 2\n"
        "usemtl m2\nf 3 3 3\nf 3 3 3\n"
        "usemtl m1\nf 4 4 4\n"  // back to the first group a
        "usemtl m2\n"
        "g a\nf 5 5 5\n"        // g a while on (a, m2) goes to the first a, the one of m1
        "g\nf 6 6 6\n");        // a lone "g" is skipped
    EXPECT_EQ(groupsOf(m), (std::vector<std::pair<std::string, std::string>>{{"", ""}, {"a", "m1"}, {"a", "m2"}}));
    // Group (a, m1) gets four faces: 2 2 2, then 4 4 4 after the switch back, 5 5 5 from the
    // repeated "g a", and 6 6 6, since the lone "g" changes nothing. Both 3 3 3 faces go to (a,
    // m2).
    EXPECT_EQ(faceCounts(m), (std::vector<std::size_t>{1, 4, 2}));
    // The third face of that group is 5 5 5, stored from zero as 4.
    EXPECT_EQ(m.groups[1].faces[2].position[0], 4);
}

TEST(ObjText, UseMaterialBeforeAnyGroupNamesTheInitialGroup) {
    const Mesh m = parseObjText("usemtl stone\nf 1 2 3\ng b\ng\nf 1 2 3\ng empty\n");
    // The last group gets no faces and is left out of the result. The lone "g" before it is
    // skipped, so the second face still goes to b.
    EXPECT_EQ(groupsOf(m), (std::vector<std::pair<std::string, std::string>>{{"", "stone"}, {"b", ""}}));
}

TEST(ObjText, UseMaterialTakesAnUnnamedSlotOfTheSameGroupName) {
    // g b creates (b, ""); usemtl x fills it; g c; usemtl y; g b goes back to (b, x).
    const Mesh m = parseObjText("g b\nusemtl x\nf 1\ng c\nusemtl y\nf 1\ng b\nusemtl z\nf 1\nusemtl x\nf 1\n");
    EXPECT_EQ(groupsOf(m),
              (std::vector<std::pair<std::string, std::string>>{{"b", "x"}, {"c", "y"}, {"b", "z"}}));
    // The first pair has two faces: the one read when x filled the empty slot, and the last one,
    // after "usemtl x" left (b, z) and found (b, x) again.
    EXPECT_EQ(faceCounts(m), (std::vector<std::size_t>{2, 1, 1}));
}

TEST(ObjText, ManyMaterialSwitchesStayFast) {
    // A damaged file that switches material on every line must not cost the
    // square of its groups.
    std::string text = "g a\n";
    // Each name is new, so each line makes a group. Comparing every new one with all before it
    // would take about 20 thousand million steps. No time is asserted; a slow lookup shows in how
    // long the test runs.
    for (int i = 0; i < 200000; ++i) text += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    const Mesh m = parseObjText(text);
    EXPECT_EQ(m.groups.size(), 200000u);
}

TEST(MtlText, MaterialsWithColoursAndTextures) {
    const std::vector<MeshMaterial> ms = parseMtlText(
        "Kd 1 1 1\nmap_Kd orphan.png\n"  // before any newmtl: belongs to nothing
        "newmtl rock face\nKd 0.5 0.25 0.125\nKa 0.1 0.2\nKs 1 2 3\nillum 2\nmap_Kd rock tex.jpg\n"
        "newmtl plain\n");
    ASSERT_EQ(ms.size(), 2u);
    // Names and texture paths run to the end of the line, blanks included.
    EXPECT_EQ(ms[0].name, "rock face");
    EXPECT_EQ(ms[0].diffuse, (std::array<float, 3>{0.5f, 0.25f, 0.125f}));
    // Two numbers were given, so the third channel is 0.
    EXPECT_EQ(ms[0].ambient, (std::array<float, 3>{0.1f, 0.2f, 0.0f}));
    EXPECT_EQ(ms[0].specular, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(ms[0].texture, "rock tex.jpg");
    EXPECT_EQ(ms[1].name, "plain");
    // A new material starts from zeros and takes nothing over from the one before.
    EXPECT_EQ(ms[1].diffuse, (std::array<float, 3>{0, 0, 0}));
    EXPECT_TRUE(ms[1].texture.empty());
}

TEST(Triangulation, QuadGivesTwoTrianglesAndShortFacesNone) {
    Mesh m = parseObjText(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "vn 0 0 1\nvn 0 0 2\nvn 0 0 3\nvn 0 0 4\n"
        "f 1/1/1 2/2/2 3/3/3 4/4/4\nf 1 2\nf 1\n");
    ASSERT_EQ(m.groups.size(), 1u);
    const MeshTriangles t = triangulateGroup(m, m.groups[0]);
    // Six corners come from the quad alone; the faces with two corners and one corner add none.
    ASSERT_EQ(t.positions.size(), 6u);
    // The quad is cut along the diagonal from corner 2 to corner 0. The four normals differ in
    // length only so that each can be told apart in the result.
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t.positions[i], m.positions[order[i]]) << i;
        EXPECT_EQ(t.texcoords[i], m.texcoords[order[i]]) << i;
        EXPECT_EQ(t.normals[i], m.normals[order[i]]) << i;
    }
}

TEST(Triangulation, IndicesOutsideTheListsAndNoTexcoordsGiveZeros) {
    Mesh m = parseObjText("v 1 2 3\nvn 0 1 0\nf 1/1/1 5/5/5 0/0/0\n");
    const MeshTriangles t = triangulateGroup(m, m.groups[0]);
    // A bad index does not drop the triangle: corner 5 lies past the single position and 0 was
    // stored as -1, and both come out as zero vectors.
    ASSERT_EQ(t.positions.size(), 3u);
    EXPECT_EQ(t.positions[0], (MeshVector{1, 2, 3}));
    EXPECT_EQ(t.positions[1], (MeshVector{0, 0, 0}));
    EXPECT_EQ(t.positions[2], (MeshVector{0, 0, 0}));
    EXPECT_EQ(t.normals[0], (MeshVector{0, 1, 0}));
    // The first corner's texcoord index is zero-based 0, but the file has no vt lines, so even
    // that one lies outside its list.
    for (const MeshVector& uv : t.texcoords) EXPECT_EQ(uv, (MeshVector{0, 0, 0}));
}

}  // namespace
}  // namespace kelm
