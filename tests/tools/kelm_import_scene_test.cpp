// Runs the real kelm-assets import-scene on small glTF and Collada files that
// the tests write, and checks the scene file it writes value by value against
// what the source says, with the scene file's own rules (rotation order,
// 24 frames per second, the renderer's vertex-frame blend) worked out here.
#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "tests/tools/import_scene_run.h"
#include "tools/kelm-assets/import/gltf_writer.h"

namespace fs = std::filesystem;
using kelm::assets::GltfWriter;
using namespace kelm::test::import_scene;

namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

// The sum builds up in m, so m has to start zeroed, which the empty braces do. The product applies
// b first to a column vector and a after it, so swapping the arguments gives another rotation in
// general.
Mat3 multiply(const Mat3& a, const Mat3& b) {
    Mat3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[r][c] += a[r][k] * b[k][c];
    return m;
}

// The scene file's rotation: Rz(third) * Ry(first) * Rx(second), with the
// renderer's degree constant.
Mat3 sceneRotation(const float* angles) {
    // The angles are not stored in axis order: the first turns about Y, the second about X, the
    // third about Z. For {90, 0, 0} the matrix is {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}} up to
    // rounding, which takes +z to +x.
    const double a = angles[0] * 0.017453292, b = angles[1] * 0.017453292, c = angles[2] * 0.017453292;
    const Mat3 ry = {{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}};
    const Mat3 rx = {{{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}}};
    const Mat3 rz = {{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
    // The innermost product acts first on a vector, so the turn about X comes first, then Y, then
    // Z. With Y in the middle, a first angle of 90 or -90 makes the other two turn about the same
    // line, and different angle pairs then give one matrix.
    return multiply(rz, multiply(ry, rx));
}

// A rotation with the real part last, the order in which glTF stores its quaternions. The
// functions below take it as unit length and do not normalise it.
struct Quat {
    double x, y, z, w;
};

// The axis may have any length but zero, since it is divided by its length; a turn of 0 degrees
// still needs one. Dividing by 360 and not 180 gives the half angle in radians: 90 degrees about Y
// becomes (0, 0.7071, 0, 0.7071).
Quat axisAngle(double x, double y, double z, double degrees) {
    const double len = std::sqrt(x * x + y * y + z * z), h = degrees * M_PI / 360.0;
    return {x / len * std::sin(h), y / len * std::sin(h), z / len * std::sin(h), std::cos(h)};
}

// The expected side of the rotation checks, for column vectors as in sceneRotation: 90 degrees
// about Y gives the same matrix as the scene angles {90, 0, 0}. A quaternion and its negative give
// one matrix, since each term multiplies two components, so the sign that a converter picks does
// not matter to the tests.
Mat3 matrixOf(const Quat& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

// The source's blend between two rotation keys at share t, at constant turning speed: t = 0 gives
// a, and t = 1 gives b or its negative, which is the same rotation. b is taken by value because it
// may be negated here.
Quat slerp(const Quat& a, Quat b, double t) {
    double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A negative dot product means that the two lie more than half a turn apart as written.
    // Negating b keeps its rotation and makes the blend take the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Rounding can lift the dot product of two equal unit quaternions just above 1, where acos
    // gives no number, so it is capped first.
    const double th = std::acos(std::min(d, 1.0));
    // For two rotations this close, sin(th) is nearly zero and the weights below would divide by
    // it; a is then as good an answer as any blend.
    if (th < 1e-9) return a;
    const double wa = std::sin((1 - t) * th) / std::sin(th), wb = std::sin(t * th) / std::sin(th);
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// The largest gap between matching elements. Rotations are compared as matrices and not as angles,
// because different angle triples can stand for one rotation, at the poles above all, and the
// importer may write any of them.
double largestDifference(const Mat3& a, const Mat3& b) {
    double m = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m = std::max(m, std::fabs(a[r][c] - b[r][c]));
    return m;
}

// The components in glTF's x, y, z, w order, for accessors and for a node's rotation property.
// Rounding to float here means that the source file holds slightly different numbers from the
// double quaternion, one reason why the comparisons need a tolerance.
std::vector<float> q4(const Quat& q) { return {float(q.x), float(q.y), float(q.z), float(q.w)}; }

std::string str(int i) { return std::to_string(i); }

// A triangle primitive; targets is the text after the indices, if any.
std::string triangle(GltfWriter& w, int materialIndex, const std::string& targets = "") {
    // Each call adds four accessors of its own to the writer and returns only the JSON text that
    // refers to them, so the text belongs in a mesh of the same writer. The corners (0, 0), (1,
    // 0), (0, 1) keep every coordinate at 0 or 1, which makes scaled, flipped or moved results
    // easy to tell.
    const int p = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3), n = w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
    const int uv = w.floats({0, 0, 1, 0, 0, 1}, 2), i = w.indices({0, 1, 2});
    std::string json = "{\"attributes\":{\"POSITION\":" + str(p) + ",\"NORMAL\":" + str(n) + ",\"TEXCOORD_0\":" +
                       str(uv) + "},\"indices\":" + str(i);
    // A negative index leaves the member out, so the primitive names no material. The targets text
    // is pasted straight behind this, so it has to bring its own leading comma.
    if (materialIndex >= 0) json += ",\"material\":" + str(materialIndex);
    return json + targets + "}";
}

// Googletest builds a new fixture object for each test, so dir_ is made before SetUp runs and
// destroyed after the test's body. The tests count on that separation: several write fixed
// relative names such as wood.png or turn.kelm with contents of their own.
class ImportScene : public ::testing::Test {
protected:
    void SetUp() override {
        // These tests need the built tool. A skip in SetUp keeps the body from running, so a tree
        // without the tool reports skipped tests and not a row of failed ones.
        if (!fs::exists(kAssets)) GTEST_SKIP() << "not built yet: " << kAssets;
    }
    kelm::test::ScopedWorkDir dir_;
};

// A parent with a child whose rotation is keyed from 0.25 s to 1.3 s: 25.2
// scene frames, so keys on frames 0 to 25 and one more on 25.2.
TEST_F(ImportScene, HierarchyAndRotationAnimationBecomeObjectsAndKeysAt24FramesPerSecond) {
    GltfWriter w;
    const int mesh = w.mesh("{\"primitives\":[" + triangle(w, -1) + "]}");
    const int arm = w.node("{\"name\":\"arm\",\"mesh\":" + str(mesh) + ",\"translation\":[0,4,0]}");
    // Two siblings share a name on purpose. The first keeps it and the second has to come out as
    // "twin.1", with a note on standard error that counts one renamed node.
    const int twinA = w.node("{\"name\":\"twin\",\"mesh\":" + str(mesh) + "}");
    const int twinB = w.node("{\"name\":\"twin\",\"mesh\":" + str(mesh) + "}");
    const int base = w.node("{\"name\":\"base\",\"translation\":[1,2,3],\"children\":[" + str(arm) + "," +
                            str(twinA) + "," + str(twinB) + "]}");
    w.roots({base});
    // The two turns have unrelated axes, so the keys between them mix all three scene angles. A
    // sampler that blended the angles of the two end keys in a straight line would miss the slerp
    // path checked below.
    const Quat q0 = axisAngle(0, 1, 0, 30), q1 = axisAngle(1, 2, 3, 150);
    std::vector<float> values = q4(q0);
    for (float v : q4(q1)) values.push_back(v);
    // The first key sits at 0.25 s, not at zero. The importer is expected to move the animation so
    // that this key lands on frame 0; the scene then lasts 1.3 - 0.25 = 1.05 s, or 25.2 frames.
    const int input = w.floats({0.25f, 1.3f}, 1), output = w.floats(values, 4);
    w.animation("{\"channels\":[{\"sampler\":0,\"target\":{\"node\":" + str(arm) +
                ",\"path\":\"rotation\"}}],\"samplers\":[{\"input\":" + str(input) + ",\"output\":" + str(output) + "}]}");
    ASSERT_TRUE(w.write("arm.gltf", true));

    Outcome r;
    const kelm::Scene s = import("arm.gltf", "arm.kelm", r);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_NE(s.root(), nullptr);
    EXPECT_EQ(s.root()->name, "base");
    EXPECT_EQ(s.root()->parent, "");
    // A node that does not move gets a single key with its fixed transform. The same goes for
    // "base" here though a child of it is animated.
    ASSERT_EQ(s.root()->keys.size(), 1u);
    EXPECT_FLOAT_EQ(s.root()->keys[0].translation[0], 1.0f);
    EXPECT_FLOAT_EQ(s.root()->keys[0].translation[2], 3.0f);
    ASSERT_NE(object(s, "twin"), nullptr);
    ASSERT_NE(object(s, "twin.1"), nullptr);
    EXPECT_EQ(object(s, "twin.1")->parent, "base");
    EXPECT_NE(r.err.find("renamed objects: 1 nodes whose names repeat, renamed (\"twin\" -> \"twin.1\")"),
              std::string::npos) << r.err;
    EXPECT_EQ(s.root()->childCount, 3u);

    const kelm::SceneObject* a = object(s, "arm");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent, "base");
    EXPECT_EQ(a->vertexCount, 3u);
    EXPECT_EQ(a->indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(a->positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(a->normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    // glTF's v runs down the picture; the scene file's (as the shader flips it) up.
    EXPECT_EQ(a->texcoords, (std::vector<float>{0, 1, 1, 1, 0, 0}));
    // 26 keys on the whole frames 0 to 25 and one on 25.2, so that the motion ends exactly on the
    // source's last key and not on the frame before it.
    ASSERT_EQ(a->keys.size(), 27u);
    for (std::size_t i = 0; i < a->keys.size(); ++i) {
        const kelm::ObjectKey& k = a->keys[i];
        SCOPED_TRACE("key " + std::to_string(i));
        EXPECT_FLOAT_EQ(k.frame, i < 26 ? float(i) : 25.2f);
        // Only the rotation is animated, so the node's own translation has to be repeated in each
        // key and not fall back to zero.
        EXPECT_FLOAT_EQ(k.translation[1], 4.0f);
        // Frame 12 is 0.5 s after the first key, a share of 0.5 / 1.05 = 0.476; the last key gives
        // 25.2 / 24 / 1.05 = 1.
        const double t = k.frame / 24.0 / 1.05;  // share of the source's key interval
        EXPECT_LT(largestDifference(sceneRotation(k.rotation), matrixOf(slerp(q0, q1, t))), 2e-5);
        if (i) {
            // One rotation has many angle triples, and the matrix check above accepts them all.
            // This one asks for neighbours that stay close: a step from 179 to -179 degrees is a
            // small turn in space, but anything that blends the angles would swing 358 degrees
            // between the two keys.
            for (int c = 0; c < 3; ++c) EXPECT_LT(std::fabs(k.rotation[c] - a->keys[i - 1].rotation[c]), 20.0f);
        }
    }
    // The end keys fall on the source's own quaternions with nothing blended, so they are held to
    // a tolerance ten times tighter than the keys between.
    EXPECT_LT(largestDifference(sceneRotation(a->keys.front().rotation), matrixOf(q0)), 2e-6);
    EXPECT_LT(largestDifference(sceneRotation(a->keys.back().rotation), matrixOf(q1)), 2e-6);

    // The tool's own reader has to agree with the file: 25.2 frames at 24 per second print as 1.05
    // s.
    const Outcome info = run("scene-info arm.kelm");
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"arm\", 3 vertices x 1 frames, 1 triangles"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("27 keys frames 0..25.2 (0.00..1.05 s)"), std::string::npos) << info.out;
}

// Repeated names are made unique, and a child of a renamed node names its
// parent by the new name: under the old one it would hang from the first
// node of that name, or from nothing.
TEST_F(ImportScene, ChildrenOfRenamedNodesNameTheirParentByItsNewName) {
    GltfWriter w;
    const int mesh = w.mesh("{\"primitives\":[" + triangle(w, -1) + "]}");
    // The repeated nodes carry different translations, since their names cannot tell them apart.
    // After the import, y = 5 shows which source node became "twin.1" and x = 2 which one became
    // "kid.1".
    const int kidA = w.node("{\"name\":\"kid\",\"mesh\":" + str(mesh) + ",\"translation\":[1,0,0]}");
    const int kidB = w.node("{\"name\":\"kid\",\"mesh\":" + str(mesh) + ",\"translation\":[2,0,0]}");
    const int twinA = w.node("{\"name\":\"twin\",\"children\":[" + str(kidA) + "]}");
    const int twinB = w.node("{\"name\":\"twin\",\"translation\":[0,5,0],\"children\":[" + str(kidB) + "]}");
    w.roots({w.node("{\"name\":\"root\",\"children\":[" + str(twinA) + "," + str(twinB) + "]}")});
    ASSERT_TRUE(w.write("twins.gltf", true));
    Outcome r;
    const kelm::Scene s = import("twins.gltf", "twins.kelm", r);
    const kelm::SceneObject* second = object(s, "twin.1");
    const kelm::SceneObject* secondKid = object(s, "kid.1");
    ASSERT_NE(second, nullptr) << r.err;
    ASSERT_NE(secondKid, nullptr) << r.err;
    EXPECT_FLOAT_EQ(second->keys[0].translation[1], 5.0f);
    EXPECT_FLOAT_EQ(secondKid->keys[0].translation[0], 2.0f);
    EXPECT_EQ(secondKid->parent, "twin.1");
    EXPECT_EQ(object(s, "kid")->parent, "twin");
    ASSERT_EQ(second->childCount, 1u);
    // Parents are written as names, so this checks the other direction: the loaded scene's child
    // pointers have to lead to the very objects that the name lookup finds.
    EXPECT_EQ(second->children[0], secondKid);
    ASSERT_EQ(object(s, "twin")->childCount, 1u);
    EXPECT_EQ(object(s, "twin")->children[0], object(s, "kid"));
}

// Static rotations, including both gimbal-lock poles and half turns: the
// written angles rebuild each quaternion's matrix with the scene file's order.
TEST_F(ImportScene, RotationsConvertToTheSceneFilesAnglesAndOrder) {
    // Rows 1 and 2 sit on the poles and row 7 a hair beside one, where a converter has to choose
    // how to split the turn between the second and third angles. Row 6 turns by more than 180
    // degrees, so its quaternion has a negative real part.
    const Quat rows[] = {axisAngle(1, 0, 0, 0),     axisAngle(0, 1, 0, 90),   axisAngle(0, 1, 0, -90),
                         axisAngle(1, 0, 0, 180),   axisAngle(0, 0, 1, 135),  axisAngle(1, 1, 0, 90),
                         axisAngle(-2, 1, 5, 200),  axisAngle(0.2, 1, 0.1, 89.999)};
    GltfWriter w;
    const int mesh = w.mesh("{\"primitives\":[" + triangle(w, -1) + "]}");
    std::string children;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::vector<float> q = q4(rows[i]);
        const int n = w.node("{\"name\":\"r" + std::to_string(i) + "\",\"mesh\":" + str(mesh) + ",\"rotation\":" +
                             kelm::assets::jsonNumbers(q) + "}");
        children += (i ? "," : "") + str(n);
    }
    w.roots({w.node("{\"name\":\"root\",\"children\":[" + children + "]}")});
    ASSERT_TRUE(w.write("turns.gltf", true));
    Outcome r;
    const kelm::Scene s = import("turns.gltf", "turns.kelm", r);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const kelm::SceneObject* o = object(s, "r" + std::to_string(i));
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->keys.size(), 1u);
        // The expected quaternion is rounded to float as the written one was. Near a pole a tiny
        // change in the quaternion moves the angles a lot, so both sides should start from the
        // same numbers.
        const Quat q = {float(rows[i].x), float(rows[i].y), float(rows[i].z), float(rows[i].w)};
        EXPECT_LT(largestDifference(sceneRotation(o->keys[0].rotation), matrixOf(q)), 2e-5) << "row " << i;
    }
    // 90 degrees about Y is the first angle alone.
    EXPECT_NEAR(object(s, "r1")->keys[0].rotation[0], 90.0f, 1e-3f);
}

// The renderer's vertex-frame blend (frame h into frame h + 1, one step ahead
// of the frame numbers) at scene frame d, for vertex v's position component c.
float shownPosition(const kelm::SceneObject& o, float d, std::uint32_t v, int c) {
    // Needs at least one frame, or last wraps round, and frame numbers that increase, or the
    // search and the division below go wrong.
    const std::vector<float>& n = o.frameNumbers;
    const std::size_t last = n.size() - 1;
    // Positions are packed frame after frame, three floats to a vertex. With 3 vertices, frame 2,
    // vertex 1, component 0 is at (2 * 3 + 1) * 3 = 21.
    auto at = [&](std::size_t f) { return o.positions[(f * o.vertexCount + v) * 3 + std::size_t(c)]; };
    // Times up to the first frame number hold the first shape, and times past the last one hold
    // the last. The search below therefore starts with d between the two.
    if (n.size() == 1 || d <= n[0]) return at(0);
    if (d > n[last]) return at(last);
    std::size_t h = 0;
    while (h < last && n[h] < d) ++h;
    // h is the first frame whose number is not below d, and the blend runs from it into the next
    // one. At d = 6.25 with a frame on each number, h is 7, k is 8 and u is 0.75, so the result is
    // 0.75 of frame 7 and 0.25 of frame 8. For this to show the shape of time 6.25, frame 7 has to
    // hold the shape of time 6 and frame 8 that of time 7.
    const std::size_t k = h < last ? h + 1 : h;
    // On the last frame there is no next one, so k equals h. The test then avoids a division by
    // zero and gives the last shape its full weight.
    const float u = k != h ? (n[h] - d) / (n[k] - n[h]) : 0.0f;
    return u * at(h) + (1.0f - u) * at(k);
}

// A morph target whose weight runs 0 to 1 over one second: the shape that
// the renderer shows at each scene time is the source's shape at that time.
TEST_F(ImportScene, MorphTargetAnimationIsBakedIntoVertexFramesThatPlayInTime) {
    GltfWriter w;
    // At full weight the target lifts vertex 0 by 2 in z and vertex 2 by 3 in y, and leaves vertex
    // 1 alone. Different sizes on different axes show up any mix-up of vertices or components.
    const int delta = w.floats({0, 0, 2, 0, 0, 0, 0, 3, 0}, 3);
    const std::string targets = ",\"targets\":[{\"POSITION\":" + str(delta) + "}]";
    const int morphing = w.mesh("{\"primitives\":[" + triangle(w, -1, targets) + "],\"weights\":[0]}");
    // The same target with a fixed weight and no animation. It has to end up in the plain
    // positions: vertex 0 at z = 0.5 * 2 = 1 and vertex 2 at y = 1 + 0.5 * 3 = 2.5, in a single
    // frame.
    const int halfway = w.mesh("{\"primitives\":[" + triangle(w, -1, targets) + "],\"weights\":[0.5]}");
    const int blob = w.node("{\"name\":\"blob\",\"mesh\":" + str(morphing) + "}");
    const int still = w.node("{\"name\":\"still\",\"mesh\":" + str(halfway) + "}");
    w.roots({w.node("{\"name\":\"root\",\"children\":[" + str(blob) + "," + str(still) + "]}")});
    const int input = w.floats({0.0f, 1.0f}, 1), output = w.floats({0.0f, 1.0f}, 1);
    w.animation("{\"channels\":[{\"sampler\":0,\"target\":{\"node\":" + str(blob) +
                ",\"path\":\"weights\"}}],\"samplers\":[{\"input\":" + str(input) + ",\"output\":" + str(output) + "}]}");
    ASSERT_TRUE(w.write("morph.gltf", true));
    Outcome r;
    const kelm::Scene s = import("morph.gltf", "morph.kelm", r);
    const kelm::SceneObject* o = object(s, "blob");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->vertexCount, 3u);
    ASSERT_GT(o->frameCount(), 24u);
    // The times include one before the start, both ends, points between frames and two after the
    // end, so the clamping and the blend are both tried. Whole frames alone would not show a shape
    // stored one step early or late as clearly at the ends.
    for (float d : {-1.0f, 0.0f, 0.5f, 1.0f, 6.25f, 12.0f, 17.5f, 23.9f, 24.0f, 24.5f, 30.0f}) {
        // The source's weight at this frame, held at 0 before the animation and at 1 after it. At
        // d = 6.25 it is 0.2604, which puts vertex 0 at z = 0.5208 and vertex 2 at y = 1.78125.
        const float w0 = std::clamp(d / 24.0f, 0.0f, 1.0f);
        EXPECT_NEAR(shownPosition(*o, d, 0, 2), 2.0f * w0, 1e-4f) << "frame " << d;
        EXPECT_NEAR(shownPosition(*o, d, 2, 1), 1.0f + 3.0f * w0, 1e-4f) << "frame " << d;
        EXPECT_FLOAT_EQ(shownPosition(*o, d, 1, 0), 1.0f) << "frame " << d;
    }
    const kelm::SceneObject* h = object(s, "still");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->frameCount(), 1u);
    EXPECT_FLOAT_EQ(h->positions[2], 1.0f);
    EXPECT_FLOAT_EQ(h->positions[7], 2.5f);
}

