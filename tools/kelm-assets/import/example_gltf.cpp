/*
 * Builds a small animated scene in code and saves it as a glTF document with its PNG pictures
 * beside it. exampleGltfMain writes the pictures first, then passes a single GltfWriter through
 * the materials, the meshes, the nodes and the animation. Each stage before the last returns the
 * indices the writer gave it, and later stages paste those numbers into their own JSON text, so
 * the stages can't be reordered. The rotations the animation needs are worked out here as
 * quaternions.
 */
#include "tools/kelm-assets/import/example_gltf.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/kelm-assets/data_pack/canvas.h"
#include "tools/kelm-assets/import/gltf_writer.h"
#include "tools/kelm-assets/data_pack/image_files.h"
#include "tools/kelm-assets/data_pack/noise.h"
#include "tools/kelm-assets/data_pack/scenes_kit.h"

namespace fs = std::filesystem;

namespace kelm::assets {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSeconds = 4.0f;

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

Quat axisAngle(float x, float y, float z, float radians) {
    // Dividing by the axis length here lets callers pass an axis of any length but zero and still
    // get a unit quaternion. Axis (0, 2, 0) with a half turn: len = 2, s = 1 / 2, so y = 2 * 0.5 =
    // 1 and w = 0.
    const float len = std::sqrt(x * x + y * y + z * z), s = std::sin(radians / 2) / len;
    return {x * s, y * s, z * s, std::cos(radians / 2)};
}

// The rotation whose -Z axis looks from eye at target, +Y kept up.
Quat lookAt(const float* eye, const float* target) {
    // Eye and target must differ, and the eye may not be straight above or below the target:
    // either case makes one of the two lengths below zero and the divisions meaningless.
    float z[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    const float zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (float& v : z) v /= zl;
    float x[3] = {z[2], 0.0f, -z[0]};  // up x z
    const float xl = std::sqrt(x[0] * x[0] + x[2] * x[2]);
    for (float& v : x) v /= xl;
    // z cross x. Both are unit vectors at right angles, so y needs no scaling of its own.
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    // Columns x, y, z of the matrix to a quaternion.
    const float m00 = x[0], m11 = y[1], m22 = z[2];
    // The four cases differ in which component of the quaternion is found from the square root;
    // the others are divided by it, so it must not be near zero. Seen from (0, 0, -1) towards the
    // origin, x = (-1, 0, 0), y = (0, 1, 0), z = (0, 0, -1): the trace is -1, m11 is largest, s =
    // 4 and the result is (0, 1, 0, 0), a half turn about Y.
    const float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(y[2] - z[1]) / s, (z[0] - x[2]) / s, (x[1] - y[0]) / s, s / 4};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {s / 4, (y[0] + x[1]) / s, (z[0] + x[2]) / s, (y[2] - z[1]) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(y[0] + x[1]) / s, s / 4, (z[1] + y[2]) / s, (z[0] - x[2]) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(z[0] + x[2]) / s, (z[1] + y[2]) / s, s / 4, (x[1] - y[0]) / s};
    }
    return q;
}

// glTF puts v = 0 at the top of a picture; the scene kit at the bottom.
std::vector<float> flippedV(std::vector<float> uv) {
    // The pairs lie as u, v, u, v, so every second number from index 1 is a v: 0.25 becomes 0.75.
    for (std::size_t i = 1; i < uv.size(); i += 2) uv[i] = 1.0f - uv[i];
    return uv;
}

// Stores the mesh's arrays in the writer and returns the JSON that names them by index. targets is
// pasted in raw before the closing brace, so a caller that passes it must start it with a comma.
std::string primitive(GltfWriter& w, const Mesh& m, int material, const std::string& targets = "") {
    const int p = w.floats(m.p, 3), n = w.floats(m.n, 3), uv = w.floats(flippedV(m.uv), 2), i = w.indices(m.idx);
    return "{\"attributes\":{\"POSITION\":" + std::to_string(p) + ",\"NORMAL\":" + std::to_string(n) +
           ",\"TEXCOORD_0\":" + std::to_string(uv) + "},\"indices\":" + std::to_string(i) +
           ",\"material\":" + std::to_string(material) + targets + "}";
}

// The sampler number is a position in the same animation's list of samplers, not an index the
// writer hands out.
std::string channel(int sampler, int node, const char* path) {
    return "{\"sampler\":" + std::to_string(sampler) + ",\"target\":{\"node\":" + std::to_string(node) +
           ",\"path\":\"" + path + "\"}}";
}

