/*
 * Runs the real display dialog and plays the user by pushing events into SDL's queue. Showing the
 * dialog blocks until it ends, so input is either queued beforehand or pushed by an observer that
 * is called for each drawn frame. The same observer reads the pixels back and compares them with
 * the expected colours. The queue is shared by the whole process, so leftovers from one run would
 * steer the next unless flushed. Each script has to end with something that closes the dialog, or
 * the test would hang.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/display_dialog.h"
#include "app/display_dialog_model.h"
#include "platform/png_writer.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

void centreOf(int id, int& x, int& y) {
    // The lookup result is dereferenced at once, so the id must be one from the template.
    const PixelRect r = controlPixelRect(*findDialogControl(id));
    x = (r.left + r.right) / 2;
    y = (r.top + r.bottom) / 2;
}

void pushButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative value on
    // error. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushClick(int id) {
    int x, y;
    centreOf(id, x, y);
    // Both halves are needed at the same point, since a control acts when the button is released
    // over it.
    pushButton(SDL_MOUSEBUTTONDOWN, x, y);
    pushButton(SDL_MOUSEBUTTONUP, x, y);
}

void pushKey(SDL_Keycode key, Uint16 mod = 0) {
    // Sends the press and then the release: Space acts on the release, while Alt+F4 already acts
    // on the press.
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
}

void pushWindowClose() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // This is the close request of a single window, a different event from the SDL_QUIT that
    // pushQuit sends for the whole program.
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

struct Result {
    bool ok;
    int width, height;
    bool fullScreen;
};

Result show(int width, int height, bool fullScreen) {
    // The dialog writes its answer into these parameters, which are copies. The caller's values
    // stay as they were and the outcome is returned in the Result.
    const bool ok = showDisplayDialog(width, height, fullScreen);
    return {ok, width, height, fullScreen};
}

// Calls a step for every frame the dialog draws.
class ScriptedObserver : public DisplayDialogObserver {
public:
    explicit ScriptedObserver(std::function<void(int, int, int)> step) : step_(std::move(step)) {}
    // The step gets a zero-based frame index. frames_ has already gone up when the step runs, so
    // frames() is the number of frames drawn so far.
    void frameDrawn(const DisplayDialogModel&, int w, int h) override { step_(frames_++, w, h); }
    int frames() const { return frames_; }

private:
    std::function<void(int, int, int)> step_;
    int frames_ = 0;
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Dialog pixels (y down) from a read-back of the whole drawable.
class Picture {
public:
    // Copies the pixels at construction, so it must be built inside frameDrawn, while the dialog's
    // context is current and the frame is still there.
    Picture(int w, int h) : w_(w), h_(h), rgba_(test::readPixelsRgba(0, 0, w, h)) {}
    Rgb at(int x, int y) const {
        // OpenGL returns the bottom row first, so y is flipped. In a 275 high dialog, y 0 is row
        // 274, and at a width of 315 its first byte is at 274 * 315 * 4 = 345240.
        const std::uint8_t* p = &rgba_[(static_cast<size_t>(h_ - 1 - y) * w_ + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int countDark(const PixelRect& r) const {
        int n = 0;
        // Only red is tested, which is enough for the dialog's greys. The right and bottom edges
        // are exclusive.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += at(x, y).r < 60;
        return n;
    }
    bool savePng(const std::string& path) const {
        std::vector<std::uint8_t> rgb;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const Rgb c = at(x, y);
                // Drops alpha and writes the rows top first, the order a PNG stores them in.
                rgb.insert(rgb.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
            }
        return writePng(path, w_, h_, 3, rgb.data());
    }

private:
    int w_, h_;
    std::vector<std::uint8_t> rgba_;
};

class DisplayDialogGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Starting video can queue events, and an earlier test may have left some. Either could be
        // taken for the user's input.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    test::ScopedWorkDir dir_;  // no artwork unless a test writes it
};

// What the caller gets back for the events a user sends, from the values the
// dialog was shown with.
TEST_F(DisplayDialogGlTest, EventsDecideWhatTheCallerGets) {
    struct Case {
        const char* what;
        std::function<void()> events;
        Result shown;
        Result got;
    };
    // Only the width picks the initial button, so 1920x1200 opens on 1023, which stands for
    // 1920x1080. That is why Go returns a height of 1080 while Leave hands back the 1200 it was
    // given.
    const Case cases[] = {
        {"Leave ends with false and keeps the values", [] { pushClick(kDialogLeave); }, {false, 1920, 1200, true},
         {false, 1920, 1200, true}},
        {"Go without a change gives the button the size chose", [] { pushClick(kDialogGo); },
         {false, 1920, 1200, true}, {true, 1920, 1080, true}},
        {"the chosen button and box reach the caller",
         [] {
             pushClick(1022);
             // The box was shown ticked, so this click clears it.
             pushClick(kDialogFullscreen);
             pushClick(kDialogGo);
         },
         {false, 1920, 1200, true}, {true, 1368, 768, false}},
        {"closing the window ends with false", [] { pushWindowClose(); }, {false, 1024, 768, false},
         {false, 1024, 768, false}},
        {"quitting ends with false", [] { pushQuit(); }, {false, 1024, 768, false}, {false, 1024, 768, false}},
        {"Alt+F4 ends with false", [] { pushKey(SDLK_F4, KMOD_LALT); }, {false, 1024, 768, false},
         {false, 1024, 768, false}},
        {"Escape is ignored and the keyboard reaches Go",
         [] {
             pushKey(SDLK_ESCAPE);
             for (int i = 0; i < 4; ++i) pushKey(SDLK_TAB);  // 1020, 1021, Fullscreen, Go
             pushKey(SDLK_SPACE);
         },
         {false, 1280, 720, false}, {true, 1280, 720, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An event left unread by the previous case would be played into this dialog.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        c.events();
        const Result r = show(c.shown.width, c.shown.height, c.shown.fullScreen);
        EXPECT_EQ(r.ok, c.got.ok);
        EXPECT_EQ(r.width, c.got.width);
        EXPECT_EQ(r.height, c.got.height);
        EXPECT_EQ(r.fullScreen, c.got.fullScreen);
    }
}

TEST_F(DisplayDialogGlTest, NothingOfTheDialogReachesTheNextWindow) {
    pushClick(kDialogGo);
    ASSERT_TRUE(show(800, 600, false).ok);
    SDL_Event e;
    // Window events may remain after the dialog closes. Only the range from key presses to the
    // mouse wheel counts as leaked input, because the next window would act on it.
    while (SDL_PollEvent(&e)) {
        EXPECT_FALSE(e.type >= SDL_KEYDOWN && e.type <= SDL_MOUSEWHEEL) << std::hex << e.type;
    }
    // A GL window made afterwards works.
    test::GlTestContext gl(32, 32);
    ASSERT_TRUE(gl.ok());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto p = test::readPixelsRgba(16, 16, 1, 1);
    // Index 1 is green, the only colour channel the clear set to full.
    EXPECT_EQ(p[1], 255);
}

TEST_F(DisplayDialogGlTest, CurrentContextIsGivenBack) {
    test::GlTestContext gl(32, 32);
    ASSERT_TRUE(gl.ok());
    // Context and window are compared separately below, because SDL makes them current as a pair
    // and both have to be put back.
    SDL_GLContext before = SDL_GL_GetCurrentContext();
    pushClick(kDialogLeave);
    show(800, 600, false);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), before);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), gl.window());
}

TEST(DisplayDialogVideoTest, VideoIsShutAgainWhenTheDialogStartedIt) {
    // The fixture is not used here because it would start video itself. Events alone are started,
    // so that the click can be queued before the dialog opens, and this reference keeps the queue
    // alive when video stops.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    pushClick(kDialogGo);
    const Result r = show(1680, 1050, true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.width, 1680);
    EXPECT_EQ(r.height, 1050);
    // The dialog was the only user of video, so closing it must bring the count back to zero.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(DisplayDialogGlTest, LooksLikeTheDialog) {
    DisplayDialogModel model(1920, 1200, true);
    std::vector<std::string> failures;
    ScriptedObserver observer([&](int frame, int w, int h) {
        // The first frame shows the untouched state. Later frames may be drawn before the click on
        // Leave is handled, and they are not checked.
        if (frame != 0) return;
        EXPECT_EQ(w, 315);
        EXPECT_EQ(h, 275);
        const Picture picture(w, h);
        picture.savePng(test::binaryPath("display_dialog.png"));
        EXPECT_EQ(picture.at(0, 0), (Rgb{0, 0, 0}));             // thin border
        EXPECT_EQ(picture.at(150, 205), (Rgb{212, 208, 200}));   // dialog face
        EXPECT_EQ(picture.at(20, 20), (Rgb{26, 28, 36}));        // no artwork: dark panel
        // The picture's frames from the outside in: black border, then the
        // sunken edge (shadow over dark shadow top left, highlight over face
        // bottom right), then the picture.
        const PixelRect pic = controlPixelRect(*findDialogControl(kDialogPicture));
        // The frame is sampled at the middle of each side, away from the corners where light and
        // dark edges meet.
        const int mx = (pic.left + pic.right) / 2;
        const int my = (pic.top + pic.bottom) / 2;
        const Rgb fromTopLeft[] = {{0, 0, 0}, {128, 128, 128}, {64, 64, 64}, {26, 28, 36}};
        const Rgb fromBottomRight[] = {{0, 0, 0}, {255, 255, 255}, {212, 208, 200}, {26, 28, 36}};
        // Step i moves one pixel inwards from all four sides. The bottom and right edges are
        // exclusive, so their outermost pixel is at minus 1.
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(picture.at(mx, pic.top + i), fromTopLeft[i]);
            EXPECT_EQ(picture.at(pic.left + i, my), fromTopLeft[i]);
            EXPECT_EQ(picture.at(mx, pic.bottom - 1 - i), fromBottomRight[i]);
            EXPECT_EQ(picture.at(pic.right - 1 - i, my), fromBottomRight[i]);
        }
        // Radio marks: the chosen one has its dot, the others a white well.
        const PixelRect chosen = controlPixelRect(*findDialogControl(1023));
        const PixelRect other = controlPixelRect(*findDialogControl(1022));
        const int cy = (chosen.top + chosen.bottom) / 2;
        const int oy = (other.top + other.bottom) / 2;
        // The mark sits at the left end of the control, and 6 pixels in is near its middle.
        EXPECT_LT(picture.at(chosen.left + 6, cy).r, 40);
        EXPECT_EQ(picture.at(other.left + 6, oy), (Rgb{255, 255, 255}));
        // The ticked box holds a check mark; the labels hold text.
        const PixelRect box = controlPixelRect(*findDialogControl(kDialogFullscreen));
        // The margins of 3 keep the box's own dark edges out of the count, so what is counted is
        // the check mark.
        EXPECT_GT(picture.countDark({box.left + 3, box.top + 3, box.left + 11, box.bottom - 3}), 10);
        // Starts 17 pixels in, past the radio mark, so that only text is counted.
        const PixelRect label = {other.left + 17, other.top, other.right, other.bottom};
        EXPECT_GT(picture.countDark(label), 20);
        const PixelRect go = controlPixelRect(*findDialogControl(kDialogGo));
        EXPECT_EQ(picture.at(go.left, go.top), (Rgb{255, 255, 255}));         // raised edge
        EXPECT_EQ(picture.at(go.right - 1, go.bottom - 1), (Rgb{64, 64, 64}));
        EXPECT_GT(picture.countDark({go.left + 4, go.top + 4, go.right - 4, go.bottom - 4}), 10);
        pushClick(kDialogLeave);
    });
    // The return value says that the dialog could run, not what the user chose. It is true even
    // though Leave makes model.result() false.
    EXPECT_TRUE(runDisplayDialog(model, &observer));
    EXPECT_TRUE(model.finished());
    EXPECT_FALSE(model.result());
}

TEST_F(DisplayDialogGlTest, ArtworkFromTheDataFolderFillsThePicture) {
    // The same size as the picture control in pixels, so the artwork covers it fully.
    const int w = 306, h = 154;
    std::vector<std::uint8_t> rgb(w * h * 3);
    // One flat colour, so the samples near the corner and near the middle must match exactly.
    for (int i = 0; i < w * h; ++i) {
        rgb[i * 3] = 200;
        rgb[i * 3 + 1] = 40;
        rgb[i * 3 + 2] = 160;
    }
    ASSERT_TRUE(writePng((dir_.path() / "data/dialog.png").string(), w, h, 3, rgb.data()));
    std::vector<std::uint8_t> icon(32 * 32 * 4, 255);
    ASSERT_TRUE(writePng((dir_.path() / "data/icon.png").string(), 32, 32, 4, icon.data()));

    DisplayDialogModel model(800, 600, false);
    bool seen = false;
    ScriptedObserver observer([&](int frame, int fw, int fh) {
        if (frame == 0) {
            const Picture picture(fw, fh);
            EXPECT_EQ(picture.at(20, 20), (Rgb{200, 40, 160}));
            EXPECT_EQ(picture.at(160, 80), (Rgb{200, 40, 160}));
            // The checks live in a callback. Without this flag the test would pass even if no
            // frame had ever been drawn.
            seen = true;
            pushWindowClose();
        }
    });
    EXPECT_TRUE(runDisplayDialog(model, &observer));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(model.result());
}

TEST_F(DisplayDialogGlTest, PressedButtonAndFocusAreDrawn) {
    DisplayDialogModel model(800, 600, false);
    int gx, gy;
    centreOf(kDialogGo, gx, gy);
    ScriptedObserver observer([&](int frame, int w, int h) {
        const PixelRect go = controlPixelRect(*findDialogControl(kDialogGo));
        const Picture picture(w, h);
        if (frame == 0) {
            // The press is queued during frame 0, so its effect can first be seen in frame 1. The
            // release waits until that frame has been checked, or the button could be up again
            // before it was drawn.
            pushButton(SDL_MOUSEBUTTONDOWN, gx, gy);  // held down
        } else if (frame == 1) {
            // Focused: framed black; pushed: flat shadow instead of the white edge.
            EXPECT_EQ(picture.at(go.left, go.top), (Rgb{0, 0, 0}));
            EXPECT_EQ(picture.at(go.left + 1, go.top + 1), (Rgb{128, 128, 128}));
            picture.savePng(test::binaryPath("display_dialog_pressed.png"));
            pushButton(SDL_MOUSEBUTTONUP, gx, gy);
        }
    });
    EXPECT_TRUE(runDisplayDialog(model, &observer));
    // Two frames prove that the branch for the pressed look was reached.
    EXPECT_GE(observer.frames(), 2);
    EXPECT_TRUE(model.result());
}

TEST_F(DisplayDialogGlTest, KeyboardFocusShowsADottedFrame) {
    DisplayDialogModel model(800, 600, false);
    ScriptedObserver observer([&](int frame, int w, int h) {
        const PixelRect r = controlPixelRect(*findDialogControl(1020));
        const Picture picture(w, h);
        if (frame == 0) {
            // No cues before the keyboard is used.
            for (int x = r.left + 15; x < r.right; ++x) EXPECT_NE(picture.at(x, r.top).r, 0) << x;
            pushKey(SDLK_TAB);
        } else if (frame >= 1 && model.focus() == 1020) {
            // Dots every other pixel somewhere along the rows at the label's top.
            int dots = 0;
            for (int y = r.top; y < r.top + 3; ++y)
                for (int x = r.left + 15; x < r.right - 1; ++x)
                    dots += picture.at(x, y) == Rgb{0, 0, 0} && picture.at(x + 1, y) != Rgb{0, 0, 0};
            EXPECT_GT(dots, 10);
            picture.savePng(test::binaryPath("display_dialog_focus.png"));
            pushWindowClose();
        }
    });
    EXPECT_TRUE(runDisplayDialog(model, &observer));
    EXPECT_EQ(model.focus(), 1020);
}

}  // namespace
}  // namespace kelm