// The camera and the first two point lights, one key per scene frame in world
// space; a spot light and a third point light are said and left out.
TEST_F(ImportScene, CameraAndPointLightsAreSampledOncePerFrame) {
    GltfWriter w;
    const int mesh = w.mesh("{\"primitives\":[" + triangle(w, -1) + "]}");
    // The aspect ratio of 1.5 is chosen to differ from the 16:9 that the expected horizontal angle
    // is worked out with. The importer keeps the vertical angle and has to say that the source's
    // aspect is not the one shown.
    w.camera("{\"type\":\"perspective\",\"perspective\":{\"yfov\":0.8,\"aspectRatio\":1.5,\"znear\":0.1,\"zfar\":100}}");
    w.light("{\"type\":\"point\",\"color\":[1,0.5,0.25],\"intensity\":3}");
    w.light("{\"type\":\"point\",\"color\":[0,1,0],\"intensity\":0.5}");
    w.light("{\"type\":\"spot\",\"spot\":{}}");
    w.light("{\"type\":\"point\"}");
    const std::vector<float> turn = q4(axisAngle(0, 1, 0, 90));
    const int cam = w.node("{\"name\":\"cam\",\"camera\":0,\"translation\":[0,0,10],\"rotation\":" +
                           kelm::assets::jsonNumbers(turn) + "}");
    const int lamp = w.node("{\"name\":\"lamp\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}");
    // The lamp hangs under a moved parent, so its light's position is right only if the whole
    // chain of transforms is applied: 4 from the lamp's own keys plus 1 from the rig gives the y =
    // 5 expected below.
    const int rig = w.node("{\"name\":\"rig\",\"translation\":[0,1,0],\"children\":[" + str(lamp) + "]}");
    const int green = w.node("{\"name\":\"green\",\"translation\":[7,8,9],\"extensions\":{\"KHR_lights_punctual\":{\"light\":1}}}");
    const int spot = w.node("{\"name\":\"spot\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":2}}}");
    const int third = w.node("{\"name\":\"third\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":3}}}");
    const int geometry = w.node("{\"name\":\"thing\",\"mesh\":" + str(mesh) + "}");
    // The point lights come in one order both as nodes and as lights: lamp, green, third. Which of
    // them are the first two is therefore the same whichever order is followed.
    w.roots({w.node("{\"name\":\"root\",\"children\":[" + str(geometry) + "," + str(cam) + "," + str(rig) + "," +
                    str(green) + "," + str(spot) + "," + str(third) + "]}")});
    const int input = w.floats({0.0f, 1.0f}, 1), output = w.floats({0, 4, 0, 10, 4, 0}, 3);
    w.animation("{\"channels\":[{\"sampler\":0,\"target\":{\"node\":" + str(lamp) +
                ",\"path\":\"translation\"}}],\"samplers\":[{\"input\":" + str(input) + ",\"output\":" + str(output) + "}]}");
    ASSERT_TRUE(w.write("lit.gltf", true));

    Outcome r;
    const kelm::Scene s = import("lit.gltf", "lit.kelm", r);
    // One second is frames 0 to 24, so 25 keys. The camera and the second light stand still and
    // still get a key on each frame, unlike an object at rest, which has one.
    ASSERT_EQ(s.cameraKeyCount, 25u);
    ASSERT_EQ(s.lightKeyCount[0], 25u);
    ASSERT_EQ(s.lightKeyCount[1], 25u);
    for (std::uint32_t f : {0u, 12u, 24u}) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const kelm::CameraKey& c = s.cameraKeys[f];
        EXPECT_NEAR(c.position[0], 0.0f, 1e-5f);
        EXPECT_NEAR(c.position[2], 10.0f, 1e-5f);
        // A quarter turn about Y points the camera's -Z at -X.
        EXPECT_NEAR(c.direction[0], -1.0f, 1e-5f);
        EXPECT_NEAR(c.direction[2], 0.0f, 1e-5f);
        EXPECT_NEAR(c.up[1], 1.0f, 1e-5f);
        EXPECT_NEAR(c.verticalFov, 0.8f * 180.0f / float(M_PI), 1e-3f);
        // The picture's half height is tan(0.4) = 0.423 at distance 1, its half width 16 / 9 times
        // that, 0.752, and twice the arctangent is about 73.9 degrees. The source's own aspect of
        // 1.5 would give about 65.
        EXPECT_NEAR(c.horizontalFov, 2.0f * std::atan(16.0f / 9.0f * std::tan(0.4f)) * 180.0f / float(M_PI), 1e-3f);
        EXPECT_FLOAT_EQ(c.nearPlane, 0.1f);
        EXPECT_FLOAT_EQ(c.farPlane, 100.0f);
        const kelm::LightKey& l = s.lightKeys[0][f];
        EXPECT_NEAR(l.position[0], 10.0f * float(f) / 24.0f, 1e-4f);
        EXPECT_NEAR(l.position[1], 5.0f, 1e-5f);
        EXPECT_FLOAT_EQ(l.colour[0], 1.0f);
        EXPECT_FLOAT_EQ(l.colour[1], 0.5f);
        EXPECT_FLOAT_EQ(l.colour[2], 0.25f);
        EXPECT_FLOAT_EQ(l.intensity, 3.0f);
        EXPECT_FLOAT_EQ(s.lightKeys[1][f].position[2], 9.0f);
        EXPECT_FLOAT_EQ(s.lightKeys[1][f].intensity, 0.5f);
    }
    EXPECT_NE(r.err.find("kelm-assets: lights: 1 lights that are not point lights, left out (\"spot\")"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kelm-assets: more lights: 1 point lights after the first two, left out (\"third\")"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("camera aspect: 1"), std::string::npos) << r.err;

    // --scale multiplies every length; --fps thins the transform keys only.
    Outcome scaled;
    // Doubled lengths include the near plane, 0.1 to 0.2, along with positions and vertices. The
    // camera keeps its 25 keys at --fps 12, while the transform keys fall on frames 0, 2, 4 up to
    // 24, which makes 13.
    const kelm::Scene big = import("lit.gltf", "big.kelm", scaled, " --scale 2 --fps 12");
    ASSERT_EQ(big.cameraKeyCount, 25u);
    EXPECT_NEAR(big.cameraKeys[0].position[2], 20.0f, 1e-5f);
    EXPECT_FLOAT_EQ(big.cameraKeys[0].nearPlane, 0.2f);
    EXPECT_NEAR(big.lightKeys[0][24].position[0], 20.0f, 1e-4f);
    EXPECT_FLOAT_EQ(object(big, "thing")->positions[3], 2.0f);
    // A node that carries only a light is an object in the scene file too, with transform keys of
    // its own beside the light keys.
    const kelm::SceneObject* lamp0 = object(big, "lamp");
    ASSERT_EQ(lamp0->keys.size(), 13u);
    EXPECT_FLOAT_EQ(lamp0->keys[1].frame, 2.0f);
    EXPECT_NEAR(lamp0->keys[12].translation[0], 20.0f, 1e-4f);
}

// Materials: colours, specular and roughness from the metallic workflow,
// transparency only where glTF blends, clamping, and the colour texture
// copied beside the scene file (tinted when the base colour is not white).
TEST_F(ImportScene, MaterialsCarryTheirColoursAndTexturesIntoTheDataFolder) {
    // The first pixel has three different channels and the second a red of 10, so the tinted copy
    // can be checked channel by channel and on more than one pixel.
    const std::uint8_t pixels[] = {200, 100, 50, 255, 10, 20, 30, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    fs::create_directories("src");
    ASSERT_TRUE(kelm::writePng("src/bricks.png", 2, 2, 4, pixels));
    GltfWriter w;
    const int tex = w.texture("bricks.png");
    w.material("{\"name\":\"plain\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" + str(tex) +
               "},\"metallicFactor\":0,\"roughnessFactor\":0.3}}");
    w.material("{\"name\":\"tinted\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" + str(tex) +
               "},\"baseColorFactor\":[0.5,1,1,0.8],\"metallicFactor\":1},\"alphaMode\":\"BLEND\"}");
    w.material("{\"name\":\"red\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0,0,0.5]},\"normalTexture\":{\"index\":" +
               str(tex) + "}}");
    // The materials are named by the order in which they were added above: 0 is plain, 1 tinted, 2
    // red.
    const int m0 = w.mesh("{\"primitives\":[" + triangle(w, 0) + "]}");
    const int m1 = w.mesh("{\"primitives\":[" + triangle(w, 1) + "]}");
    const int m2 = w.mesh("{\"primitives\":[" + triangle(w, 2) + "]}");
    w.roots({w.node("{\"name\":\"a\",\"mesh\":" + str(m0) + "}"), w.node("{\"name\":\"b\",\"mesh\":" + str(m1) + "}"),
             w.node("{\"name\":\"c\",\"mesh\":" + str(m2) + "}")});
    // The document is edited as text before it is written. The searched texture entry is exactly
    // 12 characters long, and the samplers go in before the last closing brace, which makes them a
    // member of the top-level object. Only wrapS is set, so v keeps glTF's default, repeat.
    std::string doc = w.document();
    // Clamp the plain texture in u through a sampler.
    doc.replace(doc.find("{\"source\":0}"), 12, "{\"source\":0,\"sampler\":0}");
    doc.insert(doc.rfind('}'), ",\"samplers\":[{\"wrapS\":33071}]");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream("src/shaded.gltf") << doc;
    fs::create_directories("data");

    Outcome r;
    const kelm::Scene s = import("src/shaded.gltf", "data/shaded.kelm", r);
    ASSERT_EQ(s.materialCount, 3u);
    const kelm::SceneMaterial* plain = material(s, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->texture, "shaded/bricks.png");
    // With no base colour factor there is nothing to multiply in, so the picture has to arrive
    // byte for byte and not decoded and encoded again.
    EXPECT_EQ(readFile("data/shaded/bricks.png"), readFile("src/bricks.png"));
    // With a metallic factor of 0 the surface gets the fixed 4 percent reflectance that the
    // metallic workflow gives to non-metals.
    EXPECT_FLOAT_EQ(plain->specular[0], 0.04f);
    EXPECT_FLOAT_EQ(plain->roughness, 0.3f);
    EXPECT_FLOAT_EQ(plain->transparency, 0.0f);
    EXPECT_EQ(plain->clampU, 1);
    EXPECT_EQ(plain->clampV, 0);
    EXPECT_EQ(object(s, "a")->material, plain);

    const kelm::SceneMaterial* tinted = material(s, "tinted");
    ASSERT_NE(tinted, nullptr);
    // Transparency is the opposite of alpha: 1 - 0.8 = 0.2.
    EXPECT_NEAR(tinted->transparency, 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(tinted->specular[0], 0.5f);  // a metal reflects in its colour
    EXPECT_FLOAT_EQ(tinted->specular[1], 1.0f);
    EXPECT_FLOAT_EQ(tinted->roughness, 1.0f);
    // The tinted picture takes the material's name and not the source picture's. The plain
    // material uses bricks.png too, so writing the tint under that name would change its colours
    // as well.
    ASSERT_EQ(tinted->texture, "shaded/tinted.png");
    int width = 0, height = 0;
    const std::vector<std::uint8_t> tint = decodeRgba("data/shaded/tinted.png", width, height);
    ASSERT_EQ(width, 2);
    ASSERT_EQ(height, 2);
    // The factor multiplies the stored values directly: 200 * 0.5 = 100, with the other channels
    // unchanged. Index 4 is the second pixel's red, 10 * 0.5 = 5. A detour through linear light
    // would give other numbers.
    EXPECT_EQ(tint[0], 100);
    EXPECT_EQ(tint[1], 100);
    EXPECT_EQ(tint[2], 50);
    EXPECT_EQ(tint[4], 5);

    // An opaque glTF material ignores its alpha; its colour becomes a texture.
    const kelm::SceneMaterial* red = material(s, "red");
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->transparency, 0.0f);
    ASSERT_EQ(red->texture, "shaded/red.png");
    const std::vector<std::uint8_t> solid = decodeRgba("data/shaded/red.png", width, height);
    ASSERT_FALSE(solid.empty());
    EXPECT_EQ((std::vector<std::uint8_t>(solid.begin(), solid.begin() + 4)), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // Its normal map is baked beside the colour texture it was given.
    EXPECT_TRUE(fs::is_regular_file("data/shaded/red.png.normal"));
    EXPECT_EQ(r.err.find("normal map"), std::string::npos) << r.err;
}

// A texture inside the file is written out beside the scene and said.
TEST_F(ImportScene, EmbeddedTexturesAreWrittenOutAsFiles) {
    const std::uint8_t pixels[] = {9, 8, 7};
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(kelm::encodePng(1, 1, 3, pixels, png));
    GltfWriter w;
    // The mesh names material 0 before that material is added, and the material names texture 0,
    // which comes into being only in the text edits below. Both are plain indices that have to
    // hold once the file is written.
    const int mesh = w.mesh("{\"primitives\":[" + triangle(w, 0) + "]}");
    w.material("{\"name\":\"m\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}");
    w.roots({w.node("{\"name\":\"n\",\"mesh\":" + str(mesh) + "}")});
    std::string doc = w.document();
    // The picture as a buffer view of its own, as exporters embed it.
    const std::size_t offset = w.buffer().size();
    std::vector<std::uint8_t> buffer = w.buffer();
    buffer.insert(buffer.end(), png.begin(), png.end());
    std::ofstream("embedded.bin", std::ios::binary).write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
    const std::size_t at = doc.find("\"buffers\"");
    // Everything from the buffers member on is cut away and written anew, with the images and
    // textures put in front of it. This relies on the writer placing buffers after all the members
    // that are needed. The 999 holds the place of the view's index until the views are counted.
    doc = doc.substr(0, at) + "\"images\":[{\"bufferView\":999,\"mimeType\":\"image/png\"}],\"textures\":[{\"source\":0}],"
          "\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) + ",\"uri\":\"embedded.bin\"}]}\n";
    const std::size_t views = doc.find("\"bufferViews\":[") + 15;
    // Each view is one flat object, so the number of opening braces up to the closing bracket is
    // the number of views, and also the index that the next one will have.
    const int viewCount = int(std::count(doc.begin() + std::ptrdiff_t(views), doc.begin() + std::ptrdiff_t(doc.find(']', views)), '{'));
    // The views lie before the cut and the images after it, so this replacement does not move the
    // position kept in views. The new view is then added at the end of the array, with a leading
    // comma, since the geometry's views stand before it.
    doc.replace(doc.find("999"), 3, std::to_string(viewCount));
    doc.insert(doc.find(']', views), ",{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" +
                                         std::to_string(png.size()) + "}");
    std::ofstream("embedded.gltf") << doc;

    Outcome r;
    const kelm::Scene s = import("embedded.gltf", "emb.kelm", r);
    ASSERT_EQ(s.materialCount, 1u);
    const std::string name = s.materials[0].texture;
    ASSERT_EQ(name.rfind("emb/", 0), 0u) << name;
    // The very bytes that were embedded have to come out, not a new encoding of the picture.
    EXPECT_EQ(readFile(name), std::string(png.begin(), png.end()));
    EXPECT_NE(r.err.find("embedded textures: 1 textures inside the source file, written out as files"),
              std::string::npos) << r.err;
}

// The material "wood" on one triangle, in Collada, with one or two texture
// coordinate sets (both the same coordinates).
std::string colladaTriangle(int coordinateSets) {
    // Both sets use offset 1, so they share one index in each pair of the index list: "0 0 1 1 2
    // 2" is position and coordinate index for three corners, however many sets there are. The
    // caller has to supply the effect wood-fx and bind the symbol wood.
    std::string sets = R"(<input semantic="TEXCOORD" source="#tri-uv" offset="1" set="0"/>)";
    if (coordinateSets == 2) sets += R"(<input semantic="TEXCOORD" source="#tri-uv" offset="1" set="1"/>)";
    return R"(  <library_materials><material id="wood" name="wood"><instance_effect url="#wood-fx"/></material></library_materials>
  <library_geometries><geometry id="tri" name="tri"><mesh>
    <source id="tri-pos"><float_array id="tri-pos-a" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#tri-pos-a" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <source id="tri-uv"><float_array id="tri-uv-a" count="6">0 0 1 0 0 1</float_array>
      <technique_common><accessor source="#tri-uv-a" count="3" stride="2"><param name="S" type="float"/><param name="T" type="float"/></accessor></technique_common></source>
    <vertices id="tri-v"><input semantic="POSITION" source="#tri-pos"/></vertices>
    <triangles material="wood" count="1"><input semantic="VERTEX" source="#tri-v" offset="0"/>)" + sets + R"(<p>0 0 1 1 2 2</p></triangles>
  </mesh></geometry></library_geometries>)";
}

// Collada: a parent and a child that turns about Y from 0 to 90 degrees in
// one second, with a textured Phong material.
TEST_F(ImportScene, ColladaScenesImportLikeGltf) {
    // Text in place of a picture shows that an untinted texture is copied without being decoded; a
    // decoder would fail on it.
    std::ofstream("wood.png") << "not decoded, only copied";
    // The animation finds its target by the child node's id and the sid of its rotate element, so
    // those names have to stay in step with the channel. With Y up and a unit of one metre, the
    // importer has no axes to turn and no lengths to scale.
    std::ofstream("turn.dae") << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_images><image id="wood-img"><init_from>wood.png</init_from></image></library_images>
  <library_effects><effect id="wood-fx"><profile_COMMON>
    <newparam sid="surf"><surface type="2D"><init_from>wood-img</init_from></surface></newparam>
    <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
    <technique sid="common"><phong>
      <diffuse><texture texture="samp" texcoord="UVMap"/></diffuse>
      <specular><color>0.5 0.25 0.125 1</color></specular>
      <shininess><float>38</float></shininess>
    </phong></technique></profile_COMMON></effect></library_effects>
)" << colladaTriangle(1) << R"(
  <library_animations><animation id="spin">
    <source id="spin-in"><float_array id="spin-in-a" count="2">0 1</float_array>
      <technique_common><accessor source="#spin-in-a" count="2" stride="1"><param name="TIME" type="float"/></accessor></technique_common></source>
    <source id="spin-out"><float_array id="spin-out-a" count="2">0 90</float_array>
      <technique_common><accessor source="#spin-out-a" count="2" stride="1"><param name="ANGLE" type="float"/></accessor></technique_common></source>
    <source id="spin-ip"><Name_array id="spin-ip-a" count="2">LINEAR LINEAR</Name_array>
      <technique_common><accessor source="#spin-ip-a" count="2" stride="1"><param name="INTERPOLATION" type="name"/></accessor></technique_common></source>
    <sampler id="spin-s"><input semantic="INPUT" source="#spin-in"/><input semantic="OUTPUT" source="#spin-out"/><input semantic="INTERPOLATION" source="#spin-ip"/></sampler>
    <channel source="#spin-s" target="child/rotY.ANGLE"/>
  </animation></library_animations>
  <library_visual_scenes><visual_scene id="scene">
    <node id="parent" name="parent"><translate sid="location">5 0 0</translate>
      <node id="child" name="child"><translate sid="location">0 2 0</translate><rotate sid="rotY">0 1 0 0</rotate>
        <instance_geometry url="#tri"><bind_material><technique_common><instance_material symbol="wood" target="#wood"/></technique_common></bind_material></instance_geometry>
      </node>
    </node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
    Outcome r;
    const kelm::Scene s = import("turn.dae", "turn.kelm", r);
    const kelm::SceneObject* parent = object(s, "parent");
    const kelm::SceneObject* child = object(s, "child");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, "parent");
    EXPECT_FLOAT_EQ(parent->keys[0].translation[0], 5.0f);
    ASSERT_EQ(child->keys.size(), 25u);
    for (std::size_t f : {std::size_t(0), std::size_t(12), std::size_t(24)}) {
        EXPECT_FLOAT_EQ(child->keys[f].frame, float(f));
        EXPECT_NEAR(child->keys[f].translation[1], 2.0f, 1e-5f);
        // The child turns evenly, so frame 12 of 24 is at 45 degrees. The comparison is again on
        // matrices, so the importer is free in how it writes the angles.
        const float angles[3] = {90.0f * float(f) / 24.0f, 0.0f, 0.0f};
        EXPECT_LT(largestDifference(sceneRotation(child->keys[f].rotation), sceneRotation(angles)), 2e-5) << f;
    }
    ASSERT_EQ(child->vertexCount, 3u);
    ASSERT_NE(child->material, nullptr);
    EXPECT_EQ(child->material->name, "wood");
    EXPECT_EQ(child->material->texture, "turn/wood.png");
    EXPECT_FLOAT_EQ(child->material->specular[1], 0.25f);
    // The shininess of 38 gives 1 - 26 / 52, a roughness of 0.5.
    EXPECT_NEAR(child->material->roughness, 1.0f - (38.0f - 12.0f) / 52.0f, 1e-6f);
    EXPECT_EQ(readFile("turn/wood.png"), "not decoded, only copied");
    EXPECT_EQ(s.cameraKeyCount, 1u);  // a camera looking at it all
    EXPECT_NE(r.err.find("camera: 1 source without a camera"), std::string::npos) << r.err;
}

// A Collada light map (its ambient texture) lies beside the colour texture
// when it uses the first coordinate set, the only one carried; one made for a
// second set would land wrong, so it is left out and said. A colour texture
// on the second set is shown with the first, and said.
TEST_F(ImportScene, TexturesOnASecondCoordinateSetAreSaid) {
    // The two files differ in content, so the check on the light file also shows that the right
    // picture was copied and not the colour texture twice.
    std::ofstream("wood.png") << "colour";
    std::ofstream("glow.png") << "light";
    // The rows are: both textures on the first set, the light map on the second, and the colour
    // texture on the second. The document below binds the name UVMap to set 0 and UV2 to set 1.
    const struct {
        const char* colourSet;
        const char* lightSet;
        bool lightKept;
    } cases[] = {{"UVMap", "UVMap", true}, {"UVMap", "UV2", false}, {"UV2", "UVMap", true}};
    for (const auto& c : cases) {
        // The first row leaves a light map in this folder. Without the removal the second row
        // would find it there and look as if the left-out map had been written.
        std::filesystem::remove_all("lit");
        std::ofstream("lit.dae") << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_images><image id="wood-img"><init_from>wood.png</init_from></image><image id="glow-img"><init_from>glow.png</init_from></image></library_images>
  <library_effects><effect id="wood-fx"><profile_COMMON>
    <newparam sid="surf"><surface type="2D"><init_from>wood-img</init_from></surface></newparam>
    <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
    <newparam sid="gsurf"><surface type="2D"><init_from>glow-img</init_from></surface></newparam>
    <newparam sid="gsamp"><sampler2D><source>gsurf</source></sampler2D></newparam>
    <technique sid="common"><phong>
      <ambient><texture texture="gsamp" texcoord=")" << c.lightSet << R"("/></ambient>
      <diffuse><texture texture="samp" texcoord=")" << c.colourSet << R"("/></diffuse>
    </phong></technique></profile_COMMON></effect></library_effects>
)" << colladaTriangle(2) << R"(
  <library_visual_scenes><visual_scene id="scene">
    <node id="lit" name="lit"><instance_geometry url="#tri"><bind_material><technique_common><instance_material symbol="wood" target="#wood"><bind_vertex_input semantic="UVMap" input_semantic="TEXCOORD" input_set="0"/><bind_vertex_input semantic="UV2" input_semantic="TEXCOORD" input_set="1"/></instance_material></technique_common></bind_material></instance_geometry></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
        Outcome r;
        const kelm::Scene s = import("lit.dae", "lit.kelm", r);
        const kelm::SceneObject* lit = object(s, "lit");
        const std::string row = std::string(c.colourSet) + " " + c.lightSet + ": " + r.err;
        ASSERT_NE(lit, nullptr) << row;
        ASSERT_NE(lit->material, nullptr) << row;
        EXPECT_EQ(lit->material->texture, "lit/wood.png") << row;
        EXPECT_EQ(std::filesystem::exists("lit/wood.png.light"), c.lightKept) << row;
        if (c.lightKept) {
            EXPECT_EQ(readFile("lit/wood.png.light"), "light") << row;
        }
        const bool lightSaid =
            r.err.find("light maps on a texture coordinate set other than the first, left out (\"wood\")") !=
            std::string::npos;
        const bool colourSaid = r.err.find("colour textures on a texture coordinate set other than the first, "
                                           "shown with the first (\"wood\")") != std::string::npos;
        // Each note has to appear in exactly the row it belongs to, so a note said for nothing
        // fails as well as a missing one.
        EXPECT_EQ(lightSaid, !c.lightKept) << row;
        // Made a string first so that the characters are compared and not two pointers.
        EXPECT_EQ(colourSaid, std::string(c.colourSet) != "UVMap") << row;
    }
}

// FBX, written by Assimp's exporter from a scene built here: a parent and a
// child that turns about Y from 0 to 90 degrees over 1.25 s, with a textured
// Phong material. ASCII FBX: the binary files of Assimp 5.2's exporter do not
// read back. Its exporter takes key times as seconds whatever the ticks per
// second, and writes the take's end as whole seconds of the duration.
std::unique_ptr<aiScene> turningScene() {
    // The scene owns all that is hung on it below and frees it in its destructor, with delete and
    // delete[]. Hence the bare new for single objects and new[] for arrays, even arrays of one,
    // and a count set beside each array.
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("root");
    aiNode* parent = new aiNode("parent");
    aiNode* child = new aiNode("child");
    aiMatrix4x4::Translation(aiVector3D(5, 0, 0), parent->mTransformation);
    aiMatrix4x4::Translation(aiVector3D(0, 2, 0), child->mTransformation);
    scene->mRootNode->addChildren(1, &parent);
    parent->addChildren(1, &child);
    // The mesh hangs on the child, so the child is both the object that moves and the one with
    // geometry and a material.
    child->mNumMeshes = 1;
    child->mMeshes = new unsigned[1]{0};

    auto* mesh = new aiMesh();
    mesh->mName = "tri";
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNormals = new aiVector3D[3]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->mTextureCoords[0] = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Assimp keeps texture coordinates in 3D vectors; the count says that only the first two
    // components mean anything.
    mesh->mNumUVComponents[0] = 2;
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1]{mesh};

    auto* wood = new aiMaterial();
    const aiString name("wood"), file("wood.png");
    const aiColor3D white(1, 1, 1), specular(0.5f, 0.25f, 0.125f);
    const float shininess = 38.0f;
    wood->AddProperty(&name, AI_MATKEY_NAME);
    wood->AddProperty(&white, 1, AI_MATKEY_COLOR_DIFFUSE);
    wood->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    wood->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    wood->AddProperty(&file, AI_MATKEY_TEXTURE_DIFFUSE(0));
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1]{wood};

    auto* turn = new aiNodeAnim();
    turn->mNodeName = "child";
    // The channel stands for the node's whole local transform, so it needs position and scaling
    // keys as well, though only the rotation changes. The position keys repeat the node's (0, 2,
    // 0), which the tests expect to find in each key.
    turn->mNumPositionKeys = turn->mNumRotationKeys = turn->mNumScalingKeys = 2;
    turn->mPositionKeys = new aiVectorKey[2]{{0.0, {0, 2, 0}}, {1.25, {0, 2, 0}}};
    const Quat q = axisAngle(0, 1, 0, 90);
    // Assimp's quaternion takes the real part first, while Quat keeps it last.
    turn->mRotationKeys = new aiQuatKey[2]{{0.0, aiQuaternion()},
                                           {1.25, aiQuaternion(float(q.w), float(q.x), float(q.y), float(q.z))}};
    turn->mScalingKeys = new aiVectorKey[2]{{0.0, {1, 1, 1}}, {1.25, {1, 1, 1}}};
    auto* animation = new aiAnimation();
    animation->mTicksPerSecond = 1.0;
    // The duration is longer than the last key at 1.25 s because the exporter keeps whole seconds:
    // 1.25 would end the take at 1 s, before that key.
    animation->mDuration = 2.0;
    animation->mNumChannels = 1;
    animation->mChannels = new aiNodeAnim*[1]{turn};
    scene->mNumAnimations = 1;
    scene->mAnimations = new aiAnimation*[1]{animation};
    return scene;
}

