// A scene's drawn box, its length and its triangles, with transforms and
// hidden subtrees worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/scene_bounds.h"
#include "scene/scene_file.h"

namespace kelm {
namespace {

SceneObject object(const std::string& name, const std::string& parent) {
    SceneObject o;
    o.name = name;
    o.parent = parent;
    return o;
}

// A square of side 2 about the origin in the plane z = 0, two triangles.
void square(SceneObject& o) {
    o.vertexCount = 4;
    o.frameNumbers = {0.0f};
    o.positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    o.texcoords.assign(8, 0.0f);
    o.normals.assign(12, 0.0f);
    o.indices = {0, 1, 2, 0, 2, 3};
}

ObjectKey key(float frame, float x, float turnAboutY, std::uint8_t visible = 1) {
    ObjectKey k;
    k.frame = frame;
    k.translation[0] = x;
    k.rotation[0] = turnAboutY;
    k.visible = visible;
    return k;
}

// root moves from x = 10 at frame 0 to x = 20 at frame 48; under it a square
// turned a quarter about Y, and a hidden group with a far square.
Scene testScene() {
    SceneContent c;
    SceneObject root = object("root", "");
    root.keys = {key(0, 10, 0), key(48, 20, 0)};
    SceneObject turned = object("turned", "root");
    turned.keys = {key(0, 0, 90)};
    square(turned);
    SceneObject hidden = object("hidden", "root");
    hidden.keys = {key(0, 1000, 0, 0)};
    SceneObject far = object("far", "hidden");
    square(far);
    SceneObject loose = object("loose", "nobody");  // not under the root: never drawn
    square(loose);
    c.objects = {root, turned, hidden, far, loose};
    c.cameraKeys.resize(25);  // one second of camera keys
    return linkScene(std::move(c));
}

TEST(SceneBounds, HoldWhatDrawingShowsUnderItsTransforms) {
    const Scene s = testScene();
    // The quarter turn puts the square's x on -z: it spans y and z at x = 10.
    const SceneBounds at0 = sceneBoundsAt(s, 0.0f);
    ASSERT_FALSE(at0.empty);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(at0.lo[i], i == 0 ? 10.0f : -1.0f, 1e-5f) << i;
        EXPECT_NEAR(at0.hi[i], i == 0 ? 10.0f : 1.0f, 1e-5f) << i;
    }
    const SceneBounds half = sceneBoundsAt(s, 1.0f);  // frame 24: halfway
    EXPECT_NEAR(half.lo[0], 15.0f, 1e-4f);
    // Over the whole animation, from x = 10 to 20.
    const SceneBounds all = sceneBoundsOverTime(s, sceneDuration(s));
    EXPECT_NEAR(all.lo[0], 10.0f, 1e-4f);
    EXPECT_NEAR(all.hi[0], 20.0f, 1e-4f);
    EXPECT_NEAR(all.radius(), 0.5f * std::sqrt(100.0f + 4.0f + 4.0f), 1e-4f);
    float centre[3];
    all.centre(centre);
    EXPECT_NEAR(centre[0], 15.0f, 1e-4f);
}

TEST(SceneBounds, LengthAndTrianglesOfWhatIsDrawn) {
    const Scene s = testScene();
    EXPECT_FLOAT_EQ(sceneDuration(s), 2.0f);  // the root's last key, frame 48
    // The turned square and the hidden one are under the root; the loose one not.
    EXPECT_EQ(sceneTriangles(s), 4u);
    SceneContent cameraOnly;
    cameraOnly.cameraKeys.resize(97);
    EXPECT_FLOAT_EQ(sceneDuration(linkScene(std::move(cameraOnly))), 4.0f);
    EXPECT_TRUE(sceneBoundsAt(Scene{}, 0.0f).empty);
}

}  // namespace
}  // namespace kelm