std::string sampler(int input, int output) {
    return "{\"input\":" + std::to_string(input) + ",\"output\":" + std::to_string(output) + "}";
}

// The tiles' relief: 0 down in the grout, 1 on a tile, a faint unevenness
// on top; repeats every 128 texels like the tiles.
float tileHeight(float x, float y) {
    // Grout lines are centred on 0.75, 32.75 and so on, the middle of the 1.5 dark texels
    // writeTextures paints at the start of each tile. std::remainder gives the signed distance to
    // the nearest one, at most 16: t = 31 gives 30.25 - 32 = -1.75. It holds below 0 and past 128
    // too, which the relief's neighbour lookups need.
    const auto onTile = [](float t) { return smooth01(0.0f, 3.0f, std::fabs(std::remainder(t - 0.75f, 32.0f))); };
    return std::min(onTile(x), onTile(y)) + 0.05f * fbm(x / 8.0f, y / 8.0f, 11, 3, 16);
}

bool writeTextures(const fs::path& dir) {
    Canvas tiles(128, 128), metal(128, 128), relief(128, 128);
    tiles.shade([](float x, float y) {
        // A checkerboard by the parity of the tile's column plus row: x = 40, y = 10 is column 1,
        // row 0, so dark.
        const bool dark = (int(x / 32) + int(y / 32)) % 2 == 1;
        const float n = 0.08f * fbm(x / 16.0f, y / 16.0f, 5, 3, 8);
        const float edge = std::min(std::fmod(x, 32.0f), std::fmod(y, 32.0f)) < 1.5f ? 0.7f : 1.0f;
        const float l = ((dark ? 0.35f : 0.8f) + n) * edge;
        return rgb(l, l * 0.95f, l * 0.88f);
    });
    metal.shade([](float x, float y) {
        const float stripe = 0.75f + 0.2f * std::sin(y * 0.35f) + 0.05f * fbm(x / 8.0f, y / 32.0f, 9, 2, 16);
        return rgb(stripe, stripe, stripe);
    });
    // As a tangent-space normal map, x right and y up the picture, as glTF's are.
    relief.shade([](float x, float y) {
        const float steep = 2.5f;
        // Slope from the neighbours on both sides, two texels apart, hence the half. The next line
        // takes y - 1 minus y + 1 because rows count downwards while the map's green points up.
        const float right = (tileHeight(x + 1, y) - tileHeight(x - 1, y)) * 0.5f;
        const float up = (tileHeight(x, y - 1) - tileHeight(x, y + 1)) * 0.5f;
        // The normal leans away from the rise. With right = 0.2 and up = 0 it is (-0.5, 0, 1), of
        // length 1.118, which is stored as about (0.28, 0.5, 0.95) once -1..1 is mapped to 0..1.
        const float n[3] = {-steep * right, -steep * up, 1.0f};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        return rgb((n[0] / len + 1) / 2, (n[1] / len + 1) / 2, (n[2] / len + 1) / 2);
    });
    // These names are repeated in addMaterials, and the two places must agree. The first failed
    // write stops the rest, and pictures already written stay on disk.
    return writeImageFile((dir / "example_tiles.png").string(), tiles, 3) &&
           writeImageFile((dir / "example_metal.png").string(), metal, 3) &&
           writeImageFile((dir / "example_tiles_relief.png").string(), relief, 3);
}

struct Materials {
    int floor, stone, brass, glass;
};

Materials addMaterials(GltfWriter& w) {
    // Textures come first because the materials below name them by index.
    const int tiles = w.texture("example_tiles.png"), metalTex = w.texture("example_metal.png");
    const int relief = w.texture("example_tiles_relief.png");
    Materials m{};
    m.floor = w.material("{\"name\":\"tiles\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" +
                         std::to_string(tiles) + "},\"metallicFactor\":0,\"roughnessFactor\":0.6},"
                         "\"normalTexture\":{\"index\":" + std::to_string(relief) + "}}");
    m.stone = w.material("{\"name\":\"stone\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.62,0.58,0.55,1],"
                         "\"metallicFactor\":0,\"roughnessFactor\":0.9}}");
    // glTF multiplies the texture by the factor, so the grey stripes of the picture come out
    // yellowish.
    m.brass = w.material("{\"name\":\"brass\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" +
                         std::to_string(metalTex) + "},\"baseColorFactor\":[1,0.8,0.45,1],"
                         "\"metallicFactor\":1,\"roughnessFactor\":0.25}}");
    // Without BLEND glTF treats a material as opaque and ignores the 0.6 alpha.
    m.glass = w.material("{\"name\":\"glass\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.45,0.7,1,0.6],"
                         "\"metallicFactor\":0,\"roughnessFactor\":0.1},\"alphaMode\":\"BLEND\"}");
    return m;
}

