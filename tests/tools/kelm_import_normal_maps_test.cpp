// The importer bakes a source's tangent-space normal map into the map the
// scene renderer reads beside the colour texture ("<texture>.normal"), whose
// texels are normals in the object's own frame. A quad with turned texture
// coordinates gives a tangent frame other than the object's axes; the baked
// texels expected below are worked out by hand from that frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "tests/tools/import_scene_run.h"
#include "tools/kelm-assets/import/gltf_writer.h"

namespace fs = std::filesystem;
using kelm::assets::GltfWriter;
using namespace kelm::test::import_scene;

namespace {

using Rgb = std::array<int, 3>;

std::string str(int i) { return std::to_string(i); }

// A quad in the z = 0 plane facing +z, its texture coordinates turned a
// quarter: glTF's (u, v) at (x, y) is (0.25 + 0.25 y, 0.5 x). So u runs along
// +y (the tangent) and up the picture, against glTF's v, runs along -x (the
// bitangent). It covers the picture's columns 4 to 7 and rows 0 to 7 of 16.
// With mirror -1 the quad is flipped to x <= 0 on the same coordinates, so
// its bitangent is +x.
void turnedQuad(float mirror, std::vector<float>& p, std::vector<float>& n, std::vector<float>& uv,
                std::vector<std::uint32_t>& idx) {
    const auto first = std::uint32_t(p.size() / 3);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        p.insert(p.end(), {mirror * c[0], c[1], 0.0f});
        n.insert(n.end(), {0.0f, 0.0f, 1.0f});
        uv.insert(uv.end(), {0.25f + 0.25f * c[1], 0.5f * c[0]});
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(first + i);
}

int quadMesh(GltfWriter& w, int material, const std::vector<float>& mirrors) {
    std::vector<float> p, n, uv;
    std::vector<std::uint32_t> idx;
    for (float m : mirrors) turnedQuad(m, p, n, uv, idx);
    return w.mesh("{\"primitives\":[{\"attributes\":{\"POSITION\":" + str(w.floats(p, 3)) + ",\"NORMAL\":" +
                  str(w.floats(n, 3)) + ",\"TEXCOORD_0\":" + str(w.floats(uv, 2)) + "},\"indices\":" +
                  str(w.indices(idx)) + ",\"material\":" + str(material) + "}]}");
}

// The source map, 16 x 16: on the quad, rows 0 to 3 lean 0.6 along u (+x in
// tangent space), rows 4 to 7 0.6 up the picture (+y); elsewhere the texels
// lean hard where no surface is, and must not show.
void writeSourceMap(const std::string& path) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool onQuad = x >= 4 && x < 8 && y < 8;
            const Rgb c = !onQuad ? Rgb{0, 0, 255} : y < 4 ? Rgb{204, 128, 230} : Rgb{128, 204, 230};
            for (int k : c) px.push_back(std::uint8_t(k));
        }
    ASSERT_TRUE(kelm::writePng(path, 16, 16, 3, px.data()));
}

std::string normalMaterial(const std::string& name, int normalTexture, int colourTexture = -1) {
    std::string json = "{\"name\":\"" + name + "\",\"normalTexture\":{\"index\":" + str(normalTexture) + "}";
    if (colourTexture >= 0)
        json += ",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" + str(colourTexture) + "}}";
    return json + "}";
}

Rgb texel(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t i = (std::size_t(y) * 16 + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

void expectNear(const Rgb& got, const Rgb& want, const std::string& where) {
    for (int k = 0; k < 3; ++k)
        EXPECT_LE(std::abs(got[std::size_t(k)] - want[std::size_t(k)]), 1)
            << where << ": (" << got[0] << ", " << got[1] << ", " << got[2] << ") want (" << want[0] << ", "
            << want[1] << ", " << want[2] << ")";
}

class ImportNormalMaps : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kAssets)) GTEST_SKIP() << "not built yet: " << kAssets;
        fs::create_directories("src");
        fs::create_directories("data");
        writeSourceMap("src/bumps.png");
        const std::uint8_t white[] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        ASSERT_TRUE(kelm::writePng("src/bumpy.png", 2, 2, 3, white));
    }
    kelm::test::ScopedWorkDir dir_;
};