// The turning scene as ASCII FBX with some of its global settings changed.
std::string fbxWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    const std::unique_ptr<aiScene> source = turningScene();
    Assimp::Exporter exporter;
    if (exporter.Export(source.get(), "fbxa", "exported.fbx") != AI_SUCCESS) {
        // The assertions that return on failure work only in functions that return void, so a
        // failure is recorded by hand and an empty text returned.
        ADD_FAILURE() << exporter.GetErrorString();
        return "";
    }
    // The exporter writes to a file, so the text is read back and the file removed, leaving only
    // what the tests write themselves.
    std::string text = readFile("exported.fbx");
    fs::remove("exported.fbx");
    // The changes are applied one after another, each to the first match in the text as the
    // earlier ones left it. A setting that is not found counts as a failure, since the test would
    // otherwise import the unchanged file without noticing.
    for (const auto& [from, to] : changes) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos) ADD_FAILURE() << "not in the exported file: " << from;
        else text.replace(at, from.size(), to);
    }
    return text;
}

// A setting line of an exported FBX file's global settings.
std::string fbxSetting(const std::string& name, const std::string& type, const std::string& value) {
    // The quotes around the name keep a search for FrontAxis from matching FrontAxisSign, or any
    // longer name that ends in the same letters. The type decides the second type word: Integer
    // for int, Number for the rest.
    return "\"" + name + "\", \"" + type + "\", \"" + (type == "int" ? "Integer" : "Number") + "\", \"\", " + value;
}

