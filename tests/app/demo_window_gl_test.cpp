/*
 * Opens real windows and compares what the window object reports with what SDL and OpenGL say
 * themselves. The cases cover windowed sizes, a resize, full screen, the fallback when the display
 * lacks the requested mode, and replacing an open window. They need a display and a working GL
 * context, and the helpers read the state of whichever context is current, so they are called only
 * while a window is open.
 */
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app/demo.h"
#include "app/demo_window.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// As a float this lies a hair above the true ratio, so a width divided by it falls just short of
// the whole number: 1280 gives 719 after truncation, not 720.
constexpr float kAspect = 16.0f / 9.0f;

void expectViewport(int x, int y, int w, int h) {
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], x);
    EXPECT_EQ(vp[1], y);
    EXPECT_EQ(vp[2], w);
    EXPECT_EQ(vp[3], h);
}

// gluPerspective (45, aspect, 0.1, 100) written out.
void expectPerspectiveAndIdentityModelView(float aspect) {
    // OpenGL returns matrices column by column, so index 10 and 14 hold the depth terms and 11 the
    // -1. With f = 2.414 the first element is about 1.358 for 16:9. Element 14, about -0.2002, is
    // computed apart and put in by the loop in place of the array's 0.
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    const double expected[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (100.0 + 0.1) / (0.1 - 100.0), -1,
                                 0,          0, 0, 0};
    double e14 = 2.0 * 100.0 * 0.1 / (0.1 - 100.0);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], i == 14 ? e14 : expected[i], 1e-5) << "element " << i;
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The diagonal of a 4 x 4 matrix sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// A window resized: the viewport's letterbox and the projection follow the
// drawable's new size, once.
TEST(DemoWindowGl, AResizedWindowsViewportFollowsItsDrawable) {
    DemoWindow window;
    ASSERT_TRUE(window.create(1280, 720, kAspect, 0, false, demoWindowProcedure, "kelm test"));
    EXPECT_FALSE(window.followDrawableSize()) << "nothing changed yet";
    SDL_SetWindowSize(window.windowHandle(), 1024, 768);
    int w = 0, h = 0;
    // A window manager may apply the size later, so events are pumped until the drawable reports
    // it, for about two seconds at most (200 waits of 10 ms).
    for (int i = 0; i < 200 && (w != 1024 || h != 768); ++i) {
        SDL_PumpEvents();
        SDL_GL_GetDrawableSize(window.windowHandle(), &w, &h);
        if (w != 1024 || h != 768) SDL_Delay(10);
    }
    ASSERT_EQ(w, 1024) << "the display did not resize the window";
    EXPECT_TRUE(window.followDrawableSize());
    EXPECT_EQ(window.width(), 1024);
    EXPECT_EQ(window.height(), 768);
    EXPECT_EQ(window.viewport().height, 575) << "1024 / (16 / 9) truncated";
    EXPECT_EQ(window.viewport().y, 96);
    expectViewport(0, 96, 1024, 575);
    expectPerspectiveAndIdentityModelView(kAspect);
    EXPECT_FALSE(window.followDrawableSize()) << "followed once";
    // Smaller than the editor's layout allows: the window stops at 800 x 600.
    int minW = 0, minH = 0;
    SDL_GetWindowMinimumSize(window.windowHandle(), &minW, &minH);
    EXPECT_EQ(minW, 800);
    EXPECT_EQ(minH, 600);
    EXPECT_TRUE(window.destroy());
}

TEST(DemoWindowGl, WindowedSizesAndViewport) {
    // The bar below the picture is half the rest, truncated: 800 x 600 gives a height of 449 and
    // (600 - 449) / 2 = 75. At 1280 x 720 the one spare row halves to 0.
    struct Case {
        int w, h;
        int vpHeight, vpY;
    } cases[] = {{1280, 720, 719, 0}, {800, 600, 449, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        DemoWindow window;
        ASSERT_TRUE(window.create(c.w, c.h, kAspect, 4, false, demoWindowProcedure, "kelm test"));
        EXPECT_TRUE(window.created());
        EXPECT_NE(window.windowHandle(), nullptr);
        EXPECT_FALSE(window.fullScreen());
        EXPECT_EQ(window.width(), c.w);
        EXPECT_EQ(window.height(), c.h);
        EXPECT_EQ(window.viewport().height, c.vpHeight);
        EXPECT_EQ(window.viewport().y, c.vpY);
        EXPECT_EQ(window.title(), "kelm test");
        EXPECT_EQ(window.procedure(), &demoWindowProcedure);
        // Multisampling is a request: a display without it still gets a window, which then reports
        // 0.
        EXPECT_TRUE(window.samples() == 4 || window.samples() == 0);
        expectViewport(0, c.vpY, c.w, c.vpHeight);
        expectPerspectiveAndIdentityModelView(kAspect);
        EXPECT_NE(SDL_GetWindowFlags(window.windowHandle()) & SDL_WINDOW_RESIZABLE, 0u) << "a window can be resized";
        EXPECT_EQ(SDL_GetWindowFlags(window.windowHandle()) & SDL_WINDOW_BORDERLESS, 0u);
        // Centred on the primary screen.
        SDL_Rect screen;
        ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
        int x = 0, y = 0;
        SDL_GetWindowPosition(window.windowHandle(), &x, &y);
        // The screen's own origin is added because a display need not start at 0, 0.
        EXPECT_EQ(x, screen.x + screen.w / 2 - c.w / 2);
        EXPECT_EQ(y, screen.y + screen.h / 2 - c.h / 2);
        EXPECT_NE(glGetString(GL_VERSION), nullptr);
        EXPECT_TRUE(GLEW_VERSION_2_0) << "the extension loader reaches OpenGL 2.0";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(window.destroy());
        EXPECT_FALSE(window.created());
        EXPECT_EQ(window.windowHandle(), nullptr);
        EXPECT_EQ(window.width(), 0);
        EXPECT_TRUE(window.title().empty());
        // A second destroy finds nothing open and says so by returning false.
        EXPECT_FALSE(window.destroy());
    }
}

// Reads the desktop mode before a window can change it, as the reference for the checks that the
// mode is restored. SDL counts the starts of a subsystem, so this one keeps video up past a
// window's own matching quit, and the cursor and mode can still be queried afterwards.
class DemoWindowFullScreenGl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop_), 0);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    bool displayHasMode(int w, int h) const {
        // Only the size is compared, so a mode counts at whatever refresh rate. If SDL reports an
        // error the count is negative and the answer is false.
        for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w == w && m.h == h) return true;
        }
        return false;
    }
    void expectDesktopModeInForce() const {
        SDL_DisplayMode now{};
        ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &now), 0);
        EXPECT_EQ(now.w, desktop_.w);
        EXPECT_EQ(now.h, desktop_.h);
    }

    SDL_DisplayMode desktop_{};
};

