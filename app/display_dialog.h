#pragma once
// The display settings dialog shown before anything else opens: a small
// borderless window of its own, drawn with OpenGL, with the picture, eight
// resolutions, "Fullscreen", "Go" and "Leave" (see display_dialog_model.h).
//
// The artwork is read from loose files in the run directory, because the data
// archive is not open yet: "data/dialog.png" (the picture) and "data/icon.png"
// (the window icon). Without the picture a plain dark panel shows instead.
namespace kelm {

class DisplayDialogModel;

// "Go": the chosen size and full-screen choice are written back and the
// result is true. "Leave" or closing the window: false, values untouched.
// False as well when the dialog cannot be shown; then `shown`, when given, is
// false and the reason has gone to standard error.
bool showDisplayDialog(int& width, int& height, bool& fullScreen, bool* shown = nullptr);

// Sees every frame of the dialog just before it is presented, with the
// dialog's GL context current (tests read pixels and push events from here).
class DisplayDialogObserver {
public:
    virtual ~DisplayDialogObserver() = default;
    virtual void frameDrawn(const DisplayDialogModel& model, int drawableWidth, int drawableHeight) = 0;
};

// Runs the dialog window over a model until the model is finished. False when
// the window or its GL context cannot be made, or when SDL found no display and
// fell back to a driver that shows nothing (nobody could ever answer the
// dialog there) unless SDL_VIDEODRIVER asked for it; the reason goes to
// standard error. Afterwards SDL video is as it
// was (initialised only if it was before), the GL attributes are back at
// SDL's defaults, the earlier current context is current again, and the
// dialog's input events are gone from the queue.
bool runDisplayDialog(DisplayDialogModel& model, DisplayDialogObserver* observer = nullptr);

}  // namespace kelm