// Written as it is (Y up), and with its axis system said to be Z up, as 3D
// packages of that kind write it: then the root turns the file's Z to Y. Both
// count in metres here (the units have a test of their own).
TEST_F(ImportScene, FbxScenesImportLikeGltfAndStandUpright) {
    std::ofstream("wood.png") << "not decoded, only copied";
    // The scene's lengths are meant as metres, so the unit is raised to 100 centimetres and the
    // importer should leave the numbers as they are.
    const std::pair<std::string, std::string> metres = {fbxSetting("UnitScaleFactor", "double", "1"),
                                                        fbxSetting("UnitScaleFactor", "double", "100")};
    std::ofstream("turn.fbx") << fbxWith({metres});
    std::ofstream("standing.fbx") << fbxWith({metres,
                                              {fbxSetting("UpAxis", "int", "1"), fbxSetting("UpAxis", "int", "2")},
                                              {fbxSetting("FrontAxis", "int", "2"), fbxSetting("FrontAxis", "int", "1")},
                                              {fbxSetting("FrontAxisSign", "int", "1"),
                                               fbxSetting("FrontAxisSign", "int", "-1")}});

    struct Row {
        const char* file;
        Mat3 rootTurn;
    };
    // The second matrix sends the file's z axis (0, 0, 1) to (0, 1, 0) and its y axis to (0, 0,
    // -1). The turn has to sit in the root alone: the parent's translation and the vertices below
    // are expected unchanged in both rows.
    for (const Row& row : {Row{"turn.fbx", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
                           Row{"standing.fbx", {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}}}) {
        SCOPED_TRACE(row.file);
        Outcome r;
        const kelm::Scene s = import(row.file, "turn.kelm", r);
        ASSERT_NE(s.root(), nullptr);
        ASSERT_EQ(s.root()->keys.size(), 1u);
        EXPECT_LT(largestDifference(sceneRotation(s.root()->keys[0].rotation), row.rootTurn), 1e-6);
        const kelm::SceneObject* parent = object(s, "parent");
        const kelm::SceneObject* child = object(s, "child");
        ASSERT_NE(parent, nullptr);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(parent->parent, s.root()->name);
        EXPECT_EQ(child->parent, "parent");
        EXPECT_FLOAT_EQ(parent->keys[0].translation[0], 5.0f);
        // 1.25 s: keys on frames 0 to 30.
        ASSERT_EQ(child->keys.size(), 31u);
        for (std::size_t f : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(30)}) {
            EXPECT_FLOAT_EQ(child->keys[f].frame, float(f));
            EXPECT_NEAR(child->keys[f].translation[1], 2.0f, 1e-5f);
            // 90 degrees over 30 frames is 3 degrees a frame: frame 1 is at 3 and frame 15 at 45.
            const float angles[3] = {90.0f * float(f) / 30.0f, 0.0f, 0.0f};
            EXPECT_LT(largestDifference(sceneRotation(child->keys[f].rotation), sceneRotation(angles)), 2e-5) << f;
        }
        EXPECT_EQ(child->positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
        ASSERT_NE(child->material, nullptr);
        EXPECT_EQ(child->material->name, "wood");
        EXPECT_EQ(child->material->texture, "turn/wood.png");
        EXPECT_EQ(readFile("turn/wood.png"), "not decoded, only copied");
        EXPECT_FLOAT_EQ(child->material->specular[0], 0.5f);
        EXPECT_FLOAT_EQ(child->material->specular[1], 0.25f);
        EXPECT_FLOAT_EQ(child->material->specular[2], 0.125f);
        EXPECT_NEAR(child->material->roughness, 1.0f - (38.0f - 12.0f) / 52.0f, 1e-6f);
        EXPECT_FLOAT_EQ(child->material->transparency, 0.0f);
    }
}

// An FBX file's lengths come in its unit (centimetres per unit in its global
// settings): the demo's scenes count in metres, as glTF does, and --scale
// multiplies on top.
TEST_F(ImportScene, FbxUnitsBecomeMetres) {
    const struct Row {
        const char* unitScaleFactor;  // centimetres per unit
        const char* extra;
        // The expected factor is the unit in centimetres divided by 100, times the --scale value:
        // 2.54 gives 0.0254, and 1 with a scale of 10 gives 0.1.
        float metresPerUnit;
    } rows[] = {{"1", "", 0.01f}, {"100", "", 1.0f}, {"2.54", "", 0.0254f}, {"1", " --scale 10", 0.1f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.unitScaleFactor) + row.extra);
        // In the rows with "1" the replacement changes nothing, but it still checks that the
        // exported file holds the setting.
        std::ofstream("units.fbx") << fbxWith({{fbxSetting("UnitScaleFactor", "double", "1"),
                                                fbxSetting("UnitScaleFactor", "double", row.unitScaleFactor)}});
        Outcome r;
        const kelm::Scene s = import("units.fbx", "units.kelm", r, row.extra);
        const kelm::SceneObject* parent = object(s, "parent");
        const kelm::SceneObject* child = object(s, "child");
        ASSERT_NE(parent, nullptr) << r.err;
        ASSERT_NE(child, nullptr) << r.err;
        // Both the translations and the vertices have to carry the factor. With a unit of 2.54 the
        // parent's 5 becomes 0.127 and the triangle's side 0.0254.
        EXPECT_NEAR(parent->keys[0].translation[0], 5.0f * row.metresPerUnit, 1e-6f);
        EXPECT_NEAR(child->keys[30].translation[1], 2.0f * row.metresPerUnit, 1e-6f);
        ASSERT_EQ(child->positions.size(), 9u);
        EXPECT_NEAR(child->positions[3], row.metresPerUnit, 1e-7f);
        EXPECT_NEAR(child->positions[7], row.metresPerUnit, 1e-7f);
    }
}