TEST_F(DemoWindowFullScreenGl, RequestEqualToTheScreenGetsFullScreenAndItsLetterbox) {
    DemoWindow window;
    ASSERT_TRUE(window.create(desktop_.w, desktop_.h, kAspect, 4, true, demoWindowProcedure, "kelm full"));
    EXPECT_TRUE(window.fullScreen()) << "the display's own mode is always there";
    EXPECT_EQ(window.width(), desktop_.w);
    EXPECT_EQ(window.height(), desktop_.h);
    // The expected box comes from the same function for whatever display runs the test; the fixed
    // numbers for 1920 x 1200 check that function too.
    const Letterbox expected = computeLetterbox(desktop_.w, desktop_.h, kAspect);
    expectViewport(0, expected.y, expected.width, expected.height);
    if (desktop_.w == 1920 && desktop_.h == 1200) {
        EXPECT_EQ(window.viewport().height, 1079);
        EXPECT_EQ(window.viewport().y, 60);
    }
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "cursor hidden in full screen";
    EXPECT_TRUE(window.destroy());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    expectDesktopModeInForce();
}

// The screen keeps its mode: the window is a borderless one of the requested
// size at the top-left corner, and the picture follows it, not the screen.
TEST_F(DemoWindowFullScreenGl, SizeTheDisplayCannotTakeFallsBackToABorderlessWindow) {
    const int w = desktop_.w;
    // 120 rows less than the desktop is a size few displays offer as a mode; on 1920 x 1200 it
    // gives 1920 x 1080. If the mode does exist, full screen would succeed and the test is
    // skipped.
    const int h = desktop_.h - 120;
    if (displayHasMode(w, h)) GTEST_SKIP() << "this display has a " << w << "x" << h << " mode";
    // Made before the screenshot is taken, so that the file lands in this directory.
    test::ScopedWorkDir dir;
    DemoWindow window;
    ASSERT_TRUE(window.create(w, h, kAspect, 4, true, demoWindowProcedure, "kelm fallback"));
    SDL_Window* sdl = window.windowHandle();
    EXPECT_FALSE(window.fullScreen());
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "no full screen, so the cursor stays";
    int x = -1, y = -1, sw = 0, sh = 0, dw = 0, dh = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &sw, &sh);
    SDL_GL_GetDrawableSize(sdl, &dw, &dh);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(sw, w);
    EXPECT_EQ(sh, h);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_EQ(window.width(), w);
    EXPECT_EQ(window.height(), h);
    const Letterbox expected = computeLetterbox(w, h, kAspect);
    expectViewport(0, expected.y, expected.width, expected.height);
    if (w == 1920 && h == 1080) {
        expectViewport(0, 0, 1920, 1079);
    }
    expectDesktopModeInForce();

    window.saveScreenshot();
    const std::string bytes = dir.read("screenshot_0.tga");
    // A TGA file has an 18-byte header, then 3 bytes per pixel here: 1920 x 1080 gives 6220818
    // bytes. This also proves that the header bytes read below exist.
    ASSERT_EQ(bytes.size(), 18u + static_cast<size_t>(w) * h * 3);
    // Width and height are stored low byte first: 1920 is 0x80, 0x07. Without the unsigned casts a
    // byte such as 0x80 could turn negative and spoil the sum.
    EXPECT_EQ(static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8, w);
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]) | static_cast<unsigned char>(bytes[15]) << 8, h);

    EXPECT_TRUE(window.destroy());
    expectDesktopModeInForce();
}

// The second create needs no destroy before it. The viewport must be that of 800 x 600, since 640
// x 480 would give a height of 359. A null procedure is accepted as well.
TEST(DemoWindowGl, CreateOnAnOpenWindowReplacesIt) {
    DemoWindow window;
    ASSERT_TRUE(window.create(640, 480, kAspect, 0, false, nullptr, "first"));
    ASSERT_TRUE(window.create(800, 600, kAspect, 0, false, nullptr, "second"));
    EXPECT_EQ(window.title(), "second");
    EXPECT_EQ(window.samples(), 0);
    expectViewport(0, 75, 800, 449);
    window.swapBuffers();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The destructor closes what is still open.
}

}  // namespace
}  // namespace kelm
