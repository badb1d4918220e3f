// The eight scene files. Each is a set with a camera track at 24 frames per
// second over the whole time its layer plays it, two moving lights, textured
// materials (light maps everywhere, normal maps on the floors), a hierarchy
// with a subtree that some keys hide, and an object with vertex frames.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string_view>

#include "app/schedule_table.h"
#include "scene/scene_file.h"
#include "tools/kelm-assets/data_pack/noise.h"
#include "tools/kelm-assets/data_pack/scenes.h"
#include "tools/kelm-assets/data_pack/scenes_kit.h"

namespace kelm::assets {

namespace {

constexpr float kPi = 3.14159265f;

// Frames each set needs: its layer's scheduled time at 24 per second, and at
// least 15 to spare, rounded up to ten.
consteval int framesFor(std::string_view layer) {
    const ScheduleRow row = scheduleRow(layer);
    // Adding 999 before the division rounds part frames up. A layer of 10001 ms needs 241 frames,
    // 256 with the spare ones, and the return line makes that 260.
    const int needed = int((std::uint64_t(row.endMs - row.startMs) * 24 + 999) / 1000) + 15;
    return (needed + 9) / 10 * 10;
}

// At 24 frames per second those times are frames 204 to about 331, the range that the camera and
// the core in intro are timed for.
constexpr int kIntroFrames = 400;  // the intro plays scene times 8.5 s to 13.8 s
constexpr int kLogoFrames = framesFor("logo_anim");
constexpr int kV3x8Frames = framesFor("V3X8");
constexpr int kCreditsFrames = framesFor("credits");
constexpr int kArenaFrames = framesFor("arena");
constexpr int kStatuesFrames = framesFor("statues");
constexpr int kGreetzFrames = framesFor("greetz");
constexpr int kEndzeitFrames = framesFor("endzeit");

// A repeatable value in [0, 1) for item i of a numbered series. Neighbouring seeds start 7919
// apart, so series shorter than that do not share hash inputs, and one item can draw several
// independent values by using several seeds.
float unit(std::uint32_t seed, int i) { return float(hash32(seed * 7919u + std::uint32_t(i)) >> 8) / 16777216.0f; }

void set3(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// Builds a key from a position and angles in degrees. The angles are stored in the order Y, X, Z,
// the same order as the parameters, so a single angle argument is a turn about the vertical axis.
// The frame is not set here; hiddenGroup fills it in itself.
ObjectKey at(float x, float y, float z, float rotY = 0, float rotX = 0, float rotZ = 0, bool visible = true) {
    ObjectKey k;
    set3(k.translation, x, y, z);
    set3(k.rotation, rotY, rotX, rotZ);
    k.visible = visible ? 1 : 0;
    return k;
}

// A group that is hidden (with everything under it) over [from, to) frames;
// the ranges in ascending order.
std::size_t hiddenGroup(SetBuilder& b, const std::string& name, const std::string& parent,
                        const std::vector<std::pair<int, int>>& hidden, float x, float y, float z, float spinRate) {
    const std::size_t g = b.object(name, parent, "", nullptr);
    // The list of frames where visibility may change, always starting with frame 0. The
    // greater-than tests drop repeats, which is why the ranges must ascend. {0, 240} and {600,
    // 720} give the cuts 0, 240, 600, 720.
    std::vector<int> cuts = {0};
    for (auto [from, to] : hidden) {
        if (from > cuts.back()) cuts.push_back(from);
        if (to > cuts.back()) cuts.push_back(to);
    }
    // The angle depends only on the frame, so the extra keys that hold the flag lie on the same
    // steady turn and do not disturb it.
    auto key = [&](int f, bool visible) {
        ObjectKey k = at(x, y, z, float(f) * spinRate, 0, 0, visible);
        k.frame = float(f);
        b.key(g, k);
    };
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const int f = cuts[i];
        bool visible = true;
        for (auto [from, to] : hidden)
            if (f >= from && f < to) visible = false;
        key(f, visible);
        // A key on the frame before the next change keeps the flag until then.
        const int next = i + 1 < cuts.size() ? cuts[i + 1] : b.frames();
        // With the cuts 0, 240, 600, 720 the keys fall on 0 and 239 hidden, 240 and 599 visible,
        // 600 and 719 hidden, then 720 and the last frame visible. The test avoids a second key on
        // the same frame when a stretch is one frame long.
        if (next - 1 > f) key(next - 1, visible);
    }
    return g;
}

// A sphere whose vertex frames bulge in different lobes.
std::size_t blob(SetBuilder& b, const std::string& name, const std::string& parent, const std::string& material,
                 float radius, const std::vector<float>& frameNumbers, std::uint32_t seed) {
    std::vector<Mesh> frames;
    for (std::size_t f = 0; f < frameNumbers.size(); ++f) {
        // The lobe count cycles through 2, 3 and 4. It has to be a whole number, because atan2
        // jumps by a full turn at the seam and only whole waves meet there.
        const float k = 2.0f + float(f % 3);
        // The bulge lies between 0.12 and 0.32, so the radius stays within 0.68 to 1.32 times its
        // nominal value and the surface cannot pass through the centre.
        const float a = 0.12f + 0.2f * unit(seed, int(f));
        const float phase = 6.2831853f * unit(seed + 1, int(f));
        // Each frame uses the same 32 by 20 sphere, so the vertices of one frame correspond to
        // those of the next.
        frames.push_back(sphere(radius, 32, 20, [=](float x, float y, float z) {
            return 1.0f + a * std::sin(k * std::atan2(z, x) + phase) * std::cos(k * 0.7f * y * kPi);
        }));
    }
    return b.morphing(name, parent, material, frames, frameNumbers);
}

// Spreads count copies of one mesh evenly round the vertical axis and turns each back by its own
// angle. Four copies stand at 0, 90, 180 and 270 degrees, with Y angles of 0, -90, -180 and -270.
// The number added to the prefix keeps the names apart.
void ringOf(SetBuilder& b, const std::string& parent, const std::string& prefix, int count, float radius,
            const Mesh& mesh, const std::string& material, float y = 0.0f) {
    for (int i = 0; i < count; ++i) {
        const float a = 2 * kPi * float(i) / float(count);
        const std::size_t o = b.object(prefix + std::to_string(i), parent, material, &mesh);
        b.key(o, at(radius * std::cos(a), y, radius * std::sin(a), -a * 180.0f / kPi));
    }
}

// Two lights circling the centre at their own heights and speeds.
void circlingLights(SetBuilder& b, float radius, float height, const float* colour0, const float* colour1,
                    float speed) {
    // The lambda copies the two colour pointers, not the arrays, so the caller's arrays must live
    // for as long as it can be called. Light 1 starts opposite light 0 and circles the other way,
    // 1.3 times as fast, on a smaller and lower path.
    b.lights([=](int l, float f, LightKey& k) {
        const float a = f * speed * (l ? -1.3f : 1.0f) + (l ? kPi : 0.0f);
        const float r = radius * (l ? 0.7f : 1.0f);
        set3(k.position, r * std::cos(a), height * (l ? 0.6f : 1.0f) + 10.0f * std::sin(f * 0.02f), r * std::sin(a));
        const float* c = l ? colour1 : colour0;
        set3(k.colour, c[0], c[1], c[2]);
        // The intensity swings between 0.7 and 1.0, and adding l puts the two lights out of step.
        k.intensity = 0.85f + 0.15f * std::sin(f * 0.05f + float(l));
    });
}

void orbitCamera(SetBuilder& b, float radius0, float radius1, float height0, float height1, float turns,
                 float lookY, int cutAt = -1) {
    const float frames = float(b.frames());
    b.camera(75.0f, 4000.0f, [=](float f, float* eye, float* target) {
        // The share of the set's length that has passed. Radius, height and angle all follow it,
        // so a longer set slows the orbit rather than lengthening it.
        const float s = f / frames;
        float a = 2 * kPi * turns * s;
        // Adds 144 degrees from the cut frame onwards, in one step, while radius and height carry
        // on smoothly. The default of -1 means no cut.
        if (cutAt >= 0 && f >= float(cutAt)) a += kPi * 0.8f;  // a cut to the far side
        const float r = radius0 + (radius1 - radius0) * s;
        set3(eye, r * std::cos(a), height0 + (height1 - height0) * s, r * std::sin(a));
        set3(target, 0.0f, lookY, 0.0f);
    });
}

// The sets refer to these materials by name when they add objects, so each set calls this first,
// and a renamed material must also be changed in the object, ringOf and blob calls.
void commonMaterials(SetBuilder& b) {
    b.material("tiles", "scene_tiles.png", 0.4f, 0.5f);
    b.material("flagstone", "scene_flagstone.png", 0.2f, 0.7f);
    b.material("stone", "scene_stone.png", 0.15f, 0.8f);
    b.material("metal", "scene_metal.png", 0.9f, 0.1f);
    b.material("marble", "scene_marble.png", 0.6f, 0.3f);
    b.material("panel", "scene_panel.png", 0.3f, 0.6f);
    b.material("glow", "scene_glow.png", 0.0f, 1.0f, 0.0f, true);
    b.material("glass", "scene_glass.png", 1.0f, 0.0f, 0.3f);
    b.material("logo", "scene_logo.png", 0.5f, 0.4f);
}

SceneContent intro() {
    SetBuilder b(kIntroFrames);
    commonMaterials(b);
    // The root has no parent name, no material and no mesh. Children give their parent's name as a
    // string, and the sets add a parent before anything under it.
    b.object("world", "", "", nullptr);
    const Mesh floor = floorGrid(900.0f, 30, 24.0f);
    b.object("floor", "world", "tiles", &floor);
    // The logo: four slabs of a gate and a ring through them.
    const std::size_t logo = b.object("logo", "world", "", nullptr);
    // Over the frames that are played, 204 to 331, the sine falls from about 0.77 to -0.51, so the
    // gate turns from roughly 15 degrees to -10.
    b.keys(logo, 8, [](float f) { return at(0, 0, 0, 20.0f * std::sin(f / 90.0f)); });
    const Mesh slab = box(14, 70, 8, 1.0f / 30.0f);
    for (int i = 0; i < 4; ++i) {
        const std::size_t s = b.object("slab" + std::to_string(i), "logo", "logo", &slab);
        // The slabs stand at x = -36, -12, 12 and 36. Odd ones sit 6 higher and lean the opposite
        // way from even ones.
        b.key(s, at(-36.0f + 24.0f * float(i), 35.0f + 6.0f * float(i % 2), 0.0f, 0.0f, 0.0f, i % 2 ? 6.0f : -6.0f));
    }
    const Mesh ring = torus(46, 3.5f, 64, 12);
    const std::size_t r = b.object("ring", "logo", "metal", &ring);
    b.keys(r, 6, [](float f) { return at(0, 40, 0, 0, 90.0f + f * 0.6f, 0); });
    // Far pillars, beyond the sharp distance.
    const Mesh pillar = cylinder(10, 160, 20, 1.0f / 40.0f);
    ringOf(b, "world", "far_pillar", 10, 420.0f, pillar, "stone");
    // The intro starts at frame 204, so the sparks are missing for its first 46 frames and appear
    // at 250.
    hiddenGroup(b, "sparks", "world", {{0, 250}}, 0, 75, 0, 1.5f);
    const Mesh cube = box(5, 5, 5, 0.2f);
    for (int i = 0; i < 12; ++i) {
        const std::size_t c = b.object("spark" + std::to_string(i), "sparks", "glow", &cube);
        const float a = 2 * kPi * float(i) / 12.0f;
        b.keys(c, 12, [=](float f) { return at(60 * std::cos(a), 8 * std::sin(f / 20.0f + a), 60 * std::sin(a), f * 3, f * 2); });
    }
    // The first vertex frame is the first frame played and the last one, 340, lies beyond the end,
    // so the shape keeps changing throughout.
    const std::size_t core = blob(b, "core", "logo", "glow", 12.0f, {204, 250, 300, 340}, 3);
    b.key(core, at(0, 40, 0));
    b.camera(70.0f, 3000.0f, [](float f, float* eye, float* target) {
        // Runs from 0 at frame 204 to 1 at frame 332. In that time the eye swings from x = -40 to
        // 40, rises from 45 to 57 and closes in from z = 150 to 95.
        const float s = (f - 204.0f) / 128.0f;
        set3(eye, 70.0f * std::sin(s * 1.2f - 0.6f), 45.0f + 12.0f * s, 150.0f - 55.0f * s);
        set3(target, 0.0f, 38.0f, 0.0f);
    });
    const float warm[3] = {1.0f, 0.8f, 0.6f}, cold[3] = {0.5f, 0.6f, 0.9f};
    circlingLights(b, 120.0f, 90.0f, warm, cold, 0.02f);
    // Moves the finished scene out of the local builder, so this must stay the last use of b. The
    // other sets end the same way.
    return std::move(b.content());
}

SceneContent logoRoom() {
    SetBuilder b(kLogoFrames);
    commonMaterials(b);
    b.object("world", "", "", nullptr);
    const Mesh floor = floorGrid(1400.0f, 40, 36.0f);
    b.object("floor", "world", "tiles", &floor);
    const Mesh wall = box(900, 260, 12, 1.0f / 80.0f);
    const std::size_t w = b.object("back_wall", "world", "panel", &wall);
    // At z = -380 the wall lies beyond the orbit's largest radius of 330, so the camera stays in
    // front of it.
    b.key(w, at(0, 130, -380));
    const Mesh ring = torus(80, 9, 96, 16);
    const std::size_t hub = b.object("hub", "world", "", nullptr);
    // The hub carries the height of 95 and a slow turn. The rings, disc and heart are keyed around
    // its origin and add their own motion to it.
    b.keys(hub, 6, [](float f) { return at(0, 95, 0, f * 0.4f); });
    const std::size_t r1 = b.object("ring_outer", "hub", "metal", &ring);
    b.keys(r1, 6, [](float f) { return at(0, 0, 0, 0, 90 + f * 0.8f); });
    const Mesh inner = torus(52, 6, 80, 12);
    const std::size_t r2 = b.object("ring_inner", "hub", "metal", &inner);
    b.keys(r2, 6, [](float f) { return at(0, 0, 0, f * 1.1f, 90, f * 0.5f); });
    const Mesh disc = cylinder(44, 2, 48, 1.0f / 50.0f);
    const std::size_t d = b.object("glass_disc", "hub", "glass", &disc);
    b.keys(d, 6, [](float f) { return at(0, -1, 0, 0, 90 + f * 0.3f); });
    blob(b, "heart", "hub", "glow", 22.0f, {100, 300, 500, 700, 900}, 7);
    const Mesh column = cylinder(12, 220, 24, 1.0f / 40.0f);
    ringOf(b, "world", "column", 8, 190.0f, column, "stone");
    hiddenGroup(b, "satellites", "world", {{0, 240}, {600, 720}}, 0, 170, 0, 0.9f);
    const Mesh cube = box(14, 14, 14, 1.0f / 14.0f);
    for (int i = 0; i < 10; ++i) {
        const std::size_t c = b.object("satellite" + std::to_string(i), "satellites", "marble", &cube);
        const float a = 2 * kPi * float(i) / 10.0f;
        b.keys(c, 12, [=](float f) { return at(150 * std::cos(a), 20 * std::sin(f / 30.0f + a), 150 * std::sin(a), f * 2, f); });
    }
    // The radius shrinks from 330 to 240, which stays outside the columns at 190. The view jumps
    // to the other side at frame 460.
    orbitCamera(b, 330.0f, 240.0f, 120.0f, 80.0f, 0.6f, 90.0f, 460);
    const float white[3] = {0.85f, 0.9f, 1.0f}, blue[3] = {0.3f, 0.5f, 1.0f};
    circlingLights(b, 220.0f, 200.0f, white, blue, 0.012f);
    return std::move(b.content());
}

SceneContent v3x8() {
    SetBuilder b(kV3x8Frames);
    commonMaterials(b);
    b.object("world", "", "", nullptr);
    const Mesh floor = floorGrid(1200.0f, 36, 30.0f);
    b.object("floor", "world", "flagstone", &floor);
    const std::size_t centre = b.object("centre", "world", "", nullptr);
    b.keys(centre, 6, [](float f) { return at(0, 70, 0, f * 0.7f); });
    blob(b, "sphere", "centre", "metal", 48.0f, {0, 110, 220, 330}, 11);
    // Shaft and cap are joined into one mesh so that ringOf can place each column as a single
    // object.
    const Mesh column = joined(cylinder(9, 180, 20, 1.0f / 36.0f), moved(box(30, 8, 30, 1.0f / 30.0f), 0, 180, 0));
    ringOf(b, "world", "column", 12, 140.0f, column, "marble");
    // The group hangs under centre, so its 2.0 degrees per frame add to the parent's 0.7 and the
    // moons go round at 2.7.
    hiddenGroup(b, "moons", "centre", {{120, 200}}, 0, 0, 0, 2.0f);
    for (int i = 0; i < 6; ++i) {
        // The radii repeat as 8, 11, 14, so each size needs a mesh of its own.
        const Mesh moon = sphere(8.0f + 3.0f * float(i % 3), 20, 12);
        const std::size_t m = b.object("moon" + std::to_string(i), "moons", i % 2 ? "glow" : "stone", &moon);
        const float a = 2 * kPi * float(i) / 6.0f;
        b.keys(m, 6, [=](float f) { return at(95 * std::cos(a), 25 * std::sin(f / 25.0f + a), 95 * std::sin(a)); });
    }
    orbitCamera(b, 300.0f, 190.0f, 60.0f, 150.0f, 0.35f, 60.0f);
    const float amber[3] = {1.0f, 0.75f, 0.45f}, teal[3] = {0.3f, 0.8f, 0.9f};
    circlingLights(b, 180.0f, 150.0f, amber, teal, 0.03f);
    return std::move(b.content());
}

SceneContent credits() {
    SetBuilder b(kCreditsFrames);
    commonMaterials(b);
    b.object("world", "", "", nullptr);
    const Mesh floor = floorGrid(1000.0f, 30, 24.0f);
    b.object("floor", "world", "flagstone", &floor);
    const Mesh shelf = box(60, 40, 30, 1.0f / 40.0f);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 7; ++i) {
            const std::size_t s = b.object("crate" + std::to_string(row * 7 + i), "world", i % 3 ? "panel" : "stone", &shelf);
            // Picks one of the heights 20, 60 and 100, a crate's height of 40 apart. In row 0 the
            // first three crates get 20, 100 and 60; in row 1 the pattern shifts to 60, 20 and
            // 100.
            const float h = 20.0f + 40.0f * float((i * 5 + row) % 3);
            b.key(s, at(-270.0f + 90.0f * float(i), h, row ? 140.0f : -140.0f, 8.0f * float(i % 3) - 8.0f));
        }
    const Mesh ring = torus(40, 8, 64, 14);
    const std::size_t t = b.object("torus", "world", "metal", &ring);
    b.keys(t, 6, [](float f) { return at(0, 60, 0, f * 1.5f, 30.0f + f * 0.5f); });
    const std::size_t lamps = hiddenGroup(b, "lamps", "world", {{120, 240}}, 0, 0, 0, 0.0f);
    const Mesh lamp = sphere(7, 16, 10);
    for (int i = 0; i < 5; ++i) {
        const std::size_t l = b.object("lamp" + std::to_string(i), "lamps", "glow", &lamp);
        b.keys(l, 8, [=](float f) { return at(-200.0f + 100.0f * float(i), 120 + 10 * std::sin(f / 15.0f + float(i)), 0); });
    }
    (void)lamps;
    const std::size_t drop = blob(b, "drop", "world", "glass", 26.0f, {30, 150, 270, 350}, 17);
    // These keys move the object as a whole, apart from the vertex frames that blob gave it.
    b.keys(drop, 12, [](float f) { return at(90, 55 + 8 * std::sin(f / 30.0f), 40, f); });
    b.camera(75.0f, 4000.0f, [](float f, float* eye, float* target) {
        const float s = f / float(kCreditsFrames);
        // The eye travels from x = -260 to 260 while its target moves only from -120 to 120, so
        // the view swings round as it passes. Its z never falls below 200, which keeps it in front
        // of the crate row at 140.
        set3(eye, -260.0f + 520.0f * s, 70.0f + 30.0f * std::sin(s * kPi), 260.0f - 60.0f * s);
        set3(target, -120.0f + 240.0f * s, 50.0f, 0.0f);
    });
    const float warm[3] = {1.0f, 0.7f, 0.45f}, rose[3] = {0.9f, 0.5f, 0.6f};
    circlingLights(b, 200.0f, 140.0f, warm, rose, 0.025f);
    return std::move(b.content());
}

SceneContent arena() {
    SetBuilder b(kArenaFrames);
    commonMaterials(b);
    b.object("world", "", "", nullptr);
    const Mesh floor = floorGrid(1600.0f, 44, 40.0f);
    b.object("floor", "world", "flagstone", &floor);
    // Stands: three tiers of blocks around the ground.
    for (int tier = 0; tier < 3; ++tier) {
        const Mesh block = box(70, 30 + 20 * float(tier), 40, 1.0f / 40.0f);
        // The tiers have 18, 24 and 30 blocks at radii 330, 390 and 450, so the wider rings do not
        // thin out too much.
        const int count = 18 + 6 * tier;
        const float radius = 330.0f + 60.0f * float(tier);
        for (int i = 0; i < count; ++i) {
            const float a = 2 * kPi * float(i) / float(count);
            const std::size_t o = b.object("stand" + std::to_string(tier) + "_" + std::to_string(i), "world", "stone", &block);
            // The added 90 turns each block a quarter turn from the stance that ringOf would give
            // it.
            b.key(o, at(radius * std::cos(a), 15 + 20 * float(tier), radius * std::sin(a), -a * 180 / kPi + 90));
        }
    }
    const Mesh pillar = cylinder(14, 140, 24, 1.0f / 30.0f);
    ringOf(b, "world", "pillar", 4, 120.0f, pillar, "metal");
    const std::size_t fighter = b.object("champion", "world", "", nullptr);
    // The two periods differ, so the path is a slowly changing loop rather than a circle. It stays
    // within 60 on each axis, at most about 85 from the centre, with the pillars at 120. The body
    // hangs under this node, which keeps travel apart from the change of shape.
    b.keys(fighter, 6, [](float f) { return at(60 * std::sin(f / 70.0f), 40, 60 * std::cos(f / 90.0f), f * 1.2f); });
    blob(b, "champion_body", "champion", "marble", 30.0f, {0, 180, 360, 540, 720}, 23);
    hiddenGroup(b, "banners", "world", {{200, 330}, {500, 560}}, 0, 0, 0, 0.3f);
    const Mesh banner = box(6, 90, 40, 1.0f / 30.0f);
    for (int i = 0; i < 8; ++i) {
        const std::size_t o = b.object("banner" + std::to_string(i), "banners", "panel", &banner);
        // Without the offset of 0.2 radians, about 11 degrees, every second banner would stand at
        // the same angle as a pillar.
        const float a = 2 * kPi * float(i) / 8.0f + 0.2f;
        b.key(o, at(250 * std::cos(a), 45, 250 * std::sin(a), -a * 180 / kPi));
    }
    orbitCamera(b, 420.0f, 260.0f, 140.0f, 70.0f, 0.45f, 40.0f, 360);
    const float sun[3] = {1.0f, 0.9f, 0.75f}, sky[3] = {0.45f, 0.55f, 0.8f};
    circlingLights(b, 300.0f, 260.0f, sun, sky, 0.01f);
    return std::move(b.content());
}

// A figure of primitives: body, head and two arms under one node.
void statue(SetBuilder& b, const std::string& name, float x, float z, float facing, int pose) {
    const Mesh plinth = box(40, 30, 40, 1.0f / 40.0f);
    const std::size_t p = b.object(name, "world", "stone", &plinth);
    b.key(p, at(x, 15, z, facing));
    const std::size_t fig = b.object(name + "_figure", name, "", nullptr);
    // The figure stands 15 above the plinth's centre, half the plinth's height of 30. Only pose 2
    // turns, by half a degree per frame, and the body, head and arms follow as children.
    b.keys(fig, 12, [=](float f) { return at(0, 15, 0, pose == 2 ? f * 0.5f : 0.0f); });
    const Mesh body = joined(cylinder(9, 50, 24, 1.0f / 30.0f), moved(cylinder(12, 10, 24, 1.0f / 30.0f), 0, 40, 0));
    b.object(name + "_body", name + "_figure", "marble", &body);
    const Mesh head = sphere(9, 24, 14);
    const std::size_t h = b.object(name + "_head", name + "_figure", "marble", &head);
    b.key(h, at(0, 62, 0));
    const Mesh arm = box(6, 36, 6, 1.0f / 30.0f);
    for (int side = 0; side < 2; ++side) {
        const std::size_t a = b.object(name + (side ? "_arm_r" : "_arm_l"), name + "_figure", "marble", &arm);
        const float lift = pose == 1 ? (side ? 150.0f : 30.0f) : (side ? 20.0f : -20.0f);
        ObjectKey k = at(side ? 15.0f : -15.0f, 30, 0, 0, 0, lift);
        // Half the arm's length of 36, so that the lift swings the arm from its upper end and not
        // about its middle.
        set3(k.pivot, 0, 18, 0);
        b.key(a, k);
    }
}

SceneContent statues() {
    SetBuilder b(kStatuesFrames);
    commonMaterials(b);
    b.object("world", "", "", nullptr);
    const Mesh floor = floorGrid(1200.0f, 36, 30.0f);
    b.object("floor", "world", "tiles", &floor);
    for (int i = 0; i < 5; ++i) {
        // The angles are 27, 58.5, 90, 121.5 and 153 degrees, an arc behind the centre. The middle
        // statue lands at x = 0, z = -130 with a facing of 0, and the outer two face 63 and -63.
        const float a = kPi * (0.15f + 0.175f * float(i));
        statue(b, "statue" + std::to_string(i), 170.0f * std::cos(a), -170.0f * std::sin(a) + 40.0f,
               90.0f - a * 180.0f / kPi, i % 3);
    }
    // Relies on the node name that statue builds for i = 2. That statue has pose 2, so the halo
    // turns with it, and the height of 62 is that of its head.
    hiddenGroup(b, "halo", "statue2_figure", {{0, 300}, {560, 640}}, 0, 62, 0, 0.0f);
    const Mesh halo = torus(16, 1.5f, 48, 8);
    const std::size_t h = b.object("halo_ring", "halo", "glow", &halo);
    b.keys(h, 6, [](float f) { return at(0, 14, 0, f * 2, 90); });
    const std::size_t idol = blob(b, "idol", "world", "metal", 20.0f, {60, 260, 460, 660}, 29);
    b.keys(idol, 8, [](float f) { return at(0, 45 + 6 * std::sin(f / 40.0f), 20, f * 0.8f); });
    b.camera(70.0f, 3000.0f, [](float f, float* eye, float* target) {
        const float s = f / float(kStatuesFrames);
        // Sweeps from 18 to 162 degrees. The eye's z is 160 at the middle and about 208 at the
        // ends, always in front of the statues.
        const float a = kPi * (0.1f + 0.8f * s);
        set3(eye, 240.0f * std::cos(a), 80.0f - 30.0f * s, 230.0f - 70.0f * std::sin(a));
        set3(target, 40.0f * std::cos(a), 40.0f, -60.0f);
    });
    const float ivory[3] = {0.75f, 0.7f, 0.62f}, violet[3] = {0.45f, 0.38f, 0.7f};
    circlingLights(b, 200.0f, 160.0f, ivory, violet, 0.018f);
    return std::move(b.content());
}

SceneContent greetz() {
    SetBuilder b(kGreetzFrames);
    commonMaterials(b);
    b.object("world", "", "", nullptr);
    constexpr float kLength = 1800.0f;
    // Shifts the floor by 900, half the length, since the corridor runs towards negative z. The
    // extra 400 leaves floor beyond both ends.
    const Mesh floor = moved(floorGrid(kLength + 400.0f, 60, 60.0f), 0, 0, -kLength / 2);
    b.object("floor", "world", "tiles", &floor);
    // Arches along the corridor.
    const Mesh arch = joined(joined(moved(box(16, 120, 16, 1.0f / 30.0f), -70, 60, 0), moved(box(16, 120, 16, 1.0f / 30.0f), 70, 60, 0)),
                             moved(box(156, 16, 16, 1.0f / 30.0f), 0, 128, 0));
    // The arches stand 80 apart, from z = 0 to -1840, with every fourth in metal. Their posts at x
    // = -70 and 70 are 16 wide, which is why the beam measures 156.
    for (int i = 0; i < 24; ++i) {
        const std::size_t a = b.object("arch" + std::to_string(i), "world", i % 4 == 0 ? "metal" : "stone", &arch);
        b.key(a, at(0, 0, -80.0f * float(i), 0));
    }
    for (int i = 0; i < 3; ++i) {
        // The groups start at z = 0, -600 and -1200 and are hidden over frames 300 to 480, 800 to
        // 980 and 1300 to 1480.
        hiddenGroup(b, "orbs" + std::to_string(i), "world", {{300 + 500 * i, 480 + 500 * i}}, 0, 0, -600.0f * float(i), 0.0f);
        const Mesh orb = sphere(10, 20, 12);
        for (int j = 0; j < 6; ++j) {
            const std::size_t o = b.object("orb" + std::to_string(i) + "_" + std::to_string(j), "orbs" + std::to_string(i),
                                           j % 2 ? "glow" : "glass", &orb);
            b.keys(o, 8, [=](float f) {
                return at(40 * std::cos(f / 30.0f + float(j)), 70 + 25 * std::sin(f / 20.0f + float(j)), -90.0f * float(j));
            });
        }
    }
    const std::size_t guide = b.object("guide", "world", "", nullptr);
    // The guide moves 0.85 per frame and sits exactly on the camera's target. The camera and
    // lights below repeat the same rate, so all of them must change together.
    b.keys(guide, 12, [](float f) { return at(0, 60, -f * 0.85f - 160.0f, f); });
    blob(b, "guide_body", "guide", "metal", 18.0f, {0, 400, 800, 1200, 1600, 1860}, 31);
    b.camera(80.0f, 4000.0f, [](float f, float* eye, float* target) {
        const float z = -f * 0.85f;
        // The eye follows 220 behind the guide. It stays within 40 of the middle and between
        // heights 55 and 85, so it passes between the posts and under the beam.
        set3(eye, 40.0f * std::sin(f / 140.0f), 70.0f + 15.0f * std::sin(f / 90.0f), z + 60.0f);
        set3(target, 0.0f, 60.0f, z - 160.0f);
    });
    b.lights([](int l, float f, LightKey& k) {
        // One light keeps 40 on the camera's side of the guide and the other 100 beyond it,
        // swinging to opposite sides.
        const float z = -f * 0.85f - (l ? 260.0f : 120.0f);
        set3(k.position, (l ? -60.0f : 60.0f) * std::cos(f / 50.0f), 110.0f, z);
        if (l)
            set3(k.colour, 0.5f, 0.7f, 1.0f);
        else
            set3(k.colour, 1.0f, 0.85f, 0.7f);
        k.intensity = 1.0f;
    });
    return std::move(b.content());
}

SceneContent endzeit() {
    SetBuilder b(kEndzeitFrames);
    commonMaterials(b);
    b.object("world", "", "", nullptr);
    const Mesh floor = floorGrid(1600.0f, 44, 40.0f);
    b.object("floor", "world", "flagstone", &floor);
    const std::size_t field = b.object("field", "world", "", nullptr);
    b.keys(field, 12, [](float f) { return at(0, 0, 0, f * 0.05f); });
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            const int n = j * 6 + i;
            // Heights lie between 60 and 200, so each monolith has its own mesh and is raised by
            // half its height. Seeds 41, 42 and 43 keep height, shift and turn independent.
            const float h = 60.0f + 140.0f * unit(41, n);
            const Mesh mono = box(18, h, 8, 1.0f / 30.0f);
            const std::size_t o = b.object("monolith" + std::to_string(n), "field", n % 5 ? "stone" : "panel", &mono);
            b.key(o, at(-300.0f + 120.0f * float(i) + 30.0f * unit(42, n), h / 2, -300.0f + 120.0f * float(j), 90.0f * unit(43, n)));
        }
    const std::size_t sun = b.object("sun", "world", "", nullptr);
    // The sun sinks by 0.1 per frame, from 220 to about 103 at its last vertex frame, 1170.
    b.keys(sun, 12, [](float f) { return at(0, 220.0f - f * 0.1f, -420, 0, f * 0.2f); });
    blob(b, "sun_body", "sun", "glow", 60.0f, {0, 300, 600, 900, 1170}, 47);
    hiddenGroup(b, "embers", "world", {{0, 200}, {700, 860}}, 0, 0, 0, 0.4f);
    const Mesh ember = box(4, 4, 4, 0.25f);
    for (int i = 0; i < 16; ++i) {
        const std::size_t e = b.object("ember" + std::to_string(i), "embers", "glow", &ember);
        b.keys(e, 10, [=](float f) {
            // Each ember keeps its x and z and climbs 0.4 per frame from its own starting height.
            // fmod sends it back to the floor at 300, after 750 frames for a full climb.
            return at(-250.0f + 500.0f * unit(51, i), std::fmod(f * 0.4f + 300.0f * unit(52, i), 300.0f), -250.0f + 500.0f * unit(53, i), f * 4, f * 3);
        });
    }
    orbitCamera(b, 520.0f, 300.0f, 40.0f, 260.0f, 0.3f, 80.0f);
    // A red light circling high, and a pale one that rides above the camera so
    // the faces the camera sees are lit.
    b.lights([](int l, float f, LightKey& k) {
        const float s = f / float(kEndzeitFrames);
        if (l == 0) {
            const float a = f * 0.008f;
            set3(k.position, 260.0f * std::cos(a), 160.0f, 260.0f * std::sin(a));
            set3(k.colour, 1.0f, 0.45f, 0.32f);
        } else {
            // Repeats the orbit given to orbitCamera above: 0.3 turns and a radius from 520 to
            // 300. The height of 80 + 220 * s is always 40 above the eye. A change to that call
            // has to be made here too.
            const float a = 2 * kPi * 0.3f * s, r = 520.0f - 220.0f * s;
            set3(k.position, r * std::cos(a), 80.0f + 220.0f * s, r * std::sin(a));
            set3(k.colour, 0.75f, 0.6f, 0.62f);
        }
        k.intensity = 0.9f + 0.1f * std::sin(f * 0.03f + float(l));
    });
    return std::move(b.content());
}

struct SceneFile {
    const char* name;
    SceneContent (*make)();
};

const SceneFile kSceneFiles[] = {
    {"logo2.kelm", intro},     {"statues.kelm", statues}, {"logo.kelm", logoRoom}, {"v3x8.kelm", v3x8},
    {"credits.kelm", credits}, {"arena.kelm", arena},     {"greetz.kelm", greetz}, {"endzeit.kelm", endzeit},
};

}  // namespace

// Builds, encodes and writes the sets one after another. The folder must exist, as opening a file
// does not create it. On a failure it stops at once, and the files already written stay on disk
// and in members.
bool makeSceneFiles(const std::filesystem::path& folder, std::vector<std::string>& members, std::string& error) {
    for (const SceneFile& s : kSceneFiles) {
        const std::vector<std::uint8_t> bytes = encodeScene(s.make());
        const std::filesystem::path path = folder / s.name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushing first brings out errors from buffered writes. A file that could not be opened
        // is caught here as well, because the stream stays in its failed state.
        if (!out.flush()) {
            error = "cannot write " + path.string();
            return false;
        }
        members.push_back(std::string("data/") + s.name);
    }
    return true;
}

}  // namespace kelm::assets