// A file no importer reads, a scene with nothing to draw, and ones whose
// animation would not fit a scene file or runs for days: one line on
// standard error, status 1, and nothing written.
TEST_F(ImportScene, UnreadableEmptyAndOversizedSourcesWriteNothing) {
    std::ofstream("broken.gltf") << "{ this is not json";
    GltfWriter w;
    // A node without a mesh: the file reads well, yet there is nothing to draw.
    w.roots({w.node("{\"name\":\"lonely\"}")});
    ASSERT_TRUE(w.write("empty.gltf", true));
    // Turning triangles: eight of them for 80 000 s, 15 million keys; one for
    // 1 000 000 s, longer than the importer takes.
    auto turning = [](const char* path, int nodes, float seconds) {
        GltfWriter longer;
        const int mesh = longer.mesh("{\"primitives\":[" + triangle(longer, -1) + "]}");
        // Two keys from no turn to a half turn about Y. The source stays tiny; it is the keys at
        // 24 a second that grow: 80 000 s make 1.92 million for each node, and eight nodes about
        // 15.4 million.
        const int input = longer.floats({0.0f, seconds}, 1), output = longer.floats({0, 0, 0, 1, 0, 1, 0, 0}, 4);
        std::vector<int> roots;
        std::string channels;
        for (int i = 0; i < nodes; ++i) {
            roots.push_back(longer.node("{\"name\":\"slow" + str(i) + "\",\"mesh\":" + str(mesh) + "}"));
            // The channels share one sampler and differ only in their target node, so each node
            // needs its own keys in the scene file.
            channels += std::string(i ? "," : "") + "{\"sampler\":0,\"target\":{\"node\":" + str(roots.back()) +
                        ",\"path\":\"rotation\"}}";
        }
        longer.roots(roots);
        longer.animation("{\"channels\":[" + channels + "],\"samplers\":[{\"input\":" + str(input) +
                         ",\"output\":" + str(output) + "}]}");
        ASSERT_TRUE(longer.write(path, true));
    };
    // 80 000 s is just below 24 hours, which is 86 400 s, so this file passes the limit on length
    // and is stopped by its size. The next one is over the limit with a single node.
    turning("long.gltf", 8, 8e4f);
    turning("longer.gltf", 1, 1e6f);
    struct Row {
        const char* source;
        const char* said;
    };
    for (const Row& row : {Row{"broken.gltf", "kelm-assets: cannot import broken.gltf: "},
                           Row{"empty.gltf", "kelm-assets: empty.gltf holds no meshes: nothing to import\n"},
                           Row{"missing.glb", "kelm-assets: cannot import missing.glb: "},
                           Row{"long.gltf", "kelm-assets: the scene would take about "},
                           Row{"longer.gltf", "kelm-assets: its animation runs 1000000 s, from its first key to its last: "
                                              "more than 24 hours\n"}}) {
        SCOPED_TRACE(row.source);
        // The folder is made beforehand so that the emptiness check has something to look at; it
        // would throw on a missing folder. An empty one shows that neither a scene file nor a
        // texture folder was left behind.
        fs::create_directories("out");
        const Outcome r = run(std::string("import-scene ") + row.source + " out/scene.kelm");
        EXPECT_EQ(r.exitCode, 1);
        // A search from the end that may only match at position 0 tests for a prefix. The reader's
        // own reason may follow the colon, so it is not compared.
        EXPECT_EQ(r.err.rfind(row.said, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(fs::is_empty("out"));
    }
}

// Several sources into one folder: each its own scene file and texture
// folder named after its stem, one line each, the good ones written even
// when another fails, and status 1 then.
TEST_F(ImportScene, SeveralFilesAtOnceGoIntoTheFolderEachByItsStem) {
    GltfWriter w;
    const int mesh = w.mesh("{\"primitives\":[" + triangle(w, -1) + "]}");
    w.roots({w.node("{\"name\":\"tri\",\"mesh\":" + str(mesh) + "}")});
    fs::create_directories("a");
    ASSERT_TRUE(w.write("a/first.gltf", true));
    ASSERT_TRUE(w.write("second.gltf", false));
    ASSERT_TRUE(w.write("a/second.gltf", true));  // the same stem as one before it
    std::ofstream("broken.gltf") << "{ not json";

    // The broken file stands second so that the one after it shows that the run goes on. The two
    // files with the stem "second" would share one output name, and the one named first gets it.
    const Outcome r = run("import-scene a/first.gltf broken.gltf second.gltf a/second.gltf --out-dir scenes --fps 12");
    EXPECT_EQ(r.exitCode, 1);
    for (const auto& [source, stem] : {std::pair<std::string, std::string>{"a/first.gltf", "first"},
                                       {"second.gltf", "second"}}) {
        SCOPED_TRACE(stem);
        const std::string bytes = readFile(std::string("scenes/") + stem + ".kelm");
        kelm::SceneContent content;
        std::string problem;
        EXPECT_TRUE(kelm::parseScene(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), content,
                                     problem)) << problem;
        // The source names no material, and the scene still holds one, with a texture in the
        // folder named after the stem.
        ASSERT_EQ(content.materials.size(), 1u);
        EXPECT_EQ(content.materials[0].texture.rfind(stem + "/", 0), 0u);
        EXPECT_TRUE(fs::is_regular_file("scenes/" + content.materials[0].texture));
        EXPECT_NE(r.out.find("kelm-assets: " + source + ": wrote scenes/" + stem + ".kelm: 1 objects"), std::string::npos)
            << r.out;
    }
    // One line for each file written. The failures go to standard error and must not show up here.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    EXPECT_FALSE(fs::exists("scenes/broken.kelm"));
    EXPECT_FALSE(fs::exists("scenes/broken"));
    EXPECT_NE(r.err.find("kelm-assets: cannot import broken.gltf: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kelm-assets: a/second.gltf: not imported: second.gltf goes to scenes/second.kelm already"),
              std::string::npos) << r.err;
    // The broken file and the one with the repeated stem are the two counted.
    EXPECT_NE(r.err.find("kelm-assets: 2 of 4 files not imported\n"), std::string::npos) << r.err;
    // Notes name their file.
    EXPECT_NE(r.err.find("kelm-assets: a/first.gltf: camera: 1 source without a camera"), std::string::npos) << r.err;

    // Without a failing source the same command ends with status 0.
    const Outcome good = run("import-scene a/first.gltf second.gltf --out-dir more");
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_TRUE(fs::is_regular_file("more/first.kelm"));
    EXPECT_TRUE(fs::is_regular_file("more/second.kelm"));
}

// The bundled example: written from code and imported, it gives a scene a
// scene player shows, the same bytes every time.
TEST_F(ImportScene, ExampleSceneImportsIntoAnAnimatedLitSceneTheSameEveryTime) {
    // The scene of the first pass is kept here and compared with that of the second.
    std::string first;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass has its own folder, so the second cannot pick up files from the first, and the
        // folder's name must not find its way into the scene's bytes.
        const std::string folder = "example" + std::to_string(pass);
        ASSERT_EQ(run("example-gltf " + folder).exitCode, 0);
        fs::create_directories(folder + "/data");
        Outcome r;
        const kelm::Scene s = import(folder + "/example.gltf", folder + "/data/example.kelm", r);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The example uses nothing that the importer has to leave out or change, so even a single
        // note fails the test.
        EXPECT_EQ(r.err, "");
        // 97 keys are frames 0 to 96, four seconds.
        EXPECT_EQ(s.cameraKeyCount, 97u);
        EXPECT_EQ(s.lightKeyCount[1], 97u);
        bool morphs = false;
        for (std::uint32_t i = 0; i < s.objectCount; ++i) {
            morphs |= s.objects[i].frameCount() > 1;
            if (s.objects[i].hasGeometry()) {
                ASSERT_NE(s.objects[i].material, nullptr);
                EXPECT_TRUE(fs::exists(folder + "/data/" + s.objects[i].material->texture)) << s.objects[i].name;
            }
        }
        EXPECT_TRUE(morphs);
        const std::string bytes = readFile(folder + "/data/example.kelm");
        // The comparison is made inside EXPECT_TRUE, so a mismatch does not print two binary files
        // into the test log.
        if (pass == 0) first = bytes;
        else EXPECT_TRUE(bytes == first);
    }
}

}  // namespace