// By hand: the map's texel c stands for c / 127.5 - 1, so (204, 128, 230) is
// (0.6, 0.004, 0.804), made unit length (0.598, 0.004, 0.801). On the frame
// t = +y, b = -x, n = +z it is (-0.004, 0.598, 0.801) in the object, stored
// as (c + 1) * 127.5: (127, 204, 230). (128, 204, 230) gives (-0.598, 0.004,
// 0.801): (51, 128, 230). Under a node scaled 2 in x the object's lengths
// double in x and its normals halve there: (-0.299, 0.004, 0.801) made unit
// length, (83, 128, 247); the first one barely moves.
TEST_F(ImportNormalMaps, TangentSpaceMapsAreBakedIntoTheObjectsFrameBesideTheColourTexture) {
    struct Row {
        const char* scale;
        Rgb top, bottom;
    };
    for (const Row& row : {Row{"[1,1,1]", {127, 204, 230}, {51, 128, 230}},
                           Row{"[2,1,1]", {127, 204, 230}, {83, 128, 247}}}) {
        SCOPED_TRACE(std::string("scale ") + row.scale);
        GltfWriter w;
        w.material(normalMaterial("bumpy", w.texture("bumps.png"), w.texture("bumpy.png")));
        const int mesh = quadMesh(w, 0, {1.0f});
        w.roots({w.node("{\"name\":\"panel\",\"mesh\":" + str(mesh) + ",\"scale\":" + row.scale + "}")});
        ASSERT_TRUE(w.write("src/bump.gltf", true));
        fs::remove_all("data/bump");

        Outcome r;
        const kelm::Scene s = import("src/bump.gltf", "data/bump.kelm", r);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("normal map"), std::string::npos) << r.err;
        ASSERT_EQ(s.materialCount, 1u);
        EXPECT_EQ(s.materials[0].texture, "bump/bumpy.png");
        int width = 0, height = 0;
        const std::vector<std::uint8_t> baked = decodeRgba("data/bump/bumpy.png.normal", width, height);
        ASSERT_EQ(width, 16);
        ASSERT_EQ(height, 16);
        expectNear(texel(baked, 5, 1), row.top, "on the quad, top");
        expectNear(texel(baked, 7, 3), row.top, "on the quad, corner");
        expectNear(texel(baked, 4, 6), row.bottom, "on the quad, bottom");
        // Grown a few texels past the quad, then flat.
        expectNear(texel(baked, 9, 1), row.top, "right of the quad");
        expectNear(texel(baked, 2, 6), row.bottom, "left of the quad");
        expectNear(texel(baked, 6, 10), row.bottom, "below the quad");
        expectNear(texel(baked, 13, 5), {128, 128, 255}, "far from the quad");
    }
}

// One baked map serves every surface with that colour texture. Where two of
// them want other normals at a texel (coordinates that mirror, or one mesh
// under another scale), one line says so; a mesh on two nodes alike does not.
TEST_F(ImportNormalMaps, SurfacesThatDisagreeAboutATexelAreSaidOnce) {
    struct Row {
        const char* what;
        std::vector<float> mirrors;
        const char* secondScale;
        bool said;
    };
    for (const Row& row : {Row{"one mesh on two nodes", {1.0f}, "[3,3,3]", false},
                           Row{"one mesh under a squashed node", {1.0f}, "[1,1,3]", true},
                           Row{"mirrored halves on one map", {1.0f, -1.0f}, "[1,1,1]", true}}) {
        SCOPED_TRACE(row.what);
        GltfWriter w;
        w.material(normalMaterial("tile", w.texture("bumps.png")));
        const int mesh = quadMesh(w, 0, row.mirrors);
        w.roots({w.node("{\"name\":\"a\",\"mesh\":" + str(mesh) + "}"),
                 w.node("{\"name\":\"b\",\"mesh\":" + str(mesh) + ",\"translation\":[5,0,0],\"scale\":" +
                        row.secondScale + "}")});
        ASSERT_TRUE(w.write("src/tiles.gltf", true));
        fs::remove_all("data/tiles");

        Outcome r;
        import("src/tiles.gltf", "data/tiles.kelm", r);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string line = "normal map overlaps: 1 baked normal maps";
        EXPECT_EQ(r.err.find(line) != std::string::npos, row.said) << r.err;
        EXPECT_EQ(r.err.find(line), r.err.rfind(line)) << r.err;
        if (row.said) {
            EXPECT_NE(r.err.find("(\"tiles/tile.png\")"), std::string::npos) << r.err;
        }
        // Without a colour texture the material gets a white one to name the map after.
        int width = 0, height = 0;
        const std::vector<std::uint8_t> colour = decodeRgba("data/tiles/tile.png", width, height);
        ASSERT_FALSE(colour.empty());
        EXPECT_EQ(texel(colour, 0, 0), (Rgb{255, 255, 255}));
        const std::vector<std::uint8_t> baked = decodeRgba("data/tiles/tile.png.normal", width, height);
        ASSERT_EQ(width, 16);
        // The first surface's normals stay where the others disagree.
        expectNear(texel(baked, 5, 6), {51, 128, 230}, "lower half of the quad");
    }
}

}  // namespace