struct Meshes {
    int floor, pedestal, ring, ball;
};

Meshes addMeshes(GltfWriter& w, const Materials& materials) {
    Meshes m{};
    m.floor = w.mesh("{\"name\":\"floor\",\"primitives\":[" +
                     primitive(w, floorGrid(420.0f, 12, 6.0f), materials.floor) + "]}");
    m.pedestal = w.mesh("{\"name\":\"pedestal\",\"primitives\":[" +
                        primitive(w, moved(box(60, 30, 60, 1.0f / 30.0f), 0, 15, 0), materials.stone) + "]}");
    m.ring = w.mesh("{\"name\":\"ring\",\"primitives\":[" + primitive(w, torus(30, 6, 48, 12), materials.brass) + "]}");
    // The sphere's morph target: the same sphere pulled into four lobes.
    const Mesh ball = sphere(18, 32, 20);
    // At y = 0 the factor swings between 1.35 and 0.65 four times around; at y = 1 or -1 it is 1,
    // so the poles stay put. The sizes must match the plain sphere's, since the loop below pairs
    // vertices by position in the arrays.
    const Mesh lobes = sphere(18, 32, 20, [](float x, float y, float z) {
        return 1.0f + 0.35f * std::cos(4.0f * std::atan2(z, x)) * (1.0f - y * y);
    });
    std::vector<float> delta(ball.p.size()), normalDelta(ball.n.size());
    for (std::size_t i = 0; i < delta.size(); ++i) {
        // glTF adds weight times these differences to the base mesh, so weight 0 shows the ball
        // and weight 1 the lobes.
        delta[i] = lobes.p[i] - ball.p[i];
        normalDelta[i] = lobes.n[i] - ball.n[i];
    }
    const std::string targets = ",\"targets\":[{\"POSITION\":" + std::to_string(w.floats(delta, 3)) +
                                ",\"NORMAL\":" + std::to_string(w.floats(normalDelta, 3)) + "}]";
    m.ball = w.mesh("{\"name\":\"ball\",\"primitives\":[" + primitive(w, ball, materials.glass, targets) +
                    "],\"weights\":[0]}");
    return m;
}

// Only the nodes addAnimation moves are kept; the floor and the pedestal stay still.
struct Nodes {
    int ring, ball, camera, lamp0, lamp1;
};

// The camera, two point lights and the hierarchy under one root: the ring
// sits on the pedestal.
Nodes addNodes(GltfWriter& w, const Meshes& meshes) {
    // The nodes below refer to camera 0 and lights 0 and 1 by literal number, so these must be the
    // first ones the writer is given, in this order.
    w.camera("{\"type\":\"perspective\",\"perspective\":{\"yfov\":0.75,\"aspectRatio\":1.7777778,"
             "\"znear\":2,\"zfar\":3000}}");
    w.light("{\"type\":\"point\",\"color\":[1,0.85,0.7],\"intensity\":1}");
    w.light("{\"type\":\"point\",\"color\":[0.45,0.6,1],\"intensity\":0.8}");

    Nodes n{};
    const int floorNode = w.node("{\"name\":\"floor\",\"mesh\":" + std::to_string(meshes.floor) + "}");
    // A child is added before its parent, whose JSON needs the child's index. The ring's
    // translation is relative to the pedestal.
    n.ring = w.node("{\"name\":\"ring\",\"mesh\":" + std::to_string(meshes.ring) + ",\"translation\":[0,48,0]}");
    const int pedestalNode = w.node("{\"name\":\"pedestal\",\"mesh\":" + std::to_string(meshes.pedestal) +
                                    ",\"children\":[" + std::to_string(n.ring) + "]}");
    n.ball = w.node("{\"name\":\"ball\",\"mesh\":" + std::to_string(meshes.ball) + ",\"translation\":[-95,30,35]}");
    // This node and the two lamps carry no transform here; their places come from the animation
    // alone.
    n.camera = w.node("{\"name\":\"camera\",\"camera\":0}");
    n.lamp0 = w.node("{\"name\":\"lamp0\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":0}}}");
    n.lamp1 = w.node("{\"name\":\"lamp1\",\"extensions\":{\"KHR_lights_punctual\":{\"light\":1}}}");
    const int root = w.node("{\"name\":\"example\",\"children\":[" + std::to_string(floorNode) + "," +
                            std::to_string(pedestalNode) + "," + std::to_string(n.ball) + "," +
                            std::to_string(n.camera) + "," + std::to_string(n.lamp0) + "," + std::to_string(n.lamp1) +
                            "]}");
    w.roots({root});
    return n;
}

