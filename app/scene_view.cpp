/*
 * Turns window messages into a choice between two cameras and a pause flag. Button presses, the
 * wheel and F go through takeOver before they act on the orbit camera, while a move only continues
 * a drag that a press began.
 */
#include "app/scene_view.h"

#include "platform/key_codes.h"

namespace kelm {

namespace {
constexpr float kWheelDelta = 120.0f;
}  // namespace

// paused_ is left as it was, so a reset while paused stays paused.
void SceneView::reset(const SceneBounds& bounds, bool sceneHasCamera) {
    bounds_ = bounds;
    sceneHasCamera_ = sceneHasCamera;
    dragging_ = false;
    orbit_ = OrbitCamera();
    orbit_.frame(bounds_);
    camera_ = sceneHasCamera ? ViewCamera::Scene : ViewCamera::Free;
}

void SceneView::takeOver(const CameraKey* sceneCamera) {
    // Once the free camera is active it keeps its own position; only leaving the scene's camera
    // copies one.
    if (camera_ == ViewCamera::Scene && sceneCamera) orbit_.takeOver(*sceneCamera, bounds_);
    camera_ = ViewCamera::Free;
}

void SceneView::onMessage(std::uint32_t message, WordParam wordParam, LongParam longParam,
                          const CameraKey* sceneCamera) {
    switch (message) {
    case WM_LBUTTONDOWN:
        takeOver(sceneCamera);
        dragging_ = true;
        lastX_ = mouseX(longParam);
        lastY_ = mouseY(longParam);
        break;
    case WM_LBUTTONUP:
        dragging_ = false;
        break;
    case WM_MOUSEMOVE:
        // Ends a drag whose button release never arrived here.
        if (!(wordParam & MK_LBUTTON)) dragging_ = false;
        if (dragging_) {
            orbit_.orbit(float(mouseX(longParam) - lastX_), float(mouseY(longParam) - lastY_));
            lastX_ = mouseX(longParam);
            lastY_ = mouseY(longParam);
        }
        break;
    case WM_MOUSEWHEEL: {
        takeOver(sceneCamera);
        // The high half is signed: 0xFF88 is -120, one step back, where unsigned it would be
        // 65416.
        const auto delta = static_cast<std::int16_t>((wordParam >> 16) & 0xFFFF);
        orbit_.zoom(float(delta) / kWheelDelta);
        break;
    }
    case WM_KEYDOWN:
        if (wordParam == 'F') {
            takeOver(sceneCamera);
            orbit_.frame(bounds_);
        } else if (wordParam == 'C' && sceneHasCamera_) {
            camera_ = ViewCamera::Scene;
            dragging_ = false;
        }
        break;
    case WM_KEYUP:
        // On release, so that a held key does not toggle again and again.
        if (wordParam == VK_SPACE) paused_ = !paused_;
        break;
    default:
        break;
    }
}

}  // namespace kelm
