// The scene viewer's input: which camera shows, what a drag, the wheel, F, C
// and the space bar do, with the messages the window would send.
#include <gtest/gtest.h>

#include "app/scene_view.h"
#include "platform/key_codes.h"
#include "platform/messages.h"

namespace kelm {
namespace {

SceneBounds unitBox() {
    SceneBounds b;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    b.add(lo);
    b.add(hi);
    return b;
}

CameraKey sceneCamera() {
    CameraKey k;
    k.position[0] = 10.0f;
    k.direction[0] = -1.0f;
    k.direction[2] = 0.0f;
    return k;
}

WordParam wheel(int notches) { return WordParam(std::uint16_t(std::int16_t(notches * 120))) << 16; }

TEST(SceneView, StartsWithTheScenesCameraOrFramesWithoutOne) {
    SceneView v;
    v.reset(unitBox(), true);
    EXPECT_EQ(v.camera(), ViewCamera::Scene);
    v.reset(unitBox(), false);
    EXPECT_EQ(v.camera(), ViewCamera::Free);
    OrbitCamera framed;
    framed.frame(unitBox());
    EXPECT_FLOAT_EQ(v.orbit().distance(), framed.distance());
    // C has no scene camera to go back to.
    v.onMessage(WM_KEYDOWN, 'C', 0, nullptr);
    EXPECT_EQ(v.camera(), ViewCamera::Free);
}

TEST(SceneView, ADragTakesOverFromTheSceneCameraAndOrbits) {
    SceneView v;
    v.reset(unitBox(), true);
    const CameraKey k = sceneCamera();
    v.onMessage(WM_LBUTTONDOWN, MK_LBUTTON, packMousePosition(100, 100), &k);
    EXPECT_EQ(v.camera(), ViewCamera::Free);
    EXPECT_NEAR(v.orbit().yaw(), 90.0f, 1e-3f);  // where the scene's camera stood
    EXPECT_NEAR(v.orbit().distance(), 10.0f, 1e-4f);
    v.onMessage(WM_MOUSEMOVE, MK_LBUTTON, packMousePosition(110, 95), &k);
    EXPECT_NEAR(v.orbit().yaw(), 86.0f, 1e-3f);
    EXPECT_NEAR(v.orbit().pitch(), -2.0f, 1e-3f);
    // A move without the button is no drag, nor one after it went up.
    v.onMessage(WM_MOUSEMOVE, 0, packMousePosition(300, 300), &k);
    v.onMessage(WM_MOUSEMOVE, MK_LBUTTON, packMousePosition(400, 400), &k);
    EXPECT_NEAR(v.orbit().yaw(), 86.0f, 1e-3f);
    v.onMessage(WM_LBUTTONDOWN, MK_LBUTTON, packMousePosition(0, 0), &k);
    v.onMessage(WM_LBUTTONUP, 0, packMousePosition(0, 0), &k);
    v.onMessage(WM_MOUSEMOVE, MK_LBUTTON, packMousePosition(50, 0), &k);
    EXPECT_NEAR(v.orbit().yaw(), 86.0f, 1e-3f);
    // C goes back.
    v.onMessage(WM_KEYDOWN, 'C', 0, &k);
    EXPECT_EQ(v.camera(), ViewCamera::Scene);
}

TEST(SceneView, TheWheelZoomsAndFFramesEverything) {
    SceneView v;
    v.reset(unitBox(), true);
    const CameraKey k = sceneCamera();
    v.onMessage(WM_MOUSEWHEEL, wheel(1), 0, &k);
    EXPECT_EQ(v.camera(), ViewCamera::Free);
    EXPECT_NEAR(v.orbit().distance(), 10.0f * 0.85f, 1e-4f);
    v.onMessage(WM_MOUSEWHEEL, wheel(-2), 0, &k);
    EXPECT_NEAR(v.orbit().distance(), 10.0f / 0.85f, 1e-4f);
    v.onMessage(WM_KEYDOWN, 'F', 0, &k);
    OrbitCamera framed;
    framed.frame(unitBox());
    EXPECT_NEAR(v.orbit().distance(), framed.distance(), 1e-4f);
    EXPECT_NEAR(v.orbit().yaw(), 90.0f, 1e-3f);  // framed from where it looked
    // F from the scene's camera frames from its direction too.
    v.onMessage(WM_KEYDOWN, 'C', 0, &k);
    v.onMessage(WM_KEYDOWN, 'F', 0, &k);
    EXPECT_EQ(v.camera(), ViewCamera::Free);
    EXPECT_NEAR(v.orbit().yaw(), 90.0f, 1e-3f);
}

TEST(SceneView, TheSpaceBarPausesWhenItComesUp) {
    SceneView v;
    v.reset(unitBox(), false);
    v.onMessage(WM_KEYDOWN, VK_SPACE, 0, nullptr);
    v.onMessage(WM_KEYDOWN, VK_SPACE, 0, nullptr);  // held: the key repeats
    EXPECT_FALSE(v.paused());
    v.onMessage(WM_KEYUP, VK_SPACE, 0, nullptr);
    EXPECT_TRUE(v.paused());
    v.onMessage(WM_KEYUP, VK_SPACE, 0, nullptr);
    EXPECT_FALSE(v.paused());
}

}  // namespace
}  // namespace kelm