// Keys every quarter second: the ring turns about a tilted axis, the ball
// swells into its lobes and back, the camera circles, the lights orbit.
void addAnimation(GltfWriter& w, const Nodes& nodes) {
    std::vector<float> times, ringTurn, weights, eyes, looks, lights0, lights1;
    // 17 keys, both ends included: i = 4 is t = 1 second, s = 0.25.
    for (int i = 0; i <= 16; ++i) {
        const float t = kSeconds * float(i) / 16.0f, s = t / kSeconds;
        times.push_back(t);
        // Neighbouring keys are 22.5 degrees apart, so interpolation along the shorter arc keeps
        // turning one way. The first and last keys are the same rotation, with w = 1 and w = -1,
        // and could not describe the turn by themselves.
        const Quat q = axisAngle(0.3f, 1.0f, 0.2f, 2.0f * kPi * s);
        ringTurn.insert(ringTurn.end(), {q.x, q.y, q.z, q.w});
        // 0 at the start, 1 halfway, 0 at the end, with no jump when the animation repeats.
        weights.push_back(0.5f - 0.5f * std::cos(2.0f * kPi * s));
        // An arc from 0.9 to 1.7 radians, sinking from 95 to 75. The eye stays 230 from the
        // vertical axis, so lookAt never meets its straight-down case.
        const float a = 0.9f + 0.8f * s;
        const float eye[3] = {230.0f * std::cos(a), 95.0f - 20.0f * s, 230.0f * std::sin(a)};
        const float target[3] = {0.0f, 35.0f, 0.0f};
        const Quat view = lookAt(eye, target);
        eyes.insert(eyes.end(), eye, eye + 3);
        looks.insert(looks.end(), {view.x, view.y, view.z, view.w});
        const float b = 2.0f * kPi * s;
        lights0.insert(lights0.end(), {140.0f * std::cos(b), 150.0f, 140.0f * std::sin(b)});
        // The negated cosine makes this lamp run round the opposite way to the first, about a
        // centre at z = 40.
        lights1.insert(lights1.end(), {-120.0f * std::cos(b), 70.0f, 120.0f * std::sin(b) + 40.0f});
    }
    // One list of times serves all the samplers, so each value list must hold one entry per time:
    // 17 times 4, 1, 3, 4, 3 and 3 numbers. No interpolation is named, which in glTF means linear.
    const int in = w.floats(times, 1);
    const std::string samplers = sampler(in, w.floats(ringTurn, 4)) + "," + sampler(in, w.floats(weights, 1)) + "," +
                                 sampler(in, w.floats(eyes, 3)) + "," + sampler(in, w.floats(looks, 4)) + "," +
                                 sampler(in, w.floats(lights0, 3)) + "," + sampler(in, w.floats(lights1, 3));
    // Channels 0 to 5 refer to the samplers by their order in the text above; moving one means
    // moving the other.
    w.animation("{\"name\":\"show\",\"channels\":[" + channel(0, nodes.ring, "rotation") + "," +
                channel(1, nodes.ball, "weights") + "," + channel(2, nodes.camera, "translation") + "," +
                channel(3, nodes.camera, "rotation") + "," + channel(4, nodes.lamp0, "translation") + "," +
                channel(5, nodes.lamp1, "translation") + "],\"samplers\":[" + samplers + "]}");
}

}  // namespace

int exampleGltfMain(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelm-assets example-gltf DIR\n");
        return 1;
    }
    const fs::path dir = argv[2];
    std::error_code ec;
    // The error code is left unread: an existing directory is no error, and a directory that can't
    // be made shows up as a failed write just below.
    fs::create_directories(dir, ec);
    if (!writeTextures(dir)) {
        std::fprintf(stderr, "kelm-assets: cannot write the example's textures into %s\n", dir.string().c_str());
        return 1;
    }
    GltfWriter w;
    // The nesting fixes the order: materials, then meshes, then nodes, each needing the indices of
    // the one before.
    const Nodes nodes = addNodes(w, addMeshes(w, addMaterials(w)));
    addAnimation(w, nodes);
    const fs::path path = dir / "example.gltf";
    if (!w.write(path.string(), false)) {
        std::fprintf(stderr, "kelm-assets: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}

}  // namespace kelm::assets
