#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app/demo.h"
#include "app/demo_window.h"

namespace kelm {
namespace {

constexpr float Aspect = 16.0f / 9.0f;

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
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    const double expected[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (100.0 + 0.1) / (0.1 - 100.0), -1,
                                 0,          0, 0, 0};
    double e14 = 2.0 * 100.0 * 0.1 / (0.1 - 100.0);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], i == 14 ? e14 : expected[i], 1e-5) << "element " << i;
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST(DemoWindowGl, WindowedSizesAndViewport) {
    struct Case {
        int w, h;
        int vpHeight, vpY;
    } cases[] = {{1280, 720, 719, 0}, {800, 600, 449, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        DemoWindow window;
        ASSERT_TRUE(window.create(c.w, c.h, Aspect, 4, false, demoWindowProcedure, "kelm test"));
        EXPECT_TRUE(window.created());
        EXPECT_NE(window.windowHandle(), nullptr);
        EXPECT_FALSE(window.fullScreen());
        EXPECT_EQ(window.width(), c.w);
        EXPECT_EQ(window.height(), c.h);
        EXPECT_EQ(window.viewport().height, c.vpHeight);
        EXPECT_EQ(window.viewport().y, c.vpY);
        EXPECT_EQ(window.title(), "kelm test");
        EXPECT_EQ(window.procedure(), &demoWindowProcedure);
        EXPECT_TRUE(window.samples() == 4 || window.samples() == 0);
        expectViewport(0, c.vpY, c.w, c.vpHeight);
        expectPerspectiveAndIdentityModelView(Aspect);
        EXPECT_EQ(SDL_GetWindowFlags(window.windowHandle()) & SDL_WINDOW_RESIZABLE, 0u);
        EXPECT_EQ(SDL_GetWindowFlags(window.windowHandle()) & SDL_WINDOW_BORDERLESS, 0u);
        // Centred on the primary screen.
        SDL_Rect screen;
        ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
        int x = 0, y = 0;
        SDL_GetWindowPosition(window.windowHandle(), &x, &y);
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
        EXPECT_FALSE(window.destroy());
    }
}

TEST(DemoWindowGl, FullScreenTakesTheDisplaysSize) {
    DemoWindow window;
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    ASSERT_TRUE(window.create(desktop.w, desktop.h, Aspect, 4, true, demoWindowProcedure, "kelm full"));
    EXPECT_EQ(window.width(), desktop.w);
    EXPECT_EQ(window.height(), desktop.h);
    const Letterbox expected = computeLetterbox(desktop.w, desktop.h, Aspect);
    expectViewport(0, expected.y, expected.width, expected.height);
    if (desktop.w == 1920 && desktop.h == 1200) {
        EXPECT_EQ(window.viewport().height, 1079);
        EXPECT_EQ(window.viewport().y, 60);
    }
    if (window.fullScreen()) EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "cursor hidden in full screen";
    EXPECT_TRUE(window.destroy());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(DemoWindowGl, CreateOnAnOpenWindowReplacesIt) {
    DemoWindow window;
    ASSERT_TRUE(window.create(640, 480, Aspect, 0, false, nullptr, "first"));
    ASSERT_TRUE(window.create(800, 600, Aspect, 0, false, nullptr, "second"));
    EXPECT_EQ(window.title(), "second");
    EXPECT_EQ(window.samples(), 0);
    expectViewport(0, 75, 800, 449);
    window.swapBuffers();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The destructor closes what is still open.
}

}  // namespace
}  // namespace kelm
